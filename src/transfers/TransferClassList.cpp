#include "transfers/TransferClassList.h"

#include "transfers/TransferList.h"

#include <algorithm>

TransferClassList::TransferClassList(const TransferList &list, Transfer::Class kind,
                                     QObject *parent)
    : QAbstractProxyModel(parent), m_list(list), m_kind(kind)
{
    // The list's rows never move; a reset or a new layout is read again whole.
    auto *source = const_cast<TransferList *>(&list);
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsInserted, this, &TransferClassList::inserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TransferClassList::removing);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &TransferClassList::removed);
    connect(source, &QAbstractItemModel::dataChanged, this, &TransferClassList::changed);
    connect(source, &QAbstractItemModel::modelReset, this, &TransferClassList::rebuild);
    connect(source, &QAbstractItemModel::layoutChanged, this, &TransferClassList::rebuild);
    connect(source, &QAbstractItemModel::rowsMoved, this, &TransferClassList::rebuild);
    rebuild();
}

bool TransferClassList::belongs(int sourceRow) const
{
    return m_list.at(sourceRow).kind() == m_kind;
}

qsizetype TransferClassList::position(int sourceRow) const
{
    return std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin();
}

void TransferClassList::rebuild()
{
    const int before = count();
    beginResetModel();
    m_rows.clear();
    for (int row = 0; row < int(m_list.count()); ++row) {
        if (belongs(row))
            m_rows.append(row);
    }
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged(count());
}

QModelIndex TransferClassList::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= count())
        return {};
    return createIndex(row, column);
}

QModelIndex TransferClassList::parent(const QModelIndex &) const
{
    return {};
}

int TransferClassList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int TransferClassList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QModelIndex TransferClassList::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    return m_list.index(sourceRow(proxyIndex.row()));
}

QModelIndex TransferClassList::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != &m_list)
        return {};
    const qsizetype at = position(sourceIndex.row());
    if (at >= m_rows.size() || m_rows[at] != sourceIndex.row())
        return {};
    return createIndex(int(m_rows.size() - 1 - at), 0);
}

void TransferClassList::join(int sourceRow)
{
    const qsizetype at = position(sourceRow);
    const int row = int(m_rows.size() - at);
    beginInsertRows({}, row, row);
    m_rows.insert(at, sourceRow);
    endInsertRows();
}

void TransferClassList::leave(qsizetype at)
{
    const int row = int(m_rows.size() - 1 - at);
    beginRemoveRows({}, row, row);
    m_rows.remove(at);
    endRemoveRows();
}

void TransferClassList::inserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int added = last - first + 1;
    const qsizetype at = position(first);
    for (qsizetype each = at; each < m_rows.size(); ++each)
        m_rows[each] += added;
    QList<int> joining;
    for (int row = first; row <= last; ++row) {
        if (belongs(row))
            joining.append(row);
    }
    if (joining.isEmpty())
        return;
    // The new rows stand together, after the older ones of this class and before the rest.
    const int row = int(m_rows.size() - at);
    beginInsertRows({}, row, row + int(joining.size()) - 1);
    m_rows.insert(at, joining.size(), 0);
    std::copy(joining.cbegin(), joining.cend(), m_rows.begin() + at);
    endInsertRows();
    Q_EMIT countChanged(count());
}

void TransferClassList::removing(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const qsizetype from = position(first);
    const qsizetype to = position(last + 1);
    if (from == to)
        return;
    beginRemoveRows({}, int(m_rows.size() - to), int(m_rows.size() - 1 - from));
    m_rows.remove(from, to - from);
    endRemoveRows();
    Q_EMIT countChanged(count());
}

void TransferClassList::removed(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int gone = last - first + 1;
    for (qsizetype each = position(first); each < m_rows.size(); ++each)
        m_rows[each] -= gone;
}

void TransferClassList::changed(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    const int before = count();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const qsizetype at = position(row);
        const bool shown = at < m_rows.size() && m_rows[at] == row;
        const bool belonging = belongs(row);
        if (shown && belonging) {
            const QModelIndex changedRow = createIndex(int(m_rows.size() - 1 - at), 0);
            Q_EMIT dataChanged(changedRow, changedRow);
        } else if (shown) {
            leave(at);
        } else if (belonging) {
            join(row);
        }
    }
    if (count() != before)
        Q_EMIT countChanged(count());
}
