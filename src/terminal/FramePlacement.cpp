#include "terminal/FramePlacement.h"

#include "kit/WindowCentering.h"

#include <cmath>

namespace FramePlacement {
namespace {
// A saved frame beyond this is no window anyone had on a screen.
constexpr double Farthest = 1e6;

// The screen shows the frame's top strip whole in height and wide enough to grab.
bool reachableOn(const QRect &saved, const QRect &screen)
{
    const int height = qMin(GrabHeight, saved.height());
    const int width = qMin(GrabWidth, saved.width());
    if (height <= 0 || width <= 0)
        return false;
    const QRect strip(saved.x(), saved.y(), saved.width(), height);
    const QRect shown = strip.intersected(screen);
    return shown.height() == height && shown.width() >= width;
}
} // namespace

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

QRect onScreen(const QRect &saved, const QList<QRect> &screens, const QRect &pointerScreen)
{
    for (const QRect &screen : screens) {
        if (reachableOn(saved, screen))
            return saved;
    }
    if (pointerScreen.isEmpty())
        return saved;
    const QSize size = saved.size().boundedTo(pointerScreen.size()).expandedTo(QSize(0, 0));
    return QRect(WindowCentering::origin(QRectF(pointerScreen), QSizeF(size)), size);
}
} // namespace FramePlacement
