#pragma once

#include "model/HostStore.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStringList>

class Defaults;
class QUndoStack;
class Reachability;

// The server list's rows: one top-level row per shown group (the unnamed group first, with
// no header), its shown servers as children. The search filters; the collapsed groups and
// the reachability results are read from the settings and from the Reachability object
// handed in. Moves go through the store and exist only while the search is exactly empty.
// Main thread only.
class ServerListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // Group and server rows.
        IsGroupRole = Qt::UserRole + 1, // bool: a group row
        GroupRole,                      // QString: the group's name ("" for the unnamed one)
        // Group rows.
        HasHeaderRole, // bool: a header is shown (named groups)
        ExpandedRole,  // bool: the group shows its servers; writable through setData
        // Server rows (Qt::DisplayRole is the title; for a group row, its name verbatim).
        IdRole,           // QUuid
        HostRole,         // Host, the server as stored
        SymbolRole,       // QString: the symbol name for the kit's symbol map
        TitleRole,        // QString: name, or address when the name is empty
        AddressLineRole,  // QString: "[user@]address:port"
        ColorKeyRole,     // QString: the server colour's key (Host::accentColor resolves it)
        ReachableRole,    // bool, or invalid when no dot shows (no result, or dots hidden)
        ReachableTextRole // QString: "Reachable" / "Not reachable", empty when no dot
    };
    Q_ENUM(Role)

    // The MIME type of dragged server rows: the group's name and the rows' positions.
    static QString mimeType();

    ServerListModel(HostStore &store, Defaults &settings, QObject *parent = nullptr);
    ~ServerListModel() override;

    // The search field's text, as typed.
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    // The results for the dots (nullptr: none) and whether the dots are shown ("showStatus").
    void setReachability(Reachability *reachability);
    bool showsStatus() const { return m_showStatus; }

    const QList<HostStore::Group> &shownGroups() const { return m_shown; }
    // Whether rows can be moved now: only while the search is exactly empty.
    bool canMove() const { return m_search.isEmpty(); }

    QModelIndex groupIndex(const QString &group) const;
    QModelIndex hostIndex(const QUuid &id) const;
    bool isGroup(const QModelIndex &index) const;
    // The server of a server row; none for group rows and invalid indexes.
    std::optional<Host> host(const QModelIndex &index) const;

    // Expanding or collapsing a named group, written to "collapsedGroups".
    bool isExpanded(const QString &group) const;
    void setExpanded(const QString &group, bool expanded);

    // Deletes the servers of these server rows through the store, undoable on the stack.
    void deleteRows(const QModelIndexList &rows, QUndoStack *undo);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Moves servers within one group (source and destination parent the same group row),
    // only while the search is empty; the store keeps other groups' servers in place.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // Performs the move itself (moveRows) and answers false, so that a view does not also
    // remove the dragged rows.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

Q_SIGNALS:
    // After the shown groups changed (typing, store changes): the overlay and Return follow.
    void shownGroupsChanged();
    void searchChanged(const QString &search);
    // "collapsedGroups" changed: a view expands and collapses its sections again.
    void expansionChanged();

private:
    void refresh();
    void reachabilityChanged();

    HostStore &m_store;
    Defaults &m_settings;
    QPointer<Reachability> m_reachability;
    QString m_search;
    bool m_showStatus = true;
    bool m_moving = false;
    QList<HostStore::Group> m_shown;
    QStringList m_collapsed;
};
