#include "files/FileListModel.h"

#include "files/FileSource.h"
#include "files/FileTree.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "remote/ReadingPool.h"
#include "remote/SFTPText.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMetaObject>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// A date-time format without its seconds and fractions, each with the separator that leads to
// it: sftp lists times to the minute, and some short formats (the C locale's "HH:mm:ss") would
// show seconds that no listing gave. Quoted literal text stays as it is.
QString withoutSeconds(const QString &format)
{
    QString result;
    result.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result.append(c);
            continue;
        }
        if (quoted || (c != QLatin1Char('s') && c != QLatin1Char('z'))) {
            result.append(c);
            continue;
        }
        while (!result.isEmpty() && !result.back().isLetterOrNumber() &&
               result.back() != QLatin1Char(' ') && result.back() != QLatin1Char('\''))
            result.chop(1);
        while (i + 1 < format.size() && format.at(i + 1) == c)
            ++i;
    }
    return result;
}

} // namespace

struct FileListModel::Node {
    RemoteFile file;
    // file.id(), kept for lookups.
    QString id;
    // The folder row holding this one; the root for a row of the listed folder, none for the
    // root.
    Node *parent = nullptr;
    // Position among its parent's rows.
    int row = 0;
    // Found among the wanted rows during a sync.
    bool kept = false;
    std::vector<std::unique_ptr<Node>> children;
};

FileListModel::FileListModel(FileSource *source, QObject *parent)
    : QAbstractItemModel(parent), m_source(source),
      m_selection(new QItemSelectionModel(this, this)), m_root(std::make_unique<Node>())
{
    QM_ASSERT_MAIN_THREAD();
    if (source) {
        // One listing may change the folder, the rows, the expansion and the subfolders' rows
        // one after the other; the view sees them once.
        connect(source, &FileSource::listingChanged, this, &FileListModel::schedule);
        connect(source, &QObject::destroyed, this, &FileListModel::update);
    }
    compute();
}

FileListModel::~FileListModel()
{
    // A large tree and listing are freed on the reading pool, as those of a folder left are.
    const qsizetype rows = m_byId.size();
    letGo(
        std::make_pair(std::exchange(m_root, std::make_unique<Node>()), std::exchange(m_byId, {})),
        rows);
    const qsizetype shown = m_shown->rows.size();
    letGo(std::exchange(m_shown, std::make_shared<Shown>()), shown);
}

template <typename Held> void FileListModel::letGo(Held held, qsizetype rows) const
{
    // Freeing many rows takes about as long as making them: on the reading pool, where
    // nothing of this model reaches them again. A few go here, at once.
    if (rows >= m_backgroundRows)
        freedOffThread(std::move(held));
}

void FileListModel::setShowHidden(bool shown)
{
    changeInput(m_showHidden, shown);
}

void FileListModel::setFoldersFirst(bool first)
{
    changeInput(m_foldersFirst, first);
}

void FileListModel::setFilter(const QString &filter)
{
    if (changeInput(m_filter, filter))
        Q_EMIT filterChanged(m_filter);
}

void FileListModel::setResults(std::optional<QList<RemoteFile>> results)
{
    changeInput(m_results, std::move(results));
}

void FileListModel::setSortOrder(const SortOrder &order)
{
    changeInput(m_sortOrder, order);
}

bool FileListModel::isExpanded(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n && m_expanded.contains(n->id);
}

void FileListModel::setExpanded(const QModelIndex &index, bool expanded)
{
    const Node *n = node(index);
    if (n && m_source && !m_flat && m_expanded.contains(n->id) != expanded)
        m_source->setExpanded(n->file, expanded);
}

void FileListModel::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &FileListModel::compute, Qt::QueuedConnection);
}

struct FileListModel::Wanted {
    // Every wanted row, made off the main thread in outline order: a row that is new to the
    // tree is taken from here as it is (its place is left empty), the others are compared
    // with theirs.
    std::vector<std::unique_ptr<Node>> rows;
    // The places in rows of each level's rows, by the identifier of its folder row ("" for
    // the top).
    QHash<QString, QList<qsizetype>> levels;
};

