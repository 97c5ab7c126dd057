#include "files/NameFilter.h"
#include "files/RemoteText.h"
#include "sync/SyncOrder.h"
#include "sync/SyncPlan.h"

#include <algorithm>
#include <fnmatch.h>
#include <numeric>

// The two scanned trees made ready for planning, once per scan: filtered, paired path by path
// and put in the order of a plan, so that each plan is one pass with no lookups.

namespace {

using Held = SyncPlan::Sides::Held;
using Kept = SyncPlan::Sides::Kept;

// Whether the path's components are its "/"-separated pieces as they stand: none empty.
bool plain(const QString &path)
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

    // Whether the filters leave the path out.
    bool filtered(const QString &path)
    {
        if (m_filters.isEmpty())
            return false;
        if (!plain(path))
            return NameFilter::matches(path, m_filters);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && folder(path.left(slash)).filtered)
            return true;
        const QByteArray bytes = RemoteText::encode(path);
        const char *name = bytes.constData() + bytes.lastIndexOf('/') + 1;
        for (const QByteArray &pattern : m_names) {
            if (::fnmatch(pattern.constData(), name, 0) == 0)
                return true;
        }
        for (const QByteArray &pattern : m_anchored) {
            if (::fnmatch(pattern.constData(), bytes.constData(), 0) == 0)
                return true;
        }
        return false;
    }

    // Whether a component of the path is a junk name.
    bool junk(const QString &path)
    {
        if (!plain(path))
            return junkPath(path);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (SyncPlan::skipped(QStringView(path).mid(slash + 1)))
            return true;
        return slash > 0 && folder(path.left(slash)).junk;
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
    if (!plain(path)) {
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

SyncPlan::Sides SyncPlan::sides(SyncTree mac, SyncTree server, QStringList filters)
{
    Sides made;
    Leaving leaving(filters);
    // Filtered items and every folder above one, on each side.
    QSet<QString> macGuarded;
    QSet<QString> serverGuarded;
    // The local paths the filters leave out: the same path on the server is left out too.
    QSet<QString> macFiltered;

    std::vector<Kept> kept;
    kept.reserve(size_t(std::max(mac.size(), server.size())) + 16);
    for (auto it = mac.cbegin(); it != mac.cend(); ++it) {
        const QString &path = it.key();
        if (leaving.filtered(path)) {
            macFiltered.insert(path);
            guard(macGuarded, path);
            continue;
        }
        Kept item{path, held(*it), {}};
        // On the server a junk name is left out as a filtered one is.
        if (const auto there = server.constFind(path);
            there != server.cend() && !leaving.junk(path))
            item.server = held(*there);
        kept.push_back(std::move(item));
    }
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        const QString &path = it.key();
        const bool local = mac.contains(path);
        if (local ? macFiltered.contains(path) : leaving.filtered(path)) {
            guard(serverGuarded, path);
            continue;
        }
        if (!local && !leaving.junk(path))
            kept.push_back(Kept{path, {}, held(*it)});
    }

    // In the order of a plan; paths with the same composed form by their own text, so that
    // the order is the same each time.
    std::vector<SyncOrder::Key> keys;
    keys.reserve(kept.size());
    for (const Kept &item : kept)
        keys.emplace_back(item.path);
    std::vector<qsizetype> order(kept.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const SyncOrder::Key &x = keys[size_t(a)];
        const SyncOrder::Key &y = keys[size_t(b)];
        if (x < y)
            return true;
        if (y < x)
            return false;
        return kept[size_t(a)].path < kept[size_t(b)].path;
    });
    made.kept.reserve(kept.size());
    for (const qsizetype index : order)
        made.kept.push_back(std::move(kept[size_t(index)]));

    for (qsizetype i = 0; i < qsizetype(made.kept.size()); ++i) {
        const Kept &item = made.kept[size_t(i)];
        if (item.mac.present && !item.server.present && !item.mac.link &&
            !macGuarded.contains(item.path))
            made.macOnly.push_back(i);
        else if (item.server.present && !item.mac.present && !item.server.link &&
                 !serverGuarded.contains(item.path))
            made.serverOnly.push_back(i);
    }

    made.serverPaths = server.keys();
    std::sort(made.serverPaths.begin(), made.serverPaths.end());
    made.mac = std::move(mac);
    made.server = std::move(server);
    made.filters = std::move(filters);
    return made;
}
