#include "files/ui/MouseNavigation.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTreeView>
#include <QtMath>

namespace {

// The horizontal direction of a swipe: above 0 back, below 0 forward, 0 neither. Desktops
// that report the swipe's motion give it in delta (fingers moving right: back, as in a web
// browser); those that give only its direction give the angle in degrees in value, 180 for a
// swipe to the right, 90 and 270 for vertical ones.
double swipeDirection(const QNativeGestureEvent &swipe)
{
    if (!swipe.delta().isNull())
        return swipe.delta().x();
    const double horizontal = -std::cos(qDegreesToRadians(swipe.value()));
    return std::abs(horizontal) < 0.5 ? 0 : horizontal;
}

} // namespace

void MouseNavigation::set(const QUuid &id, QWidget *window, QWidget *view,
                          std::function<void(bool back)> go)
{
    enter(id, Entry{TableSpot{window, view}, std::move(go)});
}

void MouseNavigation::watch(QTreeView *table)
{
    table->viewport()->installEventFilter(instance());
    table->header()->viewport()->installEventFilter(instance());
}

bool MouseNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    return handle(static_cast<QWidget *>(watched), event);
}

bool MouseNavigation::handle(QWidget *receiver, QEvent *event)
{
    bool back = false;
    const char *kind = nullptr;
    QPoint at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A quick second press of a side button comes as a double-click; it goes back or forward
    // once more all the same.
    case QEvent::MouseButtonDblClick: {
        const auto *press = static_cast<const QMouseEvent *>(event);
        if (press->button() != Qt::BackButton && press->button() != Qt::ForwardButton)
            return false;
        back = press->button() == Qt::BackButton;
        kind = "button";
        at = press->position().toPoint();
        break;
    }
    case QEvent::NativeGesture: {
        const auto *swipe = static_cast<const QNativeGestureEvent *>(event);
        if (swipe->gestureType() != Qt::SwipeNativeGesture)
            return false;
        const double direction = swipeDirection(*swipe);
        if (direction == 0)
            return false;
        back = direction > 0;
        kind = "swipe";
        at = swipe->position().toPoint();
        break;
    }
    default:
        return false;
    }
    QM_ASSERT_MAIN_THREAD();
    // Written before the table is looked up, so that a press nothing answers shows too.
    qCInfo(lcFiles, "Back or forward: %s %s", kind, back ? "back" : "forward");
    const std::optional<Entry> entry = TableSpots::find(entries(), receiver, at);
    if (!entry || !entry->go)
        return false;
    entry->go(back);
    return true;
}
