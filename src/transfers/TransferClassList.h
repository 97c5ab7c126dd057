#pragma once

#include "transfers/Transfer.h"

#include <QAbstractProxyModel>
#include <QList>

class TransferList;

// The entries of one class of a transfer list (waiting or going, failed or stopped, done),
// newest first: a view onto the list's rows, not a copy. An entry that changes class leaves
// or joins it in place; a change that keeps its class changes its row only, so a progress
// report reaches one row. Main thread only.
class TransferClassList : public QAbstractProxyModel {
    Q_OBJECT
public:
    TransferClassList(const TransferList &list, Transfer::Class kind, QObject *parent = nullptr);

    Transfer::Class kind() const { return m_kind; }
    int count() const { return int(m_rows.size()); }
    // The list's row shown at row, newest first.
    int sourceRow(int row) const { return m_rows[m_rows.size() - 1 - row]; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

Q_SIGNALS:
    // Entries joined or left.
    void countChanged(int count);

private:
    bool belongs(int sourceRow) const;
    // The position in m_rows where source row would stand.
    qsizetype position(int sourceRow) const;
    void rebuild();
    void inserted(const QModelIndex &parent, int first, int last);
    void removing(const QModelIndex &parent, int first, int last);
    void removed(const QModelIndex &parent, int first, int last);
    void changed(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void join(int sourceRow);
    void leave(qsizetype at);

    const TransferList &m_list;
    Transfer::Class m_kind;
    // The list's rows of this class, ascending (oldest first); row r shows the r-th from the
    // end.
    QList<int> m_rows;
};
