/*
 * Presents the store's groups and their servers to Qt views as a tree of two levels and one
 * column, and turns expanding, deleting and dragging into calls on the settings or the store.
 * Every index refers by position to m_shown, the filtered copy of the store's groups. setSearch
 * and the store's hostsChanged both end in refresh, which replaces that copy, while settings
 * changes come back through the handlers set up in the constructor. A move of adjacent rows is the
 * exception: it replaces m_shown itself inside Qt's move protocol, with m_moving holding refresh
 * off.
 */
#include "app/ServerListModel.h"

#include "app/ServerList.h"
#include "app/ServerListSettings.h"
#include "model/Reachability.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>

namespace {

// A group row's internal id; a server row's is its group's row plus one.
constexpr quintptr GroupRow = 0;

// mimeData writes these two keys and draggedRows reads them, so both sides must keep using the
// same constants.
const QLatin1StringView GroupKey{"group"};
const QLatin1StringView RowsKey{"rows"};

// Same groups holding the same servers in the same order: only the servers' fields differ.
bool sameShape(const QList<HostStore::Group> &a, const QList<HostStore::Group> &b)
{
    // The sizes are compared before the elements, which keeps the at() calls on `b` within range.
    if (a.size() != b.size())
        return false;
    for (qsizetype g = 0; g < a.size(); ++g) {
        if (a.at(g).group != b.at(g).group || a.at(g).hosts.size() != b.at(g).hosts.size())
            return false;
        for (qsizetype h = 0; h < a.at(g).hosts.size(); ++h) {
            if (a.at(g).hosts.at(h).id != b.at(g).hosts.at(h).id)
                return false;
        }
    }
    return true;
}

// The decoded content of a drag. The rows are as found in the data: possibly unsorted, repeated or
// out of range, which canDropMimeData and dropMimeData deal with.
struct DraggedRows {
    QString group;
    QList<int> rows;
};

// Decodes a drag all or nothing: a missing format, a wrong type in any place or an empty row list
// yields no value. A result therefore has at least one row, which dropMimeData needs for first()
// and last().
std::optional<DraggedRows> draggedRows(const QMimeData *data)
{
    if (!data || !data->hasFormat(ServerListModel::mimeType()))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data->data(ServerListModel::mimeType()));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(GroupKey).isString() || !object.value(RowsKey).isArray())
        return std::nullopt;
    DraggedRows dragged{object.value(GroupKey).toString(), {}};
    for (const QJsonValue &row : object.value(RowsKey).toArray()) {
        if (!row.isDouble())
            return std::nullopt;
        // A number that is not a whole int becomes -1, which the range check in canDropMimeData
        // then refuses.
        dragged.rows.append(row.toInt(-1));
    }
    if (dragged.rows.isEmpty())
        return std::nullopt;
    return dragged;
}

} // namespace

QString ServerListModel::mimeType()
{
    return QStringLiteral("application/x-quillmere-server-rows");
}

ServerListModel::ServerListModel(HostStore &store, Defaults &settings, QObject *parent)
    : QAbstractItemModel(parent), m_store(store), m_settings(settings)
{
    m_showStatus = m_settings.get(Settings::ShowStatus);
    m_collapsed = ServerList::collapsedNames(m_settings);
    m_shown = ServerList::shownGroups(m_store.grouped(), m_search);
    // During moveRows the store's signal arrives between beginMoveRows and endMoveRows, where a
    // refresh could start a model reset inside the unfinished move.
    connect(&m_store, &HostStore::hostsChanged, this, [this] {
        if (!m_moving)
            refresh();
    });
    m_settings.onChange(Settings::ShowStatus, this, [this](bool show) {
        if (show == m_showStatus)
            return;
        // Set before the signal, because data() reads the flag when the view asks for the
        // reachability roles again.
        m_showStatus = show;
        reachabilityChanged();
    });
    m_settings.onChange(Settings::CollapsedGroups, this, [this] {
        const QStringList collapsed = ServerList::collapsedNames(m_settings);
        if (collapsed == m_collapsed)
            return;
        m_collapsed = collapsed;
        // Without groups index(0, 0) is invalid and there is no range to announce. The signal
        // covers all group rows, since the setting does not tell which name changed.
        if (!m_shown.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(int(m_shown.size()) - 1, 0), {ExpandedRole});
        }
        Q_EMIT expansionChanged();
    });
}

ServerListModel::~ServerListModel() = default;

