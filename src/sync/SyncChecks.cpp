#include "sync/SyncChecks.h"

#include "files/LocalName.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"

namespace {

// How a path of the plan is used.
struct Use {
    // It names local items after the server's names.
    bool named = false;
    // It goes into an sftp batch line.
    bool sftp = true;
};

// Why the path can't be used; none when it can.
std::optional<QString> refusal(const QString &path, Use use)
{
    if (!SyncPlan::isInside(path))
        return SyncChecks::tr("Quillmere left out “%1”: that path leads outside the folder.")
            .arg(RemoteText::shown(path));
    if (use.named) {
        if (const std::optional<QString> refused = LocalName::refusedPart(path))
            return LocalName::refusal(*refused);
    }
    // sftp can't be told such a path: a batch line ends at the line break.
    if (use.sftp && !SFTPBatch::carries(QLatin1Char('/') + path))
        return SyncChecks::tr("Quillmere can't sync names with a line break.");
    return std::nullopt;
}

QStringList keptPaths(const QStringList &paths, Use use, QStringList *messages)
{
    QStringList result;
    for (const QString &path : paths) {
        if (const std::optional<QString> refused = refusal(path, use))
            messages->append(*refused);
        else
            result.append(path);
    }
    return result;
}

} // namespace

SyncPlan SyncChecks::kept(const SyncPlan &plan, QStringList *messages)
{
    // Local folders are made and local items trashed without sftp.
    const Use server;
    const Use download{true, true};
    const Use localFolder{true, false};
    const Use local{false, false};
    SyncPlan result = plan;
    result.upload = keptPaths(plan.upload, server, messages);
    result.download = keptPaths(plan.download, download, messages);
    result.serverFolders = keptPaths(plan.serverFolders, server, messages);
    result.localFolders = keptPaths(plan.localFolders, localFolder, messages);
    result.deleteOnServer = keptPaths(plan.deleteOnServer, server, messages);
    result.serverRemovals.clear();
    for (const SyncPlan::Removal &removal : plan.serverRemovals) {
        if (const std::optional<QString> refused = refusal(removal.path, server))
            messages->append(*refused);
        else
            result.serverRemovals.append(removal);
    }
    result.deleteLocally = keptPaths(plan.deleteLocally, local, messages);
    return result;
}
