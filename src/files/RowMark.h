#pragma once

#include <QObject>
#include <QPersistentModelIndex>

// The one row of a list drawn as the target of a drop, or none. It follows its row while the
// list changes and lets go of it when the row goes away. Main thread only.
class RowMark : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The marked row; invalid for none.
    QPersistentModelIndex row() const { return m_row; }
    // Marks the row (invalid: none), unmarking the one marked before; marking the same row
    // again changes nothing.
    void set(const QModelIndex &row);

Q_SIGNALS:
    // The row before and the row now, for the view to draw both again.
    void changed(const QPersistentModelIndex &before, const QPersistentModelIndex &now);

private:
    QPersistentModelIndex m_row;
};