void ServerListModel::setSearch(const QString &search)
{
    QM_ASSERT_MAIN_THREAD();
    if (search == m_search)
        return;
    // Taken before m_search changes, so that the comparison below sees the state under the old
    // search.
    const bool couldMove = canMove();
    m_search = search;
    refresh();
    // Dragging comes and goes with the search.
    if (couldMove != canMove() && !m_shown.isEmpty()) {
        // Sent without roles because it is the flags that changed. One dataChanged covers rows
        // under a single parent, so the servers of each group need their own signal.
        Q_EMIT dataChanged(index(0, 0), index(int(m_shown.size()) - 1, 0));
        for (int g = 0; g < m_shown.size(); ++g) {
            const QModelIndex group = index(g, 0);
            Q_EMIT dataChanged(index(0, 0, group),
                               index(int(m_shown.at(g).hosts.size()) - 1, 0, group));
        }
    }
    Q_EMIT searchChanged(m_search);
}

void ServerListModel::setReachability(Reachability *reachability)
{
    if (reachability == m_reachability)
        return;
    // Ends the connections from the previous object, so its later results no longer cause updates
    // here.
    if (m_reachability)
        disconnect(m_reachability, nullptr, this, nullptr);
    m_reachability = reachability;
    if (m_reachability) {
        connect(m_reachability, &Reachability::statusChanged, this,
                &ServerListModel::reachabilityChanged);
    }
    reachabilityChanged();
}

// Chooses between two ways of updating the views. With the same groups and server ids in the same
// order the indexes stay valid, so dataChanged is enough and selections survive; any other
// difference resets the model, which invalidates all indexes.
void ServerListModel::refresh()
{
    QList<HostStore::Group> shown = ServerList::shownGroups(m_store.grouped(), m_search);
    if (sameShape(shown, m_shown)) {
        // Edited fields only: the rows stay, their contents are read again.
        m_shown = std::move(shown);
        // The last row is never -1 here, because shownGroups drops groups without servers.
        for (int g = 0; g < m_shown.size(); ++g) {
            const QModelIndex group = index(g, 0);
            Q_EMIT dataChanged(index(0, 0, group),
                               index(int(m_shown.at(g).hosts.size()) - 1, 0, group));
        }
    } else {
        beginResetModel();
        // The old rows must stay in place until beginResetModel has told the views, and the new
        // ones must be complete before endResetModel, after which views read the model again.
        m_shown = std::move(shown);
        endResetModel();
    }
    Q_EMIT shownGroupsChanged();
}

// Stores nothing: it only makes views ask again for the two reachability roles of all servers,
// which data() computes from the current status.
void ServerListModel::reachabilityChanged()
{
    const QList<int> roles{ReachableRole, ReachableTextRole};
    for (int g = 0; g < m_shown.size(); ++g) {
        const QModelIndex group = index(g, 0);
        Q_EMIT dataChanged(index(0, 0, group), index(int(m_shown.at(g).hosts.size()) - 1, 0, group),
                           roles);
    }
}

QModelIndex ServerListModel::groupIndex(const QString &group) const
{
    for (int g = 0; g < m_shown.size(); ++g) {
        if (m_shown.at(g).group == group)
            return index(g, 0);
    }
    return {};
}

// Searches by id, so it finds a server again after a reset or move has made older indexes useless.
// The result is invalid when the search filters the server out.
QModelIndex ServerListModel::hostIndex(const QUuid &id) const
{
    for (int g = 0; g < m_shown.size(); ++g) {
        const QList<Host> &hosts = m_shown.at(g).hosts;
        for (int h = 0; h < hosts.size(); ++h) {
            if (hosts.at(h).id == id)
                return createIndex(h, 0, quintptr(g) + 1);
        }
    }
    return {};
}

bool ServerListModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.internalId() == GroupRow;
}

// The way from an index back to a server; it has no value for group rows, foreign indexes and
// positions beyond m_shown. deleteRows and mimeData use it to tell server rows from others.
std::optional<Host> ServerListModel::host(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == GroupRow)
        return std::nullopt;
    // Undoes the plus one of index(): internal id 3 means the group in row 2.
    const qsizetype g = qsizetype(index.internalId()) - 1;
    if (g >= m_shown.size() || index.row() >= m_shown.at(g).hosts.size())
        return std::nullopt;
    return m_shown.at(g).hosts.at(index.row());
}

bool ServerListModel::isExpanded(const QString &group) const
{
    return ServerList::isExpanded(m_collapsed, group);
}

void ServerListModel::setExpanded(const QString &group, bool expanded)
{
    if (group.isEmpty() || isExpanded(group) == expanded)
        return;
    // Only the setting is written here. m_collapsed and the view signals follow in the
    // constructor's CollapsedGroups handler, so a change made elsewhere takes the same path.
    ServerList::setExpanded(m_settings, group, expanded);
}

