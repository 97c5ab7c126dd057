#pragma once

#include "files/ui/TableSpot.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class QAbstractItemView;
class QMouseEvent;

// The menu of a right-click on a file table's empty space, below or beside its rows. One
// filter serves every table: each table registers its entry under its own identifier and has
// the filter watch its rows. A right-click on a row is left to the table's own row menu. Main
// thread only.
class EmptySpaceMenu : public QObject, public TableFilter<EmptySpaceMenu> {
    Q_OBJECT
public:
    // One entry: its title, what choosing it does, and the key that does the same in the list
    // (shown beside the title; none for most).
    struct Item {
        QString title;
        std::function<void()> action;
        QKeySequence keys = {};
    };
    // In menu order.
    using Items = QList<Item>;
    struct Entry {
        TableSpot spot;
        Items items;
    };

    // Registers the table under `id`, replacing an earlier entry with that key.
    static void set(const QUuid &id, QWidget *window, QAbstractItemView *view, Items items);
    // Has the filter watch the table's rows. Its header is left alone: a click there is the
    // column menu's.
    static void watch(QAbstractItemView *table);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TableFilter<EmptySpaceMenu>;
    using QObject::QObject;
    // Shows the menu when the press fell on a table's empty space.
    bool show(QWidget *receiver, const QMouseEvent &press);

    // The rows whose menu a right press just showed: the context-menu event that the same
    // press brings next is not for the row menu.
    QPointer<QObject> m_menuShownOn;
};
