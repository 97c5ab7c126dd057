#include "kit/WindowCentering.h"

#include <cmath>

namespace WindowCentering {
QPoint origin(const QRectF &available, const QSizeF &frame)
{
    const QPointF centre = available.center();
    // std::round rounds halves away from zero, also for screens left of or above the
    // primary one.
    return QPoint(int(std::round(centre.x() - 0.5 * frame.width())),
                  int(std::round(centre.y() - 0.5 * frame.height())));
}
} // namespace WindowCentering
