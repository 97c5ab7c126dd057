#include "kit/WindowPlacement.h"

#include "kit/WindowCentering.h"

#include <algorithm>
#include <cmath>

namespace WindowPlacement {
namespace {
// A saved frame beyond this is no window anyone had on a screen.
constexpr double Farthest = 1e6;

// Where a stretch `length` long starting at `start` goes to lie inside the `room` starting at
// `low`: where it is when it does, else moved by the least distance; at `low` when it is
// longer than the room.
int inside(int start, int length, int low, int room)
{
    if (length >= room)
        return low;
    return std::clamp(start, low, low + room - length);
}

QRect fitted(const QRect &outer, const QRect &area, const QSize &minimum)
{
    const QSize size = outer.size().boundedTo(area.size()).expandedTo(minimum);
    return QRect(inside(outer.x(), size.width(), area.x(), area.width()),
                 inside(outer.y(), size.height(), area.y(), area.height()), size.width(),
                 size.height());
}

// The least step between a window and the one it opens over, where the title bar's height is
// not known (or is smaller): enough to see and take the window behind by its title bar.
constexpr int LeastCascadeStep = 24;

// A new window's frame a step below and right of the frame behind it, inside the area.
QRect cascaded(const QRect &behind, QSize outer, const QRect &area, const QSize &minimum, int step)
{
    QPoint origin = behind.topLeft() + QPoint(step, step);
    if (origin.x() + outer.width() > area.x() + area.width())
        origin.setX(area.x());
    if (origin.y() + outer.height() > area.y() + area.height())
        origin.setY(area.y());
    if (origin == behind.topLeft()) {
        // As large as the area: a step in and a step smaller, so the one behind still shows.
        origin += QPoint(step, step);
        outer = (outer - QSize(step, step)).expandedTo(minimum);
    }
    return fitted(QRect(origin, outer), area, minimum);
}

// The screen that shows the most of the frame; none when none shows any of it.
std::optional<QRect> showingMost(const QRect &outer, const QList<QRect> &screens)
{
    std::optional<QRect> best;
    qint64 most = 0;
    for (const QRect &screen : screens) {
        const QRect shown = outer.intersected(screen);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > most) {
            best = screen;
            most = area;
        }
    }
    return best;
}
} // namespace

QRect place(const Request &request)
{
    const QMargins &decoration = request.decoration;
    const QSize around(decoration.left() + decoration.right(),
                       decoration.top() + decoration.bottom());
    const QSize minimum = request.minimum.expandedTo(QSize(0, 0)) + around;
    QSize size = request.size;
    if (request.content) {
        const QRect outer = request.content->marginsAdded(decoration);
        if (const std::optional<QRect> area = showingMost(outer, request.screens))
            return fitted(outer, *area, minimum).marginsRemoved(decoration);
        // On no screen (one unplugged since): it opens as a new window of its size would.
        if (request.home.isEmpty())
            return *request.content;
        size = request.content->size();
    }
    size = size.expandedTo(QSize(0, 0));
    if (request.home.isEmpty())
        return QRect(QPoint(0, 0), size);
    const QSize outer = (size + around).boundedTo(request.home.size()).expandedTo(minimum);
    if (request.cascadeFrom) {
        const int step = std::max(decoration.top(), LeastCascadeStep);
        return cascaded(request.cascadeFrom->marginsAdded(decoration), outer, request.home, minimum,
                        step)
            .marginsRemoved(decoration);
    }
    const QRect over = request.over.isEmpty() ? request.home : request.over;
    const QPoint centred = WindowCentering::origin(QRectF(over), QSizeF(outer));
    return fitted(QRect(centred, outer), request.home, minimum).marginsRemoved(decoration);
}

std::optional<QRect> savedRect(const std::optional<QList<double>> &frame)
{
    if (!frame || frame->size() != 4)
        return std::nullopt;
    for (double number : *frame) {
        if (!std::isfinite(number) || std::abs(number) > Farthest)
            return std::nullopt;
    }
    const QList<double> &f = *frame;
    if (f[2] < 0 || f[3] < 0)
        return std::nullopt;
    return QRect(int(std::lround(f[0])), int(std::lround(f[1])), int(std::lround(f[2])),
                 int(std::lround(f[3])));
}

QList<double> savedNumbers(const QRect &rect)
{
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

} // namespace WindowPlacement