void ServerListModel::deleteRows(const QModelIndexList &rows, QUndoStack *undo)
{
    // The set merges several indexes of one server. Group rows add nothing to it, and with no
    // server selected neither the store nor the undo stack is touched.
    QSet<QUuid> ids;
    for (const QModelIndex &row : rows) {
        if (const std::optional<Host> server = host(row))
            ids.insert(server->id);
    }
    if (!ids.isEmpty())
        m_store.deleteHosts(ids, undo);
}

// Rows of the top level are groups and carry the id GroupRow; rows below a group carry the group's
// row plus one, so the first server of group row 0 has row 0 and id 1. A server is no valid
// parent, so the tree ends there.
QModelIndex ServerListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return row < m_shown.size() ? createIndex(row, 0, GroupRow) : QModelIndex();
    if (!isGroup(parent) || parent.row() >= m_shown.size() ||
        row >= m_shown.at(parent.row()).hosts.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex ServerListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == GroupRow)
        return {};
    // Needs no lookup, since the id holds the group's row plus one. The result equals the index
    // that index() creates for that group, which moveRows relies on when it compares parents.
    return createIndex(int(child.internalId() - 1), 0, GroupRow);
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_shown.size());
    if (parent.column() != 0 || !isGroup(parent) || parent.row() >= m_shown.size())
        return 0;
    return int(m_shown.at(parent.row()).hosts.size());
}

// The invisible root and the groups have one column, servers have none, as they have no children.
int ServerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() && !isGroup(parent) ? 0 : 1;
}

bool ServerListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes that are invalid, of another model or out of range, so the at() calls below
    // stay within m_shown.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (isGroup(index)) {
        const QString &group = m_shown.at(index.row()).group;
        switch (role) {
        case Qt::DisplayRole:
            // The name as the user wrote it, never translated.
            return ServerList::plainLine(group);
        case IsGroupRole:
            return true;
        // The raw name, not the one-line text of DisplayRole, because groupIndex and setExpanded
        // compare names exactly.
        case GroupRole:
            return group;
        case HasHeaderRole:
            return !group.isEmpty();
        case ExpandedRole:
            return isExpanded(group);
        default:
            return {};
        }
    }
    const HostStore::Group &group = m_shown.at(qsizetype(index.internalId()) - 1);
    const Host &server = group.hosts.at(index.row());
    // Has three states: reachable, not reachable, and no value while the dots are off, no checker
    // is set or this server has no result yet. The last gives an invalid QVariant and an empty
    // text.
    std::optional<bool> reachable;
    if ((role == ReachableRole || role == ReachableTextRole) && m_showStatus && m_reachability) {
        const auto found = m_reachability->status().constFind(server.id);
        if (found != m_reachability->status().cend())
            reachable = *found;
    }
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return ServerList::title(server);
    case IsGroupRole:
        return false;
    case GroupRole:
        return group.group;
    case IdRole:
        return server.id;
    case HostRole:
        return QVariant::fromValue(server);
    case SymbolRole:
        return QStringLiteral("server.rack");
    case AddressLineRole:
        return ServerList::addressLine(server);
    case ColorKeyRole:
        return server.color;
    case ReachableRole:
        return reachable ? QVariant(*reachable) : QVariant();
    case ReachableTextRole:
        if (!reachable)
            return QString();
        return *reachable ? tr("Reachable") : tr("Not reachable");
    default:
        return {};
    }
}

// Accepts only the expanded state of a named group. It emits nothing itself, as dataChanged comes
// from the settings handler, and it returns true even if the group already was in that state.
bool ServerListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ExpandedRole || !isGroup(index) || !checkIndex(index) ||
        m_shown.at(index.row()).group.isEmpty())
        return false;
    setExpanded(m_shown.at(index.row()).group, value.toBool());
    return true;
}

Qt::ItemFlags ServerListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Groups cannot be selected. They accept drops, and servers can be dragged, only while
    // canMove() allows it.
    if (isGroup(index))
        return Qt::ItemIsEnabled | (canMove() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags);
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren |
           (canMove() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(IsGroupRole, "isGroup");
    names.insert(GroupRole, "group");
    names.insert(HasHeaderRole, "hasHeader");
    names.insert(ExpandedRole, "expanded");
    names.insert(IdRole, "id");
    names.insert(HostRole, "host");
    names.insert(SymbolRole, "symbol");
    names.insert(TitleRole, "title");
    names.insert(AddressLineRole, "addressLine");
    names.insert(ColorKeyRole, "colorKey");
    names.insert(ReachableRole, "reachable");
    names.insert(ReachableTextRole, "reachableText");
    return names;
}

