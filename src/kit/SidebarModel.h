#pragma once

#include "kit/SidebarGroup.h"

#include <QAbstractListModel>
#include <QList>

// The rows of a settings sidebar, flat: a header row before the panes of each group that has a
// title, then one row per pane. Header rows cannot be selected; a group without panes shows
// nothing, not even its header.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The row's SidebarPane; invalid on a header row.
        PaneRole = Qt::UserRole + 1,
        // Whether the row is a group's header.
        HeaderRole,
    };

    explicit SidebarModel(QList<SidebarGroup> groups, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the pane with this identity, -1 when no row shows it.
    int rowOf(const QString &paneId) const;

private:
    struct Row {
        bool header = false;
        QString headerTitle;
        SidebarPane pane;
    };
    QList<Row> m_rows;
};
