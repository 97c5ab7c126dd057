/*
 * Holds the transfers as rows of a flat Qt list model and tells its views which rows came, changed
 * or went. Entries live behind unique_ptr, so a Transfer keeps its address while the rows around
 * it move, until it is removed itself. Lookups by id go through a hash of row numbers, which
 * append extends and a removal only marks stale for the next lookup to rebuild. Changes that views
 * must see go through change, which announces the row; views then read the fields back through
 * data.
 */
#include "transfers/TransferList.h"

#include "platform/MainThread.h"

TransferList::TransferList(QObject *parent) : QAbstractListModel(parent) {}

TransferList::~TransferList() = default;

int TransferList::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this list, and rows have no children: answering the full count
    // there would make the list look like an endless tree.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TransferList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Transfer &entry = at(index.row());
    // An empty optional becomes an invalid QVariant, so a known zero, such as the size of an empty
    // file, stays distinct from a value that is unknown.
    const auto optional = [](const auto &value) {
        return value ? QVariant::fromValue(*value) : QVariant();
    };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case IdRole:
        return entry.id;
    case UploadRole:
        return entry.upload;
    case StartedRole:
        return entry.isRunning();
    case FractionRole:
        return entry.progress.fraction;
    case FileRole:
        return entry.progress.file;
    case BytesPerSecondRole:
        return optional(entry.progress.bytesPerSecond);
    case TimeLeftRole:
        return optional(entry.progress.timeLeft);
    case ErrorRole:
        return optional(entry.error);
    case StoppedRole:
        return entry.isStopped();
    case DoneRole:
        return entry.isDone();
    case DetailRole:
        return entry.detail;
    case FinishedAtRole:
        return optional(entry.finishedAt);
    case SizeRole:
        return optional(entry.size);
    case ResumableRole:
        return entry.resumes();
    case ClassRole:
        return int(entry.kind());
    default:
        return {};
    }
}

QHash<int, QByteArray> TransferList::roleNames() const
{
    // Starts from the base class's names, so that the standard roles such as "display" stay usable
    // beside the ones added here.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{IdRole, "id"},
                  {NameRole, "name"},
                  {UploadRole, "upload"},
                  {StartedRole, "started"},
                  {FractionRole, "fraction"},
                  {FileRole, "file"},
                  {BytesPerSecondRole, "bytesPerSecond"},
                  {TimeLeftRole, "timeLeft"},
                  {ErrorRole, "error"},
                  {StoppedRole, "stopped"},
                  {DoneRole, "done"},
                  {DetailRole, "detail"},
                  {FinishedAtRole, "finishedAt"},
                  {SizeRole, "size"},
                  {ResumableRole, "resumable"},
                  {ClassRole, "class"}});
    return names;
}

// Const because the lookups that call it are const; the index is a cache and therefore mutable.
// Several removals in a row cost one rebuild, at the next lookup.
void TransferList::reindex() const
{
    if (!m_stale)
        return;
    m_rows.clear();
    m_rows.reserve(qsizetype(m_entries.size()));
    for (size_t row = 0; row < m_entries.size(); ++row)
        m_rows.insert(m_entries[row]->id, qsizetype(row));
    m_stale = false;
}

qsizetype TransferList::row(const QUuid &id) const
{
    reindex();
    return m_rows.value(id, -1);
}

const Transfer *TransferList::find(const QUuid &id) const
{
    const qsizetype at = row(id);
    return at < 0 ? nullptr : m_entries[size_t(at)].get();
}

Transfer *TransferList::job(const QUuid &id)
{
    const qsizetype at = row(id);
    return at < 0 ? nullptr : m_entries[size_t(at)].get();
}

QList<QUuid> TransferList::ids() const
{
    QList<QUuid> ids;
    ids.reserve(count());
    for (const auto &entry : m_entries)
        ids.append(entry->id);
    return ids;
}

void TransferList::append(std::unique_ptr<Transfer> transfer)
{
    QM_ASSERT_MAIN_THREAD();
    const int at = int(m_entries.size());
    beginInsertRows({}, at, at);
    // Brings the index up to date first, so that adding one id leaves it complete: if row 0 of
    // three was removed, the two left are renumbered 0 and 1 and the new entry gets 2.
    reindex();
    // The id is read before the move below, after which transfer is null.
    m_rows.insert(transfer->id, at);
    m_entries.push_back(std::move(transfer));
    endInsertRows();
}

void TransferList::change(const QUuid &id, const std::function<void(Transfer &)> &changing)
{
    QM_ASSERT_MAIN_THREAD();
    const qsizetype at = row(id);
    if (at < 0)
        return;
    // The function must not add or remove rows: the row number was looked up before it runs and is
    // used again after it.
    changing(*m_entries[size_t(at)]);
    const QModelIndex changed = index(int(at));
    Q_EMIT dataChanged(changed, changed);
}

void TransferList::remove(const QSet<QUuid> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    if (ids.isEmpty())
        return;
    // From the end, so that the rows before each run keep their numbers.
    qsizetype last = qsizetype(m_entries.size()) - 1;
    // Each round drops one run of neighbours. Removing B, C and E from A to E takes out row 4,
    // passes D, then takes out rows 1 to 2 and ends at A.
    while (last >= 0) {
        if (!ids.contains(m_entries[size_t(last)]->id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && ids.contains(m_entries[size_t(first - 1)]->id))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
        // Marked before endRemoveRows, because that call notifies listeners at once and one of
        // them may look up an entry by id.
        m_stale = true;
        endRemoveRows();
        last = first - 1;
    }
}
