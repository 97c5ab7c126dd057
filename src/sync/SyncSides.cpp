#include "files/NameFilter.h"
#include "remote/RemoteText.h"
#include "sync/SyncOrder.h"
#include "sync/SyncPlan.h"

#include <algorithm>
#include <fnmatch.h>

// The two scanned trees made ready for planning, once per scan: filtered, paired path by path
// and put in the order of a plan, so that each plan is one pass with no lookups.

namespace {

using Held = SyncPlan::Sides::Held;
using Kept = SyncPlan::Sides::Kept;

// Whether the path's components are its "/"-separated pieces as they stand: none empty.
bool plainPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    return !path.contains(QLatin1String("//"));
}

bool junkPath(const QString &path)
{
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return SyncPlan::skipped(name); });
}

// NameFilter::matches and junk names, asked of every path of a tree. A path matches when its
// folder does, or a pattern without "/" matches its own name, or one with "/" the whole path:
// the rest of what NameFilter tries is its folder's, which is worked out once per folder.
// The tests are the same fnmatch(3) calls on the same bytes (RemoteText's) NameFilter makes.
class Leaving {
public:
    explicit Leaving(const QStringList &filters) : m_filters(filters)
    {
        for (const QString &pattern : filters) {
            if (pattern.contains(QLatin1Char('/')))
                m_anchored.push_back(RemoteText::encode(pattern.startsWith(QLatin1Char('/'))
                                                            ? QStringView(pattern).mid(1)
                                                            : QStringView(pattern)));
            else
                m_names.push_back(RemoteText::encode(pattern));
        }
    }

    // Whether the filters leave the path out, and whether a component of it is a junk name.
    struct Verdict {
        bool filtered = false;
        bool junk = false;
    };
    Verdict of(const QString &path)
    {
        if (!plainPath(path))
            return {NameFilter::matches(path, m_filters), junkPath(path)};
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        Verdict verdict;
        if (slash > 0) {
            const Folder &above = folder(path.left(slash));
            verdict = {above.filtered, above.junk};
        }
        verdict.junk = verdict.junk || SyncPlan::skipped(QStringView(path).sliced(slash + 1));
        if (verdict.filtered || m_filters.isEmpty())
            return verdict;
        const QByteArray bytes = RemoteText::encode(path);
        const char *name = bytes.constData() + bytes.lastIndexOf('/') + 1;
        for (const QByteArray &pattern : m_names) {
            if (::fnmatch(pattern.constData(), name, 0) == 0) {
                verdict.filtered = true;
                return verdict;
            }
        }
        for (const QByteArray &pattern : m_anchored) {
            if (::fnmatch(pattern.constData(), bytes.constData(), 0) == 0) {
                verdict.filtered = true;
                return verdict;
            }
        }
        return verdict;
    }

private:
    struct Folder {
        bool filtered = false;
        bool junk = false;
    };

    const Folder &folder(const QString &path)
    {
        auto found = m_folders.constFind(path);
        if (found == m_folders.cend())
            found = m_folders.insert(path,
                                     Folder{NameFilter::matches(path, m_filters), junkPath(path)});
        return *found;
    }

    const QStringList &m_filters;
    std::vector<QByteArray> m_names;
    std::vector<QByteArray> m_anchored;
    QHash<QString, Folder> m_folders;
};

Held held(const SyncEntry &entry)
{
    Held result;
    result.present = true;
    result.folder = entry.folder;
    result.link = entry.link;
    result.dated = entry.modified.isValid();
    result.modified = result.dated ? entry.modified.toMSecsSinceEpoch() : 0;
    result.size = entry.size;
    result.precision = entry.precision;
    return result;
}

// Adds a filtered path and every folder above it: none of them is ever deleted.
void guard(QSet<QString> &guarded, const QString &path)
{
    if (!plainPath(path)) {
        const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString prefix;
        for (const QString &name : names) {
            prefix = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            guarded.insert(prefix);
        }
        return;
    }
    guarded.insert(path);
    // A folder already there has its own folders there too.
    for (qsizetype at = path.lastIndexOf(QLatin1Char('/')); at > 0;
         at = path.lastIndexOf(QLatin1Char('/'), at - 1)) {
        const QString folder = path.left(at);
        if (guarded.contains(folder))
            break;
        guarded.insert(folder);
    }
}

} // namespace

SyncPlan::Sides SyncPlan::sides(SyncTree local, SyncTree server, QStringList filters)
{
    Sides made;
    Leaving leaving(filters);
    // Filtered items and every folder above one, on each side.
    QSet<QString> localGuarded;
    QSet<QString> serverGuarded;
    // The local paths the filters leave out: the same path on the server is left out too.
    QSet<QString> localFiltered;

    std::vector<Kept> kept;
    kept.reserve(size_t(std::max(local.size(), server.size())) + 16);
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        const QString &path = it.key();
        const Leaving::Verdict verdict = leaving.of(path);
        if (verdict.filtered) {
            localFiltered.insert(path);
            guard(localGuarded, path);
            continue;
        }
        Kept item{path, held(*it), {}};
        // On the server a junk name is left out as a filtered one is; the local scan never
        // records one.
        if (const auto there = server.constFind(path); there != server.cend() && !verdict.junk)
            item.server = held(*there);
        kept.push_back(std::move(item));
    }
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        const QString &path = it.key();
        if (local.contains(path)) {
            // Seen above.
            if (localFiltered.contains(path))
                guard(serverGuarded, path);
            continue;
        }
        const Leaving::Verdict verdict = leaving.of(path);
        if (verdict.filtered)
            guard(serverGuarded, path);
        else if (!verdict.junk)
            kept.push_back(Kept{path, {}, held(*it)});
    }

    // In the order of a plan; paths with the same composed form by their own text, so that
    // the order is the same each time.
    std::vector<QStringView> paths;
    paths.reserve(kept.size());
    for (const Kept &item : kept)
        paths.push_back(item.path);
    std::vector<qsizetype> order = SyncOrder::ordered(paths);
    paths = {};
    // Put in that order where they are: each cycle of the permutation moved round once.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] < 0 || size_t(order[start]) == start)
            continue;
        Kept first = std::move(kept[start]);
        size_t at = start;
        for (;;) {
            const size_t from = size_t(order[at]);
            order[at] = -1;
            if (from == start) {
                kept[at] = std::move(first);
                break;
            }
            kept[at] = std::move(kept[from]);
            at = from;
        }
    }
    made.kept = std::move(kept);

    for (qsizetype i = 0; i < qsizetype(made.kept.size()); ++i) {
        const Kept &item = made.kept[size_t(i)];
        if (item.local.present && !item.server.present && !item.local.link &&
            !localGuarded.contains(item.path))
            made.localOnly.push_back(i);
        else if (item.server.present && !item.local.present && !item.server.link &&
                 !serverGuarded.contains(item.path))
            made.serverOnly.push_back(i);
    }

    // Sorted as views, so that a comparison reads only the two texts.
    struct Key {
        QStringView text;
        const QString *path;
    };
    std::vector<Key> serverKeys;
    serverKeys.reserve(size_t(server.size()));
    for (auto it = server.keyBegin(); it != server.keyEnd(); ++it)
        serverKeys.push_back({*it, &*it});
    std::sort(serverKeys.begin(), serverKeys.end(),
              [](const Key &a, const Key &b) { return a.text < b.text; });
    made.serverPaths.reserve(server.size());
    for (const Key &key : serverKeys)
        made.serverPaths.append(*key.path);
    made.local = std::move(local);
    made.server = std::move(server);
    made.filters = std::move(filters);
    return made;
}