struct FileListModel::Prepared {
    quint64 generation = 0;
    // The listing that the rows shown point into, and the expanded folders to show.
    std::shared_ptr<Shown> shown;
    bool reset = false;
    // The rows are search results.
    bool flat = false;
    // For another folder, or a swap: the new tree and its rows by identifier.
    std::unique_ptr<Node> root;
    ById byId;
    Swap swap = Swap::None;
    // Of a swap: the rows of the new tree whose values differ from those shown before.
    std::vector<Node *> changed;
    // For the same folder: the wanted rows of each level.
    Wanted wanted;
};

FileListing FileListModel::shownListing() const
{
    FileListing listing;
    if (m_source)
        listing = m_source->listing();
    if (m_results) {
        // The results stand in for the folder's rows; nothing is expanded among them.
        listing.rows = *m_results;
        listing.children.clear();
        listing.expanded.clear();
    }
    return listing;
}

void FileListModel::update()
{
    m_scheduled = false;
    m_computing = false;
    const quint64 generation = ++m_generation;
    if (m_latest)
        m_latest->store(generation);
    FileListing listing = shownListing();
    m_inputsChanged = false;
    const bool flat = m_results.has_value();
    // Search results, or the folder after them, are a new list.
    const bool reset = listing.folder != m_folder || flat || m_flat;
    // Never outdated: nothing else runs on this thread meanwhile.
    const std::atomic<quint64> now{generation};
    apply(prepared(std::move(listing), m_filter, m_showHidden, m_foldersFirst, m_sortOrder, flat,
                   reset, nullptr, generation, now));
}

void FileListModel::compute()
{
    m_scheduled = false;
    FileListing listing = shownListing();
    qsizetype rows = listing.rows.size();
    for (const QList<RemoteFile> &inside : std::as_const(listing.children))
        rows += inside.size();
    // A large list that becomes a small one (a name filter that hides most rows) is changed
    // off the main thread too: taking its rows out one by one would cost the main thread a
    // lookup for each.
    if (std::max(rows, m_byId.size()) < m_backgroundRows) {
        update();
        return;
    }
    const quint64 generation = ++m_generation;
    if (!m_latest)
        m_latest = std::make_shared<std::atomic<quint64>>(generation);
    m_latest->store(generation);
    m_computing = true;
    // Another filter or order of a large listing changes most rows and their order: a new
    // tree made off the main thread, swapped in with the selection kept, costs the main thread
    // far less than changing the rows there.
    const bool flat = m_results.has_value();
    const bool reset = listing.folder != m_folder || m_inputsChanged || flat || m_flat;
    // The computation holds copies of what it reads (the listing's rows are shared, not
    // copied): it touches nothing of this model, which may be gone when it ends.
    land(QtConcurrent::run(&readingPool(),
                           [listing = std::move(listing), filter = m_filter, hidden = m_showHidden,
                            first = m_foldersFirst, order = m_sortOrder, flat, reset,
                            before = m_shown, generation, latest = m_latest]() mutable {
                               return prepared(std::move(listing), filter, hidden, first, order,
                                               flat, reset, std::move(before), generation, *latest);
                           }));
}

