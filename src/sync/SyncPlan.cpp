#include "sync/SyncPlan.h"

#include "files/NameFilter.h"
#include "sync/SyncOrder.h"

#include <algorithm>
#include <cmath>

namespace {

// A path's components, empty pieces dropped.
QStringList parts(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool junkPath(const QString &path)
{
    const QStringList names = parts(path);
    return std::any_of(names.cbegin(), names.cend(), SyncPlan::skipped);
}

// Seconds from a to b (positive when b is later).
double secondsBetween(const QDateTime &a, const QDateTime &b)
{
    return double(a.msecsTo(b)) / 1000.0;
}

struct Compared {
    QStringList files;
    QStringList folders;
    QStringList conflicts;
};

// Whether the two entries are of a kind that can't be compared: folder against not, link
// against not.
bool unlike(const SyncEntry &a, const SyncEntry &b)
{
    return a.folder != b.folder || a.link != b.link;
}

// One way, from the source tree (its paths in order) to the target tree.
Compared mirror(const SyncTree &source, const QStringList &order, const SyncTree &target)
{
    Compared result;
    for (const QString &path : order) {
        const SyncEntry &from = *source.constFind(path);
        const auto found = target.constFind(path);
        if (found == target.cend()) {
            if (from.folder)
                result.folders.append(path);
            else if (!from.link)
                result.files.append(path);
            continue;
        }
        const SyncEntry &to = *found;
        if (unlike(from, to)) {
            result.conflicts.append(path);
            continue;
        }
        if (from.folder || from.link)
            continue;
        const double tolerance = std::max(from.precision, to.precision);
        const double later = secondsBetween(from.modified, to.modified);
        if (later > tolerance) {
            // The target is newer: it is never overwritten.
            if (from.size != to.size)
                result.conflicts.append(path);
        } else if (from.size != to.size || -later > tolerance) {
            result.files.append(path);
        }
    }
    return result;
}

// The paths without those below a conflict, in their order.
QStringList freed(const QStringList &paths, const QSet<QString> &conflicts)
{
    if (conflicts.isEmpty())
        return paths;
    QStringList kept;
    kept.reserve(paths.size());
    for (const QString &path : paths) {
        if (!SyncPlan::within(path, conflicts, false))
            kept.append(path);
    }
    return kept;
}

SyncTree filtered(const SyncTree &tree, const QStringList &filters, bool withoutJunk)
{
    if (filters.isEmpty() && !withoutJunk)
        return tree;
    SyncTree kept;
    kept.reserve(tree.size());
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (withoutJunk && junkPath(it.key()))
            continue;
        if (NameFilter::matches(it.key(), filters))
            continue;
        kept.insert(it.key(), it.value());
    }
    return kept;
}

// The filtered items of a scanned tree and every folder above each.
QSet<QString> guarded(const SyncTree &tree, const QStringList &filters)
{
    QSet<QString> result;
    if (filters.isEmpty())
        return result;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (!NameFilter::matches(it.key(), filters))
            continue;
        const QStringList names = parts(it.key());
        QString prefix;
        for (const QString &name : names) {
            prefix = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            result.insert(prefix);
        }
    }
    return result;
}

// What deleting on the target side removes: its items that the source lacks, not links, not
// guarded, not below a conflict; topmost only.
QStringList deletions(const SyncTree &target, const QSet<QString> &guard, const SyncTree &source,
                      const QSet<QString> &conflicts)
{
    QStringList candidates;
    for (auto it = target.cbegin(); it != target.cend(); ++it) {
        if (!source.contains(it.key()) && !it.value().link && !guard.contains(it.key()))
            candidates.append(it.key());
    }
    return SyncPlan::topmost(freed(candidates, conflicts));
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
    for (const QString &path : std::as_const(found))
        within.insert(path, tree.value(path));
    return SyncPlan::removals(top, within);
}

} // namespace

bool SyncPlan::isEmpty() const
{
    return upload.isEmpty() && download.isEmpty() && serverFolders.isEmpty() &&
           macFolders.isEmpty() && deleteOnServer.isEmpty() && deleteOnMac.isEmpty() &&
           conflicts.isEmpty();
}

