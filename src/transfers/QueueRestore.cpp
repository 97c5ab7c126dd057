#include "transfers/QueueRestore.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Setting.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/Downloads.h"
#include "transfers/ExistingFile.h"
#include "transfers/JobQueue.h"
#include "transfers/SavedTransfers.h"
#include "transfers/ShownServer.h"
#include "transfers/UploadSteps.h"
#include "transfers/Uploads.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QHash>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

QueueRestore::QueueRestore(JobQueue &queue, ShownServer &shown, QObject *parent)
    : QObject(parent), m_queue(queue), m_shown(shown)
{
}

QCoro::Task<void> QueueRestore::restore()
{
    QM_ASSERT_MAIN_THREAD();
    SavedTransfers *keeper = SavedTransfers::instance();
    if (!keeper)
        co_return;
    const QUuid host = m_queue.session().host().id;
    const QList<QueuedTransfer> records = keeper->take(host);
    if (records.isEmpty())
        co_return;
    qCInfo(lcFiles, "Restoring %lld saved transfers", qlonglong(records.size()));
    std::optional<QString> refused;
    try {
        for (const QueuedTransfer &taken : records) {
            if (closed())
                co_return;
            if (const std::optional<QString> refusal = taken.refusal()) {
                // Kept aside, not lost: stored again, and told again at the next connection.
                qCWarning(lcFiles) << "A saved transfer's path holds a control character";
                refused = refusal;
                keeper->putBack(host, taken, taken);
                continue;
            }
            if (taken.temp && !taken.ownTemp())
                qCInfo(lcFiles) << "A saved transfer's temporary name is not ours: left alone";
            if (!taken.upload) {
                co_await m_guard(download(taken));
            } else if (const std::optional<QueuedTransfer> later =
                           co_await m_guard(upload(taken))) {
                keeper->putBack(host, taken, *later);
                continue;
            }
            // Closed before its entry was added: the record stays stored, as the rest do.
            if (closed())
                co_return;
            // Kept by its entry from now on (or dropped with its source).
            keeper->restored(host, taken);
        }
        keeper->restored(host);
        if (refused)
            co_await m_guard(tell(*refused));
    } catch (const AwaitGuard::Gone &) {
        // The browser went: what was not put back stays in the store.
        co_return;
    }
}

QCoro::Task<void> QueueRestore::tell(QString refusal)
{
    // After the first folder's listing, which sets the problem line as it ends: the browser
    // opens it right after it starts the restore.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await m_guard.awaited<void>(qCoro(turn).waitForTimeout());
    while (m_shown.isLoading())
        co_await m_guard.awaited<void>(qCoro(&m_shown, &ShownServer::loadingChanged));
    if (!closed())
        Q_EMIT problem(refusal);
}

QCoro::Task<void> QueueRestore::download(QueuedTransfer record)
{
    // Another folder would be deleted or written into: the download starts over in a new one.
    record.temp = record.ownTemp();
    std::optional<QueuedTransfer::Stamp> current;
    const std::optional<RemoteFile> found =
        co_await m_guard(m_queue.session().rowAt(record.remote));
    if (found && found->isRegularFile())
        current = QueuedTransfer::Stamp{found->size, found->modified};
    // Partial data of another version of the file would spoil the download. Off the main
    // thread: a large partial tree takes a while to remove.
    if (record.temp && !record.resumes(current)) {
        QFuture<void> removing = QtConcurrent::run(
            &localFilesPool(), [folder = *record.temp] { LocalPaths::removeAll(folder); });
        co_await m_guard.awaited<void>(std::move(removing));
    }
    record.source = current;
    if (closed())
        co_return;
    m_queue.downloads().download({record.remote}, record.local, false, record);
}

QCoro::Task<std::optional<QueuedTransfer>> QueueRestore::upload(QueuedTransfer record)
{
    const QString local = record.local;
    const QString name = RemoteOperations::lastComponent(local);
    // A replace whose temporary name is not ours starts over under a new one of ours: the
    // other item is neither removed nor written into, and the server file is still never
    // written in place.
    bool renamed = false;
    if (record.temp && !record.ownTemp()) {
        record.temp = SFTP::tempName(Paths::joined(record.remote, name));
        record.started = false;
        renamed = true;
    }
    const std::optional<QString> temp =
        record.temp && SFTPBatch::carries(*record.temp) ? record.temp : std::nullopt;
    if (!temp)
        record.temp.reset();

    if (!LocalPaths::exists(local)) {
        if (temp && !renamed)
            co_await m_guard(removeRemote(*temp));
        co_return std::nullopt;
    }
    if (record.choice) {
        if (const std::optional<ExistingFile> choice =
                SettingText::decode<ExistingFile>(*record.choice)) {
            m_queue.uploads().upload({local}, record.remote, {name}, *choice, {}, record);
            co_return std::nullopt;
        }
    }

    const std::optional<QueuedTransfer::Stamp> now = QueuedTransfer::Stamp::of(local);
    const bool resumes = record.resumes(now);
    record.source = now;
    if (!temp) {
        if (!resumes)
            record.started = false;
        m_queue.uploads().upload({local}, record.remote, {}, record);
        co_return std::nullopt;
    }

    const std::optional<QList<RemoteFile>> rows =
        co_await m_guard(m_queue.session().folderRows(record.remote));
    if (!rows)
        co_return record;
    QHash<QString, RemoteFile> there;
    for (const RemoteFile &row : *rows)
        there.insert(row.name, row);
    const auto existing = there.constFind(name);
    // A new item's partial content has nothing beside it; a replace's belongs to the file it
    // replaces, which must still be there, and is a file's. Either only while the local file
    // is unchanged. Any other (a folder's, saved before its first run chose its way) goes.
    const bool keeps =
        resumes && (record.fresh || (existing != there.constEnd() && existing->isRegularFile() &&
                                     !UploadSteps::isFolder(local)));
    if (!renamed && !keeps)
        co_await m_guard(removeRemote(*temp));
    if (closed())
        co_return std::nullopt;
    m_queue.uploads().upload({local}, record.remote, there, record);
    co_return std::nullopt;
}

bool QueueRestore::closed() const
{
    // A closed browser's queue clears what is added to it: a record put back then would lose
    // its partial data and leave the store.
    return !m_shown.isShown();
}

QCoro::Task<void> QueueRestore::removeRemote(QString path)
{
    // A name of ours (ownTemp): a new folder's temporary goes with everything in it. A failure
    // leaves it for the server's owner: nothing of ours depends on it.
    co_await m_guard(m_queue.session().operations().discard(path, true));
}