QCoro::Task<void> FileListModel::land(QFuture<std::shared_ptr<Prepared>> computing)
{
    std::shared_ptr<Prepared> result;
    try {
        result = co_await m_guard.awaited<std::shared_ptr<Prepared>>(std::move(computing));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (!result)
        co_return;
    // What the computation made is taken out of its result, which the finished computation
    // holds until its watcher goes, later, on this thread: the last hold on a whole tree must
    // be one that lets go of it on the reading pool.
    auto taken = std::make_shared<Prepared>(std::move(*result));
    result.reset();
    if (taken->generation != m_generation) {
        const qsizetype rows = std::max(taken->byId.size(), taken->shown->rows.size());
        letGo(std::move(taken), rows);
        co_return;
    }
    m_computing = false;
    apply(std::move(taken));
}

std::shared_ptr<FileListModel::Prepared>
FileListModel::prepared(FileListing listing, const QString &filter, bool showHidden,
                        bool foldersFirst, const SortOrder &sortOrder, bool flat, bool reset,
                        std::shared_ptr<const Shown> before, quint64 generation,
                        const std::atomic<quint64> &latest)
{
    auto result = std::make_shared<Prepared>();
    result->generation = generation;
    result->shown = std::make_shared<Shown>();
    result->shown->listing = std::move(listing);
    result->shown->flat = flat;
    result->reset = reset;
    result->flat = flat;
    const FileListing &from = result->shown->listing;
    // Rows of the listing, which the result keeps: each row is copied once, into its node.
    result->shown->rows = flat ? FileTree::flat(from.rows, showHidden, sortOrder)
                               : FileTree::outline(from.rows, from.children, from.expanded, filter,
                                                   showHidden, foldersFirst, sortOrder);
    const QList<const RemoteFile *> &outline = result->shown->rows;
    if (latest.load() != generation)
        return nullptr;
    // Rows the tree shown has none in common with, or many runs of new and gone rows (a name
    // filter typed): changing the tree row by row would cost the main thread a lookup or two
    // in the identifiers for every row; a tree made here is swapped in at once.
    if (!reset && before && !before->flat && !flat && before->listing.folder == from.folder)
        result->swap = swapFor(before->rows, outline);
    if (reset || result->swap != Swap::None) {
        result->root = std::make_unique<Node>();
        ById &byId = result->byId;
        byId.reserve(outline.size());
        // The outline lists every expanded folder right before its own rows: the folder a
        // row belongs to is the last one made under its identifier.
        for (const RemoteFile *row : outline) {
            Node *parent =
                row->parent.isEmpty() || flat ? result->root.get() : byId.value(row->parent);
            if (parent)
                parent->children.push_back(made(parent, *row, byId));
        }
        if (result->swap == Swap::Relaid) {
            QHash<QString, const RemoteFile *> shownBefore;
            shownBefore.reserve(before->rows.size());
            for (const RemoteFile *row : before->rows)
                shownBefore.insert(row->id(), row);
            const auto walk = [&](const auto &self, const Node &parent) -> void {
                for (const std::unique_ptr<Node> &child : parent.children) {
                    const RemoteFile *was = shownBefore.value(child->id);
                    if (was && !(*was == child->file))
                        result->changed.push_back(child.get());
                    self(self, *child);
                }
            };
            walk(walk, *result->root);
        }
        return result;
    }
    Wanted &wanted = result->wanted;
    wanted.rows.reserve(size_t(outline.size()));
    QList<qsizetype> *level = nullptr;
    QString levelId;
    for (const RemoteFile *row : outline) {
        // A folder's rows come in runs, between the rows of its expanded subfolders.
        if (!level || row->parent != levelId) {
            levelId = row->parent;
            level = &wanted.levels[levelId];
        }
        level->append(qsizetype(wanted.rows.size()));
        auto node = std::make_unique<Node>();
        node->id = row->id();
        node->file = *row;
        wanted.rows.push_back(std::move(node));
    }
    return result;
}

void FileListModel::apply(std::shared_ptr<Prepared> prepared)
{
    const bool reset = prepared->reset;
    m_inputsChanged = false;
    m_flat = prepared->flat;
    // The rows of the expanded folders now: a folder row that comes back (hidden by a name
    // filter, then shown again) is another row, which the views have not expanded.
    QHash<QString, const Node *> openRows;
    if (!reset) {
        for (const QString &id : std::as_const(m_expanded))
            openRows.insert(id, m_byId.value(id));
    }
    if (reset) {
        // The same folder in another order or filter keeps its selected rows.
        const bool kept = prepared->shown->listing.folder == m_folder;
        const Selected selected = kept ? this->selected() : Selected();
        beginResetModel();
        // The old rows go with the result.
        std::swap(m_root, prepared->root);
        std::swap(m_byId, prepared->byId);
        m_folder = prepared->shown->listing.folder;
        endResetModel();
        if (kept)
            reselect(selected);
    } else if (prepared->swap != Swap::None) {
        if (!swapped(*prepared)) {
            // Not the tree it was made against (never expected): a new list, the selection
            // kept.
            const Selected selected = this->selected();
            beginResetModel();
            std::swap(m_root, prepared->root);
            std::swap(m_byId, prepared->byId);
            endResetModel();
            reselect(selected);
        }
    } else if (prepared->wanted.rows.empty() && !m_root->children.empty()) {
        // Every row goes (a name filter that hides them all): the lookup goes with the tree,
        // freed off the main thread, instead of row by row.
        beginRemoveRows(QModelIndex(), 0, int(m_root->children.size()) - 1);
        std::unique_ptr<Node> gone = std::exchange(m_root, std::make_unique<Node>());
        ById forgotten = std::exchange(m_byId, {});
        endRemoveRows();
        const qsizetype rows = forgotten.size();
        letGo(std::make_pair(std::move(gone), std::move(forgotten)), rows);
    } else {
        sync(m_root.get(), prepared->wanted);
    }

    // The view follows the source's expanded folders, parents first.
    const QSet<QString> was = std::exchange(m_expanded, prepared->shown->listing.expanded);
    // The rows shown before may be the last hold on a large listing.
    freedOffThread(std::exchange(m_shown, std::move(prepared->shown)));
    // After a reset the result holds the old tree, else the wanted rows that were not new.
    const qsizetype old = std::max(prepared->byId.size(), qsizetype(prepared->wanted.rows.size()));
    letGo(std::move(prepared), old);
    QStringList opened;
    for (const QString &id : std::as_const(m_expanded)) {
        if (reset || !was.contains(id) || openRows.value(id) != m_byId.value(id))
            opened.append(id);
    }
    opened.sort();
    for (const QString &id : std::as_const(opened)) {
        if (const QModelIndex index = indexOf(id); index.isValid())
            Q_EMIT expansionChanged(index, true);
    }
    if (reset)
        return;
    for (const QString &id : was) {
        if (m_expanded.contains(id))
            continue;
        if (const QModelIndex index = indexOf(id); index.isValid())
            Q_EMIT expansionChanged(index, false);
    }
}

FileListModel::Swap FileListModel::swapFor(const QList<const RemoteFile *> &before,
                                           const QList<const RemoteFile *> &after)
{
    if (after.isEmpty())
        return Swap::None;
    if (before.isEmpty())
        return Swap::Inserted;
    // The same rows in the same order (a listing refreshed): changed in place.
    if (before.size() == after.size()) {
        qsizetype i = 0;
        while (i < before.size() && before.at(i)->name == after.at(i)->name &&
               before.at(i)->parent == after.at(i)->parent)
            ++i;
        if (i == before.size())
            return Swap::None;
    }
    QSet<QString> was;
    was.reserve(before.size());
    for (const RemoteFile *row : before)
        was.insert(row->id());
    QSet<QString> now;
    now.reserve(after.size());
    for (const RemoteFile *row : after)
        now.insert(row->id());
    // Runs of rows gone from the rows before, then of rows new among those after.
    const auto runs = [](const QList<const RemoteFile *> &rows, const QSet<QString> &other) {
        qsizetype count = 0;
        bool inRun = false;
        for (const RemoteFile *row : rows) {
            const bool differs = !other.contains(row->id());
            if (differs && !inRun)
                ++count;
            inRun = differs;
            if (count > ManyRuns)
                break;
        }
        return count;
    };
    const qsizetype gone = runs(before, now);
    if (gone > ManyRuns || gone + runs(after, was) > ManyRuns)
        return Swap::Relaid;
    return Swap::None;
}

bool FileListModel::swapped(Prepared &prepared)
{
    if (prepared.swap == Swap::Inserted) {
        if (!m_root->children.empty())
            return false;
        if (!prepared.root->children.empty()) {
            beginInsertRows(QModelIndex(), 0, int(prepared.root->children.size()) - 1);
            std::swap(m_root, prepared.root);
            std::swap(m_byId, prepared.byId);
            endInsertRows();
        }
        return true;
    }
    // Each index the views hold follows its row into the new tree, by identifier; those of
    // rows that went become invalid.
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const Node *was = node(index);
        const Node *now = was ? prepared.byId.value(was->id) : nullptr;
        after.append(now ? createIndex(now->row, index.column(), const_cast<Node *>(now))
                         : QModelIndex());
    }
    std::swap(m_root, prepared.root);
    std::swap(m_byId, prepared.byId);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    changedRows(std::move(prepared.changed));
    return true;
}

