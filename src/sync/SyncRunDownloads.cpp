#include "platform/Paths.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "sync/SyncBatches.h"
#include "sync/SyncDownloadBatch.h"
#include "sync/SyncRun.h"
#include "transfers/Downloads.h"
#include "transfers/TransferQueue.h"

#include <QCoroFuture>
#include <QCoroTask>

namespace {

// The lines that fetch the file into its part, with its times; appended to what arrived
// there when append.
SFTPBatch get(const SyncRun::Download &file, bool append)
{
    SFTPBatch::Options options;
    options.append = append;
    options.keepDates = true;
    SFTPBatch lines;
    return lines.get(file.remote, file.part, options);
}

// A batch's whole fetch: every file from the start.
SFTPBatch whole(const QList<SyncRun::Download> &files)
{
    QList<SFTPBatch> gets;
    gets.reserve(files.size());
    for (const SyncRun::Download &file : files)
        gets.append(get(file, false));
    SFTPBatch lines;
    return lines.progress().appendUnits(gets);
}

} // namespace

SFTPBatch SyncRun::wholeDownloads(const QList<Download> &files)
{
    return whole(files);
}

bool SyncRun::queueDownloads(const SyncPlan &plan, const QString &local, const QString &server,
                             std::vector<QCoro::Task<bool>> *tasks, SyncRefusals *refusals)
{
    if (plan.download.isEmpty())
        return true;
    auto staging = std::make_shared<Staging>();
    staging->folder = Paths::joined(local, Downloads::stagingName());
    if (const std::optional<QString> refused = LocalPaths::makePrivateFolder(staging->folder)) {
        Q_EMIT problem(tr("Can't make the folder “%1”: %2")
                           .arg(RemoteOperations::lastComponent(staging->folder), *refused));
        return false;
    }
    Downloads::staging().insert(staging->folder);

    TransferQueue &queue = m_queue;
    // A file's part is named by its place in the plan, whether it goes or not.
    qsizetype number = 0;
    for (const QStringList &paths : SyncBatches::batches(plan.download, BatchSize)) {
        auto batch = std::make_shared<DownloadBatch>();
        batch->staging = staging;
        QStringList going;
        for (const QString &path : paths) {
            Download file;
            file.part = Paths::joined(staging->folder, QString::number(number++));
            file.target = Paths::joined(local, path);
            file.remote = Paths::joined(server, path);
            file.size = plan.sizes.value(path, -1);
            // The longest line a run of the file may send: the one that appends.
            if (const std::optional<QString> refused = get(file, true).refusal()) {
                refuse(refusals, *refused);
                continue;
            }
            batch->files.append(std::move(file));
            going.append(path);
        }
        if (batch->files.isEmpty())
            continue;
        // Claimed before the entry exists: a queue whose browser closed clears it at once.
        ++staging->claims;
        tasks->push_back(queue.enqueue(std::make_unique<SyncDownloadBatch>(
            *this, batch, SyncBatches::batchName(going), local)));
    }
    if (staging->claims == 0)
        release(*staging);
    return true;
}

QCoro::Task<SFTPBatch> SyncRun::firstDownloads(std::shared_ptr<DownloadBatch> batch)
{
    QStringList remotes;
    for (const Download &file : std::as_const(batch->files))
        remotes.append(file.remote);
    batch->before = co_await m_guard(entries(remotes));
    co_return whole(batch->files);
}

QCoro::Task<SFTPBatch> SyncRun::resumedDownloads(std::shared_ptr<DownloadBatch> batch)
{
    QStringList remotes;
    for (const Download &file : std::as_const(batch->files))
        remotes.append(file.remote);
    const QHash<QString, RemoteFile> now = co_await m_guard(entries(remotes));
    QList<SFTPBatch> gets;
    for (const Download &file : std::as_const(batch->files)) {
        const std::optional<QueuedTransfer::Stamp> part = QueuedTransfer::Stamp::of(file.part);
        const auto before = batch->before.constFind(file.remote);
        const auto current = now.constFind(file.remote);
        // The part belongs to the server's file only when both listings show that file with
        // the same size and date.
        const bool proven = before != batch->before.constEnd() && current != now.constEnd() &&
                            current->isRegularFile() && before->size == current->size &&
                            before->modified == current->modified &&
                            before->dayOnly == current->dayOnly;
        if (proven && part && part->size > 0 && part->size <= current->size) {
            if (part->size < current->size)
                gets.append(get(file, true));
            continue;
        }
        if (current != now.constEnd())
            batch->before.insert(file.remote, *current);
        LocalPaths::removeAll(file.part);
        gets.append(get(file, false));
    }
    SFTPBatch lines;
    co_return lines.progress().appendUnits(gets);
}

QCoro::Task<void> SyncRun::downloadsArrived(std::shared_ptr<DownloadBatch> batch)
{
    std::optional<QString> failure;
    for (const Download &file : std::as_const(batch->files)) {
        if (!LocalPaths::exists(file.part))
            continue;
        const QString name = RemoteText::shown(RemoteOperations::lastComponent(file.target));
        // The old file goes to the trash first: the new one never replaces anything.
        if (LocalPaths::exists(file.target)) {
            const std::optional<QString> refused = co_await m_guard.awaited<std::optional<QString>>(
                LocalPaths::movingToTrash(file.target));
            if (refused) {
                failure = tr("“%1” can't be moved to the trash: %2").arg(name, *refused);
                continue;
            }
        }
        if (const int error = LocalPaths::moveToFree(file.part, file.target))
            failure = tr("Can't move “%1” into place: %2").arg(name, LocalPaths::message(error));
    }
    if (failure)
        m_queue.failMoving(batch->id, *failure);
    else
        release(*batch->staging);
    co_return;
}

void SyncRun::clearDownloads(const DownloadBatch &batch)
{
    for (const Download &file : batch.files)
        LocalPaths::removeAll(file.part);
    release(*batch.staging);
}

void SyncRun::release(Staging &staging)
{
    if (--staging.claims <= 0)
        Downloads::unstage(staging.folder);
}
