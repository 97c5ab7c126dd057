#include "platform/Paths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "sync/SyncBatches.h"
#include "sync/SyncRefusals.h"
#include "sync/SyncRun.h"
#include "sync/SyncUploadBatch.h"
#include "transfers/TemporaryRemovals.h"
#include "transfers/TransferQueue.h"

#include <QCoroTask>
#include <algorithm>

namespace {

// A listed row shows its date to the minute, an old one to the day.
bool sameFile(const RemoteFile &row, const QueuedTransfer::Stamp &stamp)
{
    const qint64 precision = row.dayOnly ? 86400 : 60;
    return row.isRegularFile() && row.size == stamp.size &&
           qAbs(row.modified.secsTo(stamp.modified)) < precision;
}

} // namespace

QCoro::Task<void> SyncRun::queueUploads(SyncPlan plan, QString local, QString server,
                                        std::vector<QCoro::Task<bool>> *tasks,
                                        SyncRefusals *refusals)
{
    if (plan.upload.isEmpty())
        co_return;
    // Without the posix-rename extension, an old file moves aside before the new one moves in.
    bool posixRename = true;
    if (!plan.replacing.isEmpty()) {
        try {
            posixRename = co_await m_guard(m_session.hasPosixRename());
        } catch (const Failure &) {
            // The way aside is safe on every server.
            posixRename = false;
        }
    }
    TransferQueue &queue = m_queue;
    for (const QStringList &paths : SyncBatches::batches(plan.upload, BatchSize)) {
        auto batch = std::make_shared<UploadBatch>();
        QList<SFTPBatch> files;
        QStringList going;
        for (const QString &path : paths) {
            Upload file;
            file.local = Paths::joined(local, path);
            file.target = Paths::joined(server, path);
            file.temp = SFTP::tempName(file.target);
            Replacement &replacement = file.replacement;
            replacement.local = file.local;
            replacement.options.keepDates = true;
            replacement.temp = file.temp;
            replacement.target = file.target;
            const auto replaced = plan.replacing.constFind(path);
            if (replaced != plan.replacing.constEnd()) {
                replacement.owner = replaced->owner;
                replacement.group = replaced->group;
                replacement.mode = replaced->mode;
                if (!posixRename)
                    replacement.aside = SFTP::tempName(file.target);
            } else {
                replacement.fresh = true;
            }
            // The longest lines a run of the file may send: those that append.
            Replacement appending = replacement;
            appending.options.append = true;
            if (const std::optional<QString> refused = appending.commands().refusal()) {
                refuse(refusals, *refused);
                continue;
            }
            files.append(replacement.commands());
            file.source = QueuedTransfer::Stamp::of(file.local);
            batch->files.append(std::move(file));
            going.append(path);
        }
        if (batch->files.isEmpty())
            continue;
        batch->first.progress().appendUnits(files);
        tasks->push_back(queue.enqueue(std::make_unique<SyncUploadBatch>(
            *this, batch, SyncBatches::batchName(going), server)));
    }
}

QCoro::Task<SFTPBatch> SyncRun::resumedUploads(std::shared_ptr<UploadBatch> batch)
{
    QStringList asked;
    for (const Upload &file : std::as_const(batch->files)) {
        asked.append(file.temp);
        if (file.replacement.fresh)
            asked.append(file.target);
    }
    const QHash<QString, RemoteFile> there = co_await m_guard(entries(asked));
    QList<SFTPBatch> files;
    for (Upload &file : batch->files) {
        if (file.replacement.fresh && there.contains(file.target)) {
            resumedFresh(file, there, &files);
            continue;
        }
        const std::optional<QueuedTransfer::Stamp> now = QueuedTransfer::Stamp::of(file.local);
        // What reached the temporary is the start of the local file only while that is the
        // file it was sent from.
        if (file.source && file.source != now) {
            file.source = now;
            files.append(file.replacement.commands());
            continue;
        }
        const auto temp = there.constFind(file.temp);
        const std::optional<qint64> have = temp != there.constEnd() && temp->isRegularFile()
                                               ? std::optional<qint64>(temp->size)
                                               : std::nullopt;
        files.append(file.replacement.resumed(have, now ? now->size : -1));
    }
    SFTPBatch lines;
    co_return lines.progress().appendUnits(files);
}

void SyncRun::resumedFresh(Upload &file, const QHash<QString, RemoteFile> &there,
                           QList<SFTPBatch> *files)
{
    // A new file's rename never goes over anything: what is at its name now is either what
    // an earlier run moved in, or an item that appeared meanwhile, which stays.
    const std::optional<QueuedTransfer::Stamp> now = QueuedTransfer::Stamp::of(file.local);
    if (!now || !sameFile(there.value(file.target), *now))
        Q_EMIT problem(tr("“%1” appeared on the server during the sync and was kept as it is.")
                           .arg(RemoteText::shown(RemoteOperations::lastComponent(file.target))));
    if (there.contains(file.temp))
        files->append(SFTPBatch().rm(file.replacement.temp, SFTPBatch::OnFailure::GoOn));
}

QCoro::Task<void> SyncRun::uploadsArrived(std::shared_ptr<UploadBatch> batch)
{
    // A new file's temporary that is still there did not move in: an item took its name.
    QStringList asked;
    for (const Upload &file : std::as_const(batch->files)) {
        if (file.replacement.fresh)
            asked << file.temp << file.target;
    }
    if (asked.isEmpty())
        co_return;
    const QHash<QString, RemoteFile> there = co_await m_guard(entries(asked));
    QList<UploadTemporary> removals;
    for (const Upload &file : std::as_const(batch->files)) {
        if (!file.replacement.fresh || !there.contains(file.temp))
            continue;
        const QString name = RemoteText::shown(RemoteOperations::lastComponent(file.target));
        Q_EMIT problem(
            there.contains(file.target)
                ? tr("“%1” appeared on the server during the sync and was kept as it is.").arg(name)
                : tr("“%1” couldn't be put in place on the server.").arg(name));
        removals.append({file.temp, file.local});
    }
    TemporaryRemovals::remove(m_session, removals);
}

void SyncRun::clearUploads(const UploadBatch &batch)
{
    QList<UploadTemporary> temporaries;
    for (const Upload &file : batch.files)
        temporaries.append({file.temp, file.local});
    TemporaryRemovals::remove(m_session, temporaries);
}