std::unique_ptr<FileListModel::Node> FileListModel::made(Node *parent, RemoteFile row, ById &byId)
{
    auto made = std::make_unique<Node>();
    made->id = row.id();
    made->file = std::move(row);
    made->parent = parent;
    made->row = int(parent->children.size());
    byId.insert(made->id, made.get());
    return made;
}

std::unique_ptr<FileListModel::Node> FileListModel::taken(Node *parent, Wanted &wanted,
                                                          qsizetype place)
{
    std::unique_ptr<Node> node = std::move(wanted.rows[size_t(place)]);
    node->parent = parent;
    node->row = int(parent->children.size());
    m_byId.insert(node->id, node.get());
    if (wanted.levels.isEmpty())
        return node;
    const auto below = wanted.levels.find(node->id);
    if (below != wanted.levels.end()) {
        const QList<qsizetype> places = std::move(*below);
        wanted.levels.erase(below);
        m_byId.reserve(m_byId.size() + places.size());
        node->children.reserve(size_t(places.size()));
        for (const qsizetype child : places)
            node->children.push_back(taken(node.get(), wanted, child));
    }
    return node;
}

void FileListModel::sync(Node *parent, Wanted &all)
{
    const QModelIndex at = indexOf(parent);
    const QList<qsizetype> wanted = all.levels.take(parent->id);
    std::vector<std::unique_ptr<Node>> &children = parent->children;

    // The rows that stay, each claimed once.
    std::vector<Node *> found(size_t(wanted.size()), nullptr);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const auto known = m_byId.constFind(all.rows[size_t(wanted.at(i))]->id);
        if (known != m_byId.cend() && (*known)->parent == parent && !(*known)->kept) {
            found[size_t(i)] = *known;
            (*known)->kept = true;
        }
    }

    // Each run of rows removed or inserted costs the views, and this model, a pass over the
    // rows after it: a filter typed into a large folder makes thousands of runs, which are
    // cheaper as one new layout of the level.
    qsizetype runs = 0;
    for (size_t i = 0; i < children.size() && runs <= ManyRuns; ++i) {
        if (!children[i]->kept && (i == 0 || children[i - 1]->kept))
            ++runs;
    }
    for (size_t i = 0; i < found.size() && runs <= ManyRuns; ++i) {
        if (!found[i] && (i == 0 || found[i - 1]))
            ++runs;
    }
    if (runs > ManyRuns) {
        relaid(parent, at, wanted, found, all);
        changed(wanted, found, all);
        for (Node *node : found) {
            if (node && (!node->children.empty() ||
                         (!all.levels.isEmpty() && all.levels.contains(node->id))))
                sync(node, all);
        }
        return;
    }

    // Gone: removed in runs, from the end, so the earlier rows keep their positions; freed
    // together once all are out.
    std::vector<std::unique_ptr<Node>> gone;
    qsizetype goneRows = 0;
    for (qsizetype last = qsizetype(children.size()) - 1; last >= 0;) {
        if (children[size_t(last)]->kept) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !children[size_t(first - 1)]->kept)
            --first;
        beginRemoveRows(at, int(first), int(last));
        const auto from = children.begin() + first;
        const auto to = children.begin() + last + 1;
        for (auto node = from; node != to; ++node) {
            goneRows += forget(**node);
            gone.push_back(std::move(*node));
        }
        children.erase(from, to);
        renumber(*parent, size_t(first));
        endRemoveRows();
        last = first - 1;
    }
    letGo(std::move(gone), goneRows);
    for (const std::unique_ptr<Node> &child : children)
        child->kept = false;

    // Changed in place.
    changed(wanted, found, all);

    // A new order of the rows that stay (a re-sort, or a sort key of a row changed).
    bool ordered = true;
    size_t next = 0;
    for (Node *node : found) {
        if (node && children[next++].get() != node) {
            ordered = false;
            break;
        }
    }
    if (!ordered) {
        QList<QPersistentModelIndex> parents;
        if (at.isValid())
            parents.append(QPersistentModelIndex(at));
        Q_EMIT layoutAboutToBeChanged(parents, VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<std::unique_ptr<Node>> sorted;
        sorted.reserve(children.size());
        for (Node *node : found) {
            if (node)
                sorted.push_back(std::move(children[size_t(node->row)]));
        }
        children = std::move(sorted);
        renumber(*parent);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            const Node *node = this->node(index);
            after.append(node ? indexOf(node, index.column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged(parents, VerticalSortHint);
    }

    // New: inserted in runs, each with the rows listed inside it.
    size_t row = 0;
    for (qsizetype i = 0; i < wanted.size();) {
        if (found[size_t(i)]) {
            ++row;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < wanted.size() && !found[size_t(end)])
            ++end;
        beginInsertRows(at, int(row), int(row + size_t(end - i) - 1));
        std::vector<std::unique_ptr<Node>> added;
        added.reserve(size_t(end - i));
        m_byId.reserve(m_byId.size() + (end - i));
        for (qsizetype k = i; k < end; ++k)
            added.push_back(taken(parent, all, wanted.at(k)));
        children.insert(children.begin() + qsizetype(row), std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
        renumber(*parent, row);
        endInsertRows();
        row += size_t(end - i);
        i = end;
    }

    // One level down, where there is something to change.
    for (Node *node : found) {
        if (node &&
            (!node->children.empty() || (!all.levels.isEmpty() && all.levels.contains(node->id))))
            sync(node, all);
    }
}

void FileListModel::relaid(Node *parent, const QModelIndex &at, const QList<qsizetype> &wanted,
                           const std::vector<Node *> &found, Wanted &all)
{
    std::vector<std::unique_ptr<Node>> &children = parent->children;
    QList<QPersistentModelIndex> parents;
    if (at.isValid())
        parents.append(QPersistentModelIndex(at));
    Q_EMIT layoutAboutToBeChanged(parents);
    const QModelIndexList before = persistentIndexList();

    std::vector<std::unique_ptr<Node>> next;
    next.reserve(size_t(wanted.size()));
    m_byId.reserve(m_byId.size() + wanted.size());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        Node *node = found[size_t(i)];
        if (node) {
            node->kept = false;
            next.push_back(std::move(children[size_t(node->row)]));
        } else {
            next.push_back(taken(parent, all, wanted.at(i)));
        }
    }
    // What is left of the old rows has gone.
    std::vector<std::unique_ptr<Node>> gone;
    for (std::unique_ptr<Node> &node : children) {
        if (node)
            gone.push_back(std::move(node));
    }
    children = std::move(next);
    renumber(*parent);

    // The rows that went, and those inside them, leave the views' indexes; the others follow
    // their rows.
    QSet<const Node *> left;
    if (!before.isEmpty()) {
        const auto walk = [&left](const auto &self, const Node &node) -> void {
            left.insert(&node);
            for (const std::unique_ptr<Node> &child : node.children)
                self(self, *child);
        };
        for (const std::unique_ptr<Node> &node : gone)
            walk(walk, *node);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const Node *node = this->node(index);
        after.append(node && !left.contains(node) ? indexOf(node, index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    qsizetype goneRows = 0;
    for (const std::unique_ptr<Node> &node : gone)
        goneRows += forget(*node);
    Q_EMIT layoutChanged(parents);
    letGo(std::move(gone), goneRows);
}

FileListModel::Selected FileListModel::selected() const
{
    Selected selected;
    const QItemSelection selection = m_selection->selection();
    for (const QItemSelectionRange &range : selection) {
        const Node *parent = range.parent().isValid() ? node(range.parent()) : m_root.get();
        if (!parent)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (size_t(row) < parent->children.size())
                selected.ids.append(parent->children[size_t(row)]->id);
        }
    }
    const QModelIndex current = m_selection->currentIndex();
    if (const Node *n = node(current)) {
        selected.current = n->id;
        selected.column = current.column();
    }
    return selected;
}

void FileListModel::reselect(const Selected &selected)
{
    std::vector<const Node *> nodes;
    nodes.reserve(size_t(selected.ids.size()));
    for (const QString &id : selected.ids) {
        if (const Node *n = m_byId.value(id))
            nodes.push_back(n);
    }
    // Neighbouring rows of one folder as one range.
    std::sort(nodes.begin(), nodes.end(), [](const Node *a, const Node *b) {
        return a->parent != b->parent ? a->parent < b->parent : a->row < b->row;
    });
    QItemSelection selection;
    for (size_t first = 0; first < nodes.size();) {
        size_t last = first;
        while (last + 1 < nodes.size() && nodes[last + 1]->parent == nodes[first]->parent &&
               nodes[last + 1]->row <= nodes[last]->row + 1)
            ++last;
        selection.append(
            QItemSelectionRange(indexOf(nodes[first]), indexOf(nodes[last], ColumnCount - 1)));
        first = last + 1;
    }
    if (!selection.isEmpty())
        m_selection->select(selection, QItemSelectionModel::Select);
    if (const Node *n = m_byId.value(selected.current))
        m_selection->setCurrentIndex(indexOf(n, selected.column), QItemSelectionModel::NoUpdate);
}

void FileListModel::changed(const QList<qsizetype> &wanted, const std::vector<Node *> &found,
                            Wanted &all)
{
    // Told in runs of neighbouring rows: a refresh may change every row's date.
    std::vector<Node *> changed;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        Node *node = found[size_t(i)];
        if (!node)
            continue;
        // The wanted row of a row that stays is not taken into the tree.
        RemoteFile &file = all.rows[size_t(wanted.at(i))]->file;
        if (node->file == file)
            continue;
        node->file = std::move(file);
        changed.push_back(node);
    }
    changedRows(std::move(changed));
}

void FileListModel::changedRows(std::vector<Node *> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Node *a, const Node *b) {
        return a->parent != b->parent ? a->parent < b->parent : a->row < b->row;
    });
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1]->parent == rows[first]->parent &&
               rows[last + 1]->row == rows[last]->row + 1)
            ++last;
        Q_EMIT dataChanged(indexOf(rows[first]), indexOf(rows[last], ColumnCount - 1));
        first = last + 1;
    }
}

