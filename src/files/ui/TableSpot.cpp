/*
 * Tests whether an event's receiver and point belong to a registered table, and picks out the menu
 * event that follows a right press already answered with a menu.
 */
#include "files/ui/TableSpot.h"

#include <QContextMenuEvent>

QRect TableSpot::area() const
{
    if (!window || !view || view->window() != window || !view->isVisible())
        return {};
    return QRect(view->mapTo(window.data(), QPoint(0, 0)), view->size());
}

bool TableSpot::contains(const QWidget *receiver, const QWidget *frame, const QPoint &at) const
{
    // isAncestorOf() is false for the widget itself, so the table is compared separately.
    if (!receiver || !view || (receiver != view && !view->isAncestorOf(receiver)))
        return false;
    // QRect::contains takes the right and bottom edges as outside, as areas do.
    return frame && frame == window && area().contains(at);
}

bool TableSpots::takeMenuEcho(QPointer<QObject> &shownOn, const QObject *watched,
                              const QEvent *event)
{
    if (event->type() != QEvent::ContextMenu ||
        static_cast<const QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Mouse ||
        !shownOn || shownOn != watched)
        return false;
    // One press swallows one event; a keyboard menu event returns above and leaves the mark set.
    shownOn.clear();
    return true;
}
