#include "files/ui/TableSpot.h"

QRect TableSpot::area() const
{
    if (!window || !view || view->window() != window)
        return {};
    return QRect(view->mapTo(window.data(), QPoint(0, 0)), view->size());
}

bool TableSpot::contains(const QWidget *frame, const QPoint &at) const
{
    // QRect::contains takes the right and bottom edges as outside, as areas do.
    return frame && frame == window && area().contains(at);
}