qsizetype FileListModel::forget(const Node &node)
{
    // Of rows listed twice under one name, the other may hold the entry.
    const auto known = m_byId.constFind(node.id);
    if (known != m_byId.cend() && *known == &node)
        m_byId.erase(known);
    qsizetype rows = 1;
    for (const std::unique_ptr<Node> &child : node.children)
        rows += forget(*child);
    return rows;
}

void FileListModel::renumber(Node &parent, size_t from)
{
    for (size_t i = from; i < parent.children.size(); ++i)
        parent.children[i]->row = int(i);
}

FileListModel::Node *FileListModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

QModelIndex FileListModel::indexOf(const Node *node, int column) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, column, const_cast<Node *>(node));
}

RemoteFile FileListModel::file(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n ? n->file : RemoteFile();
}

QModelIndex FileListModel::indexOf(const QString &id) const
{
    return indexOf(m_byId.value(id));
}

QList<RemoteFile> FileListModel::rows() const
{
    QList<RemoteFile> list;
    list.reserve(m_byId.size());
    forEachRow([&list](const RemoteFile &row) { list.append(row); });
    return list;
}

void FileListModel::forEachRow(const std::function<void(const RemoteFile &)> &visit) const
{
    const auto walk = [&visit](const auto &self, const Node &parent) -> void {
        for (const std::unique_ptr<Node> &child : parent.children) {
            visit(child->file);
            self(self, *child);
        }
    };
    walk(walk, *m_root);
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    const Node *folder = m_root.get();
    if (parent.isValid()) {
        folder = node(parent);
        if (!folder || parent.column() != 0)
            return {};
    }
    if (size_t(row) >= folder->children.size())
        return {};
    return createIndex(row, column, folder->children[size_t(row)].get());
}