// Moves adjacent rows within one group. `destinationChild` is the row before which they land,
// counted before the move, and the group's size means the end. Of 4 rows, moving rows 1 and 2 to 4
// gives the order 0, 3, 1, 2, while 1, 2 and 3 are refused as destinations.
bool ServerListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                               const QModelIndex &destinationParent, int destinationChild)
{
    QM_ASSERT_MAIN_THREAD();
    if (!canMove() || !isGroup(sourceParent) || sourceParent != destinationParent || count < 1)
        return false;
    const int size = rowCount(sourceParent);
    if (sourceRow < 0 || sourceRow + count > size || destinationChild < 0 ||
        destinationChild > size)
        return false;
    // A move onto itself changes nothing (and the model protocol refuses it).
    if (destinationChild >= sourceRow && destinationChild <= sourceRow + count)
        return false;
    const QString group = m_shown.at(sourceParent.row()).group;
    QList<int> offsets;
    for (int row = sourceRow; row < sourceRow + count; ++row)
        offsets.append(row);
    // Must run while m_shown still has the old order. A refusal leaves the store unchanged, since
    // the store is called only afterwards.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent,
                       destinationChild))
        return false;
    m_moving = true;
    // With an empty search the rows of a group are all its servers in store order, so the
    // rows are the offsets within the group that the store moves by.
    m_store.move(group, offsets, destinationChild);
    m_moving = false;
    // Read again by hand, since refresh was held off; views expect the new order once endMoveRows
    // runs.
    m_shown = ServerList::shownGroups(m_store.grouped(), m_search);
    endMoveRows();
    Q_EMIT shownGroupsChanged();
    return true;
}

Qt::DropActions ServerListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ServerListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList ServerListModel::mimeTypes() const
{
    return {mimeType()};
}

// Describes the dragged servers by group name and row numbers, for example
// {"group":"Work","rows":[0,2]}. One group row or a second group among the indexes cancels the
// whole drag with a null result. The caller owns the returned object.
QMimeData *ServerListModel::mimeData(const QModelIndexList &indexes) const
{
    if (!canMove() || indexes.isEmpty())
        return nullptr;
    std::optional<QString> group;
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (!host(index))
            return nullptr;
        const QString name = m_shown.at(qsizetype(index.internalId()) - 1).group;
        if (group && *group != name)
            return nullptr; // servers move within their own group only
        group = name;
        // Several indexes of the same row count once.
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    // Indexes can come in the order of selection; the rows are written in ascending order.
    std::sort(rows.begin(), rows.end());
    QJsonArray list;
    for (int row : std::as_const(rows))
        list.append(row);
    auto *data = new QMimeData;
    data->setData(mimeType(), QJsonDocument(QJsonObject{{GroupKey, *group}, {RowsKey, list}})
                                  .toJson(QJsonDocument::Compact));
    return data;
}

// Decides from the content of the drag and the group under the pointer; the exact row does not
// matter, as dropMimeData adjusts it. The group is matched by name, and one row outside the
// group's present size refuses the whole drop.
bool ServerListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                      int column, const QModelIndex &parent) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    if (!canMove() || action != Qt::MoveAction)
        return false;
    const std::optional<DraggedRows> dragged = draggedRows(data);
    if (!dragged)
        return false;
    // Dropped on a server: before it, in its group.
    const QModelIndex group = isGroup(parent) ? parent : parent.parent();
    if (!isGroup(group) || m_shown.at(group.row()).group != dragged->group)
        return false;
    const int size = rowCount(group);
    return std::all_of(dragged->rows.cbegin(), dragged->rows.cend(),
                       [size](int r) { return r >= 0 && r < size; });
}

bool ServerListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                   int column, const QModelIndex &parent)
{
    // Checked again because the model may have changed since the last drag event. After this both
    // `dragged` and the group are known to be valid.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const std::optional<DraggedRows> dragged = draggedRows(data);
    const bool onServer = !isGroup(parent);
    const QModelIndex group = onServer ? parent.parent() : parent;
    int destination = onServer ? parent.row() : row;
    // A drop on the group itself comes with row -1 and goes to the end of the group.
    if (destination < 0 || destination > rowCount(group))
        destination = rowCount(group);
    QList<int> rows = dragged->rows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Holds only for sorted rows without duplicates, hence the two steps before. Rows 1, 2 give 2
    // - 1 + 1 = 2, equal to their number; rows 0, 2 give 3 against 2 and are not adjacent.
    const bool contiguous = rows.last() - rows.first() + 1 == rows.size();
    if (contiguous) {
        // Adjacent rows go through the move protocol, so views keep their indexes. In the other
        // branch m_moving stays false, which lets the store's hostsChanged run refresh.
        moveRows(group, rows.first(), int(rows.size()), group, destination);
    } else {
        // Rows from several places: the store gathers them; the rows are read again.
        m_store.move(dragged->group, rows, destination);
    }
    // The move is done here: a view must not remove the dragged rows as well.
    return false;
}
