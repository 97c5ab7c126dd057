#include "sync/SyncPlan.h"

#include "sync/SyncOrder.h"

#include <algorithm>
#include <string_view>

namespace {

using Held = SyncPlan::Sides::Held;
using Kept = SyncPlan::Sides::Kept;
// Paths of a plan as indexes into the prepared sides, in their order.
using Indexes = std::vector<qsizetype>;

// A path's components, empty pieces dropped.
QStringList parts(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Whether the path's components are its "/"-separated pieces as they stand: none empty.
bool plain(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    return !path.contains(QLatin1String("//"));
}

// Whether the two sides hold items of a kind that can't be compared: folder against not, link
// against not.
bool unlike(const Held &a, const Held &b)
{
    return a.folder != b.folder || a.link != b.link;
}

// Seconds from a to b (positive when b is later); an undated side counts as the same time.
double secondsBetween(const Held &a, const Held &b)
{
    return a.dated && b.dated ? double(b.modified - a.modified) / 1000.0 : 0.0;
}

struct Compared {
    Indexes files;
    Indexes folders;
    QStringList conflicts;
};

// One way, from the source side to the target side, for a path the source holds.
void mirror(const Kept &item, const Held &from, const Held &to, qsizetype index, Compared &result)
{
    if (!to.present) {
        if (from.folder)
            result.folders.push_back(index);
        else if (!from.link)
            result.files.push_back(index);
        return;
    }
    if (unlike(from, to)) {
        result.conflicts.append(item.path);
        return;
    }
    if (from.folder || from.link)
        return;
    const double tolerance = std::max(from.precision, to.precision);
    const double later = secondsBetween(from, to);
    if (later > tolerance) {
        // The target is newer: it is never overwritten.
        if (from.size != to.size)
            result.conflicts.append(item.path);
    } else if (from.size != to.size || -later > tolerance) {
        result.files.push_back(index);
    }
}

// Both ways, for a path either side holds.
void compareBoth(const Kept &item, qsizetype index, Compared &toServer, Compared &toLocal,
                 QStringList &conflicts)
{
    const Held &here = item.local;
    const Held &there = item.server;
    if (!there.present) {
        if (here.folder)
            toServer.folders.push_back(index);
        else if (!here.link)
            toServer.files.push_back(index);
    } else if (!here.present) {
        if (there.folder)
            toLocal.folders.push_back(index);
        else if (!there.link)
            toLocal.files.push_back(index);
    } else if (unlike(here, there)) {
        conflicts.append(item.path);
    } else if (!here.folder && !here.link) {
        const double tolerance = std::max(here.precision, there.precision);
        const double later = secondsBetween(here, there);
        if (-later > tolerance)
            toServer.files.push_back(index);
        else if (later > tolerance)
            toLocal.files.push_back(index);
        else if (here.size != there.size)
            conflicts.append(item.path);
    }
}

// The paths without those below a conflict, in their order.
Indexes freed(Indexes indexes, const std::vector<Kept> &kept, const QSet<QString> &conflicts)
{
    if (conflicts.isEmpty())
        return indexes;
    std::erase_if(indexes, [&](qsizetype index) {
        return SyncPlan::within(kept[size_t(index)].path, conflicts, false);
    });
    return indexes;
}

QStringList paths(const Indexes &indexes, const std::vector<Kept> &kept)
{
    QStringList result;
    result.reserve(qsizetype(indexes.size()));
    for (const qsizetype index : indexes)
        result.append(kept[size_t(index)].path);
    return result;
}

// topmost() of paths already in order.
QStringList topmostOrdered(const QStringList &ordered)
{
    QStringList kept;
    QSet<QString> keptSet;
    for (const QString &path : ordered) {
        if (SyncPlan::within(path, keptSet, false))
            continue;
        kept.append(path);
        keptSet.insert(path);
    }
    return kept;
}

// removals() over the scanned server tree, each top path's contents found as one range of
// its paths in UTF-16 order.
QList<SyncPlan::Removal> removalsIn(const QStringList &top, const QStringList &paths,
                                    const SyncTree &tree)
{
    QSet<QString> found;
    for (const QString &path : top) {
        auto at = std::lower_bound(paths.cbegin(), paths.cend(), path);
        if (at != paths.cend() && *at == path)
            found.insert(path);
        const QString inside = path + QLatin1Char('/');
        for (at = std::lower_bound(paths.cbegin(), paths.cend(), inside);
             at != paths.cend() && at->startsWith(inside); ++at)
            found.insert(*at);
    }
    SyncTree within;
    within.reserve(found.size());
    for (const QString &path : std::as_const(found))
        within.insert(path, tree.value(path));
    return SyncPlan::removals(top, within);
}

} // namespace

bool SyncPlan::isEmpty() const
{
    return upload.isEmpty() && download.isEmpty() && serverFolders.isEmpty() &&
           localFolders.isEmpty() && deleteOnServer.isEmpty() && deleteLocally.isEmpty() &&
           conflicts.isEmpty();
}

SyncPlan SyncPlan::make(const SyncTree &local, const SyncTree &server, SyncDirection direction,
                        bool deleting, const QStringList &filters)
{
    return make(sides(local, server, filters), direction, deleting);
}

SyncPlan SyncPlan::make(const Sides &sides, SyncDirection direction, bool deleting)
{
    const std::vector<Kept> &kept = sides.kept;
    Compared toServer;
    Compared toLocal;
    QStringList conflicts;
    const qsizetype count = qsizetype(kept.size());
    switch (direction) {
    case SyncDirection::ToServer:
        for (qsizetype i = 0; i < count; ++i) {
            const Kept &item = kept[size_t(i)];
            if (item.local.present)
                mirror(item, item.local, item.server, i, toServer);
        }
        conflicts = std::move(toServer.conflicts);
        break;
    case SyncDirection::ToLocal:
        for (qsizetype i = 0; i < count; ++i) {
            const Kept &item = kept[size_t(i)];
            if (item.server.present)
                mirror(item, item.server, item.local, i, toLocal);
        }
        conflicts = std::move(toLocal.conflicts);
        break;
    case SyncDirection::Both:
        for (qsizetype i = 0; i < count; ++i)
            compareBoth(kept[size_t(i)], i, toServer, toLocal, conflicts);
        break;
    }

    SyncPlan plan;
    const QSet<QString> conflicting(conflicts.cbegin(), conflicts.cend());
    const Indexes upload = freed(std::move(toServer.files), kept, conflicting);
    const Indexes download = freed(std::move(toLocal.files), kept, conflicting);
    plan.upload = paths(upload, kept);
    plan.download = paths(download, kept);
    plan.serverFolders = paths(freed(std::move(toServer.folders), kept, conflicting), kept);
    plan.localFolders = paths(freed(std::move(toLocal.folders), kept, conflicting), kept);
    plan.conflicts = std::move(conflicts);

    // Nothing below a conflict is deleted; deleting a folder deletes what it holds.
    if (deleting && direction == SyncDirection::ToServer) {
        plan.deleteOnServer =
            topmostOrdered(paths(freed(sides.serverOnly, kept, conflicting), kept));
        plan.serverRemovals = removalsIn(plan.deleteOnServer, sides.serverPaths, sides.server);
    } else if (deleting && direction == SyncDirection::ToLocal) {
        plan.deleteLocally = topmostOrdered(paths(freed(sides.localOnly, kept, conflicting), kept));
    }

    plan.sizes.reserve(qsizetype(download.size()));
    for (const qsizetype index : download) {
        const Kept &item = kept[size_t(index)];
        plan.sizes.insert(item.path, item.server.size);
    }
    for (const qsizetype index : upload) {
        // The kept server entry is the scanned one.
        const Kept &item = kept[size_t(index)];
        if (item.server.present)
            plan.replacing.insert(item.path, sides.server.value(item.path));
    }
    return plan;
}

bool SyncPlan::skipped(QStringView name)
{
    static constexpr std::u16string_view system[] = {u".DS_Store", u".Trashes", u".Spotlight-V100",
                                                     u".fseventsd", u".TemporaryItems"};
    for (const std::u16string_view junk : system) {
        if (name == QStringView(junk))
            return true;
    }
    if (name.startsWith(u"._"))
        return true;
    if (name.startsWith(u'.') && name.contains(u".quillmere-"))
        return true;
    return name == u"Icon\r";
}

QStringList SyncPlan::topmost(const QStringList &paths)
{
    return topmostOrdered(SyncOrder::sorted(paths));
}

QList<SyncPlan::Removal> SyncPlan::removals(const QStringList &top, const SyncTree &tree)
{
    const QSet<QString> tops(top.cbegin(), top.cend());
    struct Found {
        Removal removal;
        qsizetype depth;
    };
    std::vector<Found> found;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (within(it.key(), tops, true))
            found.push_back({{it.key(), it.value().folder}, parts(it.key()).size()});
    }
    // The order among items of the same kind and depth is by path, so that a plan is the
    // same each time.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.removal.folder != b.removal.folder)
            return !a.removal.folder;
        if (a.depth != b.depth)
            return a.depth > b.depth;
        return a.removal.path < b.removal.path;
    });
    QList<Removal> result;
    result.reserve(qsizetype(found.size()));
    for (Found &item : found)
        result.append(std::move(item.removal));
    return result;
}

bool SyncPlan::within(const QString &path, const QSet<QString> &set, bool itself)
{
    if (set.isEmpty())
        return false;
    if (plain(path)) {
        // Each ancestor is the path up to one of its "/".
        for (qsizetype at = path.indexOf(QLatin1Char('/')); at >= 0;
             at = path.indexOf(QLatin1Char('/'), at + 1)) {
            if (set.contains(path.left(at)))
                return true;
        }
        return itself && set.contains(path);
    }
    const QStringList names = parts(path);
    const qsizetype count = itself ? names.size() : names.size() - 1;
    QString prefix;
    for (qsizetype i = 0; i < count; ++i) {
        prefix = i == 0 ? names.at(0) : prefix + QLatin1Char('/') + names.at(i);
        if (set.contains(prefix))
            return true;
    }
    return false;
}