QModelIndex FileListModel::parent(const QModelIndex &child) const
{
    const Node *n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_root->children.size());
    const Node *n = node(parent);
    return n && parent.column() == 0 ? int(n->children.size()) : 0;
}

int FileListModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool FileListModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_root->children.empty();
    const Node *n = node(parent);
    if (!n || parent.column() != 0)
        return false;
    // A folder that is not expanded yet has rows to show once it is.
    // Search results list nothing inside their rows.
    return !n->children.empty() || (!m_flat && n->file.leadsToFolder());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    const Node *n = node(index);
    if (!n)
        return {};
    const RemoteFile &f = n->file;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            // A search result is named by its place under the folder.
            return m_flat ? n->id : f.name;
        case SizeColumn:
            return f.leadsToFolder() ? QString() : sizeText(f.size);
        case ModifiedColumn:
            return dateText(f);
        case PermissionsColumn:
            return f.permissions();
        case OwnerColumn:
            return f.owner;
        case GroupColumn:
            return f.group;
        }
        return {};
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return Text::literalToolTip(f.name);
        if (index.column() == PermissionsColumn)
            return octalText(f);
        return {};
    case Qt::AccessibleDescriptionRole:
        // What the folder's disclosure button does.
        if (index.column() == NameColumn && !m_flat && f.leadsToFolder())
            return m_expanded.contains(n->id) ? tr("Close Folder") : tr("Open Folder");
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case IdRole:
        return f.id();
    case KindRole:
        return int(f.kind);
    case FolderRole:
        return f.leadsToFolder();
    case RawRole:
        switch (index.column()) {
        case SizeColumn:
            return f.size;
        case ModifiedColumn:
            return f.modified;
        case PermissionsColumn:
            return f.permissions();
        case OwnerColumn:
            return f.owner;
        case GroupColumn:
            return f.group;
        }
        return f.name;
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case SizeColumn:
        return tr("Size");
    case ModifiedColumn:
        return tr("Modified");
    case PermissionsColumn:
        return tr("Permissions");
    case OwnerColumn:
        return tr("Owner");
    case GroupColumn:
        return tr("Group");
    }
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    const Node *n = node(index);
    if (!n)
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Said of every row that can never be expanded (a file, a link to a file, any search
    // result): a tree view then skips asking whether it is, which for a large folder is most
    // of what laying its rows out costs.
    if (n->children.empty() && (m_flat || !n->file.leadsToFolder()))
        return flags | Qt::ItemNeverHasChildren;
    return flags;
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    setSortOrder(sortedBy(m_sortOrder, column, order));
}

