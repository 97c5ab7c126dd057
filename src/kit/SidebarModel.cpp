/*
 * Flattens the groups into one list of rows at construction. Nothing changes that list afterwards,
 * so the model emits no reset or insert signals. Views index straight into it, and rowOf() leads
 * from a pane's identity back to its row.
 */
#include "kit/SidebarModel.h"

SidebarModel::SidebarModel(QList<SidebarGroup> groups, QObject *parent) : QAbstractListModel(parent)
{
    for (const SidebarGroup &group : groups) {
        if (group.panes.isEmpty())
            continue;
        if (group.title)
            m_rows.append(Row{true, *group.title, {}});
        // A titled group of two panes gives three rows, header first; an untitled one adds just
        // its two panes.
        for (const SidebarPane &pane : group.panes)
            m_rows.append(Row{false, {}, pane});
    }
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // Only the invalid root has children; returning the count for a valid parent would make each
    // row appear to contain the whole list.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before m_rows.at(), which needs a position inside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.header ? row.headerTitle : row.pane.title;
    case PaneRole:
        return row.header ? QVariant() : QVariant::fromValue(row.pane);
    case HeaderRole:
        return row.header;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    if (m_rows.at(index.row()).header || !m_rows.at(index.row()).pane.enabled)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PaneRole, "pane");
    names.insert(HeaderRole, "header");
    return names;
}

int SidebarModel::rowOf(const QString &paneId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // A header row holds a default pane with an empty identity, so without the header test an
        // empty paneId would match it.
        if (!m_rows.at(i).header && m_rows.at(i).pane.id == paneId)
            return i;
    }
    return -1;
}