SyncPlan::Sides SyncPlan::sides(SyncTree mac, SyncTree server, QStringList filters)
{
    Sides made;
    made.macKept = filtered(mac, filters, false);
    made.serverKept = filtered(server, filters, true);
    made.macOrder = SyncOrder::sorted(made.macKept.keys());
    made.serverOrder = SyncOrder::sorted(made.serverKept.keys());
    QStringList all = made.macKept.keys();
    for (auto it = made.serverKept.cbegin(); it != made.serverKept.cend(); ++it) {
        if (!made.macKept.contains(it.key()))
            all.append(it.key());
    }
    made.bothOrder = SyncOrder::sorted(std::move(all));
    made.macGuarded = guarded(mac, filters);
    made.serverGuarded = guarded(server, filters);
    made.serverPaths = server.keys();
    std::sort(made.serverPaths.begin(), made.serverPaths.end());
    made.mac = std::move(mac);
    made.server = std::move(server);
    made.filters = std::move(filters);
    return made;
}

SyncPlan SyncPlan::make(const SyncTree &mac, const SyncTree &server, SyncDirection direction,
                        bool deleting, const QStringList &filters)
{
    return make(sides(mac, server, filters), direction, deleting);
}

SyncPlan SyncPlan::make(const Sides &sides, SyncDirection direction, bool deleting)
{
    const SyncTree &local = sides.macKept;
    const SyncTree &remote = sides.serverKept;
    SyncPlan plan;

    switch (direction) {
    case SyncDirection::ToServer: {
        Compared compared = mirror(local, sides.macOrder, remote);
        plan.upload = std::move(compared.files);
        plan.serverFolders = std::move(compared.folders);
        plan.conflicts = std::move(compared.conflicts);
        break;
    }
    case SyncDirection::ToMac: {
        Compared compared = mirror(remote, sides.serverOrder, local);
        plan.download = std::move(compared.files);
        plan.macFolders = std::move(compared.folders);
        plan.conflicts = std::move(compared.conflicts);
        break;
    }
    case SyncDirection::Both:
        for (const QString &path : sides.bothOrder) {
            const auto here = local.constFind(path);
            const auto there = remote.constFind(path);
            if (there == remote.cend()) {
                if (here->folder)
                    plan.serverFolders.append(path);
                else if (!here->link)
                    plan.upload.append(path);
            } else if (here == local.cend()) {
                if (there->folder)
                    plan.macFolders.append(path);
                else if (!there->link)
                    plan.download.append(path);
            } else if (unlike(*here, *there)) {
                plan.conflicts.append(path);
            } else if (!here->folder && !here->link) {
                const double tolerance = std::max(here->precision, there->precision);
                const double later = secondsBetween(here->modified, there->modified);
                if (-later > tolerance)
                    plan.upload.append(path);
                else if (later > tolerance)
                    plan.download.append(path);
                else if (here->size != there->size)
                    plan.conflicts.append(path);
            }
        }
        break;
    }

    const QSet<QString> conflicts(plan.conflicts.cbegin(), plan.conflicts.cend());
    plan.upload = freed(plan.upload, conflicts);
    plan.download = freed(plan.download, conflicts);
    plan.serverFolders = freed(plan.serverFolders, conflicts);
    plan.macFolders = freed(plan.macFolders, conflicts);

    if (deleting && direction == SyncDirection::ToServer) {
        plan.deleteOnServer = deletions(remote, sides.serverGuarded, local, conflicts);
        plan.serverRemovals = removalsIn(plan.deleteOnServer, sides.serverPaths, sides.server);
    } else if (deleting && direction == SyncDirection::ToMac) {
        plan.deleteOnMac = deletions(local, sides.macGuarded, remote, conflicts);
    }

    for (const QString &path : std::as_const(plan.download))
        plan.sizes.insert(path, remote.value(path).size);
    for (const QString &path : std::as_const(plan.upload)) {
        if (const auto found = remote.constFind(path); found != remote.cend())
            plan.replacing.insert(path, *found);
    }
    return plan;
}

bool SyncPlan::skipped(const QString &name)
{
    static const QStringList system{QStringLiteral(".DS_Store"), QStringLiteral(".Trashes"),
                                    QStringLiteral(".Spotlight-V100"), QStringLiteral(".fseventsd"),
                                    QStringLiteral(".TemporaryItems")};
    if (system.contains(name))
        return true;
    if (name.startsWith(QLatin1String("._")))
        return true;
    if (name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".quillmere-")))
        return true;
    return name == QStringLiteral("Icon\r");
}

QStringList SyncPlan::topmost(const QStringList &paths)
{
    const QStringList sortedPaths = SyncOrder::sorted(paths);
    QStringList kept;
    QSet<QString> keptSet;
    for (const QString &path : sortedPaths) {
        if (within(path, keptSet, false))
            continue;
        kept.append(path);
        keptSet.insert(path);
    }
    return kept;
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
