/*
 * Opens a table's registered items as a popup menu on a right press in its viewport where no row
 * lies. One filter object serves the watched viewports and finds the entry by the widget and the
 * point pressed. A press that opens the menu is consumed and noted in m_menuShownOn, against which
 * the context-menu event is then checked.
 */
#include "files/ui/EmptySpaceMenu.h"

#include "files/ui/ActionMenuItem.h"
#include "platform/MainThread.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

void EmptySpaceMenu::set(const QUuid &id, QWidget *window, QAbstractItemView *view, Items items)
{
    enter(id, Entry{TableSpot{window, view}, std::move(items)});
}

void EmptySpaceMenu::watch(QAbstractItemView *table)
{
    table->viewport()->installEventFilter(instance());
}

bool EmptySpaceMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Every press drops the earlier note, so that a context-menu event is only matched with
        // the latest press.
        m_menuShownOn.clear();
        const auto &press = *static_cast<const QMouseEvent *>(event);
        if (press.button() != Qt::RightButton)
            return false;
        return show(static_cast<QWidget *>(watched), press);
    }
    case QEvent::ContextMenu:
        return TableSpots::takeMenuEcho(m_menuShownOn, watched, event);
    default:
        return false;
    }
}

bool EmptySpaceMenu::show(QWidget *receiver, const QMouseEvent &press)
{
    QM_ASSERT_MAIN_THREAD();
    const QPoint at = press.position().toPoint();
    const std::optional<Entry> entry = TableSpots::find(entries(), receiver, at);
    if (!entry)
        return false;
    // Only the rows' own area, and there only where no row is: a click on a row is the row
    // menu's.
    auto *table = qobject_cast<QAbstractItemView *>(receiver->parentWidget());
    if (!table || table->viewport() != receiver || table->indexAt(at).isValid())
        return false;
    // Nothing to offer: the click goes on as if no menu were registered.
    if (entry->items.isEmpty())
        return false;
    auto *menu = new QMenu(table);
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Item &item : entry->items) {
        auto *action = new ActionMenuItem(item.title, item.action, menu);
        action->setShortcut(item.keys);
        menu->addAction(action);
    }
    m_menuShownOn = receiver;
    menu->popup(press.globalPosition().toPoint());
    return true;
}
