#include "sync/SyncChecks.h"

#include "files/LocalName.h"
#include "remote/RemoteText.h"

namespace {

// Why the path can't be used; none when it can. named: it names local items after the
// server's names.
std::optional<QString> refusal(const QString &path, bool named)
{
    if (!SyncPlan::isInside(path))
        return SyncChecks::tr("Quillmere left out “%1”: that path leads outside the folder.")
            .arg(RemoteText::shown(path));
    if (named) {
        if (const std::optional<QString> refused = LocalName::refusedPart(path))
            return LocalName::refusal(*refused);
    }
    return std::nullopt;
}

QStringList keptPaths(const QStringList &paths, bool named, QStringList *messages)
{
    QStringList result;
    for (const QString &path : paths) {
        if (const std::optional<QString> refused = refusal(path, named))
            messages->append(*refused);
        else
            result.append(path);
    }
    return result;
}

} // namespace

SyncPlan SyncChecks::kept(const SyncPlan &plan, QStringList *messages)
{
    SyncPlan result = plan;
    result.upload = keptPaths(plan.upload, false, messages);
    result.download = keptPaths(plan.download, true, messages);
    result.serverFolders = keptPaths(plan.serverFolders, false, messages);
    result.localFolders = keptPaths(plan.localFolders, true, messages);
    result.deleteOnServer = keptPaths(plan.deleteOnServer, false, messages);
    result.serverRemovals.clear();
    for (const SyncPlan::Removal &removal : plan.serverRemovals) {
        if (const std::optional<QString> refused = refusal(removal.path, false))
            messages->append(*refused);
        else
            result.serverRemovals.append(removal);
    }
    result.deleteLocally = keptPaths(plan.deleteLocally, false, messages);
    return result;
}
