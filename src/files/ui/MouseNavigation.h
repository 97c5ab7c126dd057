#pragma once

#include "files/ui/TableSpot.h"

#include <QObject>
#include <functional>

class QTreeView;

// Back and forward in a file table with the mouse's side buttons and with horizontal swipes.
// One filter serves every table: each table registers its entry under its own identifier and
// has the filter watch its rows and header; an event that falls into a registered table of its
// window calls that table's `go` and goes no further, any other goes on unchanged. Main
// thread only.
class MouseNavigation : public QObject, public TableFilter<MouseNavigation> {
    Q_OBJECT
public:
    struct Entry {
        TableSpot spot;
        // Back (true) or forward (false).
        std::function<void(bool back)> go;
    };

    // Registers the table under `id`, replacing an earlier entry with that key.
    static void set(const QUuid &id, QWidget *window, QWidget *view,
                    std::function<void(bool back)> go);
    // Has the filter watch the table's rows and header.
    static void watch(QTreeView *table);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TableFilter<MouseNavigation>;
    using QObject::QObject;
    // Whether the event was a side button or a swipe that went back or forward in a table.
    static bool handle(QWidget *receiver, QEvent *event);
};