SortOrder FileListModel::sortedBy(const SortOrder &before, int column, Qt::SortOrder order)
{
    static constexpr SortOrder::Field fields[ColumnCount] = {
        SortOrder::Field::Name,        SortOrder::Field::Size,  SortOrder::Field::Modified,
        SortOrder::Field::Permissions, SortOrder::Field::Owner, SortOrder::Field::Group};
    const SortOrder::Field field = fields[column];
    QList<SortOrder::Key> keys{{field, order}};
    for (const SortOrder::Key &key : before.keys()) {
        if (key.field != field)
            keys.append(key);
    }
    return SortOrder(keys);
}

QString FileListModel::sizeText(qint64 bytes)
{
    if (bytes == 0)
        return tr("Zero bytes");
    if (bytes == 1)
        return tr("1 byte");
    if (bytes < 1000)
        return tr("%1 bytes").arg(QLocale().toString(bytes));
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString FileListModel::dateText(const RemoteFile &file)
{
    if (!file.modified.isValid() || file.modified == RemoteFile::distantPast())
        return {};
    const QLocale locale;
    const QDateTime local = file.modified.toLocalTime();
    if (file.dayOnly)
        return locale.toString(local.date(), QLocale::ShortFormat);
    return locale.toString(local, withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QStringList FileListModel::widestTexts(int column)
{
    QStringList texts;
    if (column == SizeColumn) {
        texts << sizeText(0) << sizeText(1) << sizeText(888) << sizeText(999);
        // Each unit's largest numbers, which round to four digits and a decimal.
        for (qint64 unit = 1; unit <= std::numeric_limits<qint64>::max() / 1000000; unit *= 1000) {
            for (const qint64 mantissa : {888800, 999900, 999999})
                texts << sizeText(mantissa * unit);
        }
        texts << sizeText(std::numeric_limits<qint64>::max());
    } else if (column == ModifiedColumn) {
        RemoteFile dated;
        for (int month = 1; month <= 12; ++month) {
            // Two-digit days and hours, before and after noon.
            for (const QTime time : {QTime(8, 48), QTime(20, 58)}) {
                dated.modified = QDateTime(QDate(2000, month, 28), time);
                for (const bool dayOnly : {false, true}) {
                    dated.dayOnly = dayOnly;
                    texts << dateText(dated);
                }
            }
        }
    }
    return texts;
}

QString FileListModel::octalText(const RemoteFile &file)
{
    const std::optional<int> bits = SFTP::permissions(file.mode);
    return bits ? QString::number(*bits, 8) : QString();
}
