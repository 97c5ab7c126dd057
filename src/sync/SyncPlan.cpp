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

// One way, from the source tree to the target tree.
Compared mirror(const SyncTree &source, const SyncTree &target)
{
    Compared result;
    const QStringList paths = SyncOrder::sorted(source.keys());
    for (const QString &path : paths) {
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

// What deleting on the target side removes: its items that the source lacks, not links, not
// filtered or holding something filtered, not below a conflict; topmost only.
QStringList deletions(const SyncTree &target, const SyncTree &unfilteredTarget,
                      const SyncTree &source, const QStringList &filters,
                      const QSet<QString> &conflicts)
{
    QSet<QString> guarded;
    if (!filters.isEmpty()) {
        for (auto it = unfilteredTarget.cbegin(); it != unfilteredTarget.cend(); ++it) {
            if (!NameFilter::matches(it.key(), filters))
                continue;
            const QStringList names = parts(it.key());
            QString prefix;
            for (const QString &name : names) {
                prefix = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
                guarded.insert(prefix);
            }
        }
    }
    QStringList candidates;
    for (auto it = target.cbegin(); it != target.cend(); ++it) {
        if (!source.contains(it.key()) && !it.value().link && !guarded.contains(it.key()))
            candidates.append(it.key());
    }
    return SyncPlan::topmost(freed(candidates, conflicts));
}

} // namespace

bool SyncPlan::isEmpty() const
{
    return upload.isEmpty() && download.isEmpty() && serverFolders.isEmpty() &&
           macFolders.isEmpty() && deleteOnServer.isEmpty() && deleteOnMac.isEmpty() &&
           conflicts.isEmpty();
}

SyncPlan SyncPlan::make(const SyncTree &mac, const SyncTree &server, SyncDirection direction,
                        bool deleting, const QStringList &filters)
{
    const SyncTree local = filtered(mac, filters, false);
    const SyncTree remote = filtered(server, filters, true);
    SyncPlan plan;

    switch (direction) {
    case SyncDirection::ToServer: {
        Compared compared = mirror(local, remote);
        plan.upload = std::move(compared.files);
        plan.serverFolders = std::move(compared.folders);
        plan.conflicts = std::move(compared.conflicts);
        break;
    }
    case SyncDirection::ToMac: {
        Compared compared = mirror(remote, local);
        plan.download = std::move(compared.files);
        plan.macFolders = std::move(compared.folders);
        plan.conflicts = std::move(compared.conflicts);
        break;
    }
    case SyncDirection::Both: {
        QStringList all = local.keys();
        for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
            if (!local.contains(it.key()))
                all.append(it.key());
        }
        all = SyncOrder::sorted(std::move(all));
        for (const QString &path : std::as_const(all)) {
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
    }

    const QSet<QString> conflicts(plan.conflicts.cbegin(), plan.conflicts.cend());
    plan.upload = freed(plan.upload, conflicts);
    plan.download = freed(plan.download, conflicts);
    plan.serverFolders = freed(plan.serverFolders, conflicts);
    plan.macFolders = freed(plan.macFolders, conflicts);

    if (deleting && direction == SyncDirection::ToServer) {
        plan.deleteOnServer = deletions(remote, server, local, filters, conflicts);
        plan.serverRemovals = removals(plan.deleteOnServer, server);
    } else if (deleting && direction == SyncDirection::ToMac) {
        plan.deleteOnMac = deletions(local, mac, remote, filters, conflicts);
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
