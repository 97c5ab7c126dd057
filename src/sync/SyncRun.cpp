/*
 * Carries a finished plan out as one coroutine: folders first, so that the copies have somewhere
 * to land, then the queued uploads and downloads, then the deletions, and last the wait for the
 * collected tasks. A step that returns false has stopped the run. One SyncRefusals lives in that
 * coroutine's frame and gathers what the queueing steps leave out. The awaits go through m_guard,
 * whose Gone exception unwinds the steps up to carriedOut(), which ends there without a further
 * signal.
 */
#include "sync/SyncRun.h"

#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "sync/SyncChecks.h"
#include "sync/SyncRefusals.h"

#include <QCoroFuture>
#include <QCoroTask>

SyncRun::SyncRun(ServerSession &session, TransferQueue &queue, QObject *parent)
    : QObject(parent), m_session(session), m_queue(queue)
{
}

void SyncRun::start(const SyncPlan &plan, const QString &local, const QString &server)
{
    // A QCoro task starts at once and runs on when its handle is dropped, so the discarded result
    // doesn't end the run.
    carriedOut(plan, local, server);
}

// Plan and paths are taken by value because the frame outlives the arguments of start();
// references would dangle after the first suspension.
QCoro::Task<void> SyncRun::carriedOut(SyncPlan plan, QString local, QString server)
{
    QM_ASSERT_MAIN_THREAD();
    try {
        Q_EMIT started();
        QStringList refused;
        // Checked before connecting, so a refusal is told even when the connection then fails.
        plan = SyncChecks::kept(plan, &refused);
        SyncRefusals refusals;
        refusals.add(refused);
        if (const std::optional<QString> said = refusals.text())
            Q_EMIT problem(*said);
        try {
            co_await m_guard(m_session.ensureConnected());
        } catch (const Cancelled &) {
            co_return;
        } catch (const Failure &error) {
            Q_EMIT failed(error.message());
            co_return;
        }
        if (!plan.serverFolders.isEmpty()) {
            const bool made = co_await m_guard(madeServerFolders(plan.serverFolders, server));
            if (!made)
                co_return;
        }
        if (!madeLocalFolders(plan.localFolders, local))
            co_return;
        // Made in order, and waited for in that order: uploads first.
        std::vector<QCoro::Task<bool>> tasks;
        co_await m_guard(queueUploads(plan, local, server, &tasks, &refusals));
        // On false nothing is deleted on either side, and neither the wait nor ended() follows.
        if (queueDownloads(plan, local, server, &tasks, &refusals)) {
            co_await m_guard(trashLocal(plan.deleteLocally, local));
            // An empty list would still send a batch; trashLocal() needs no such check, as its
            // loop then does nothing.
            if (!plan.serverRemovals.isEmpty())
                co_await m_guard(removeOnServer(plan.serverRemovals, server));
            for (QCoro::Task<bool> &task : tasks)
                co_await m_guard(std::move(task));
            // The tasks' results are not looked at: this says that they are over, not that each
            // copy succeeded.
            Q_EMIT ended();
        }
    } catch (const AwaitGuard::Gone &) {
        // The sync listing went, with its server's queue and everything queued.
    }
}

// Relies on the plan's order, which puts "a" before "a/b": mkdir makes one level only, so a parent
// must come first.
QCoro::Task<bool> SyncRun::madeServerFolders(QStringList folders, QString server)
{
    SFTPBatch lines;
    for (const QString &folder : folders) {
        // "-": a folder that is there already lets the batch go on.
        lines.mkdir(Paths::joined(server, folder), SFTPBatch::OnFailure::GoOn);
        // Asked after each line and before anything is sent, so one refused folder means that none
        // is made.
        if (const std::optional<QString> refused = lines.refusal()) {
            Q_EMIT problem(*refused);
            co_return false;
        }
    }
    try {
        co_await m_guard(m_session.run(lines));
    } catch (const Cancelled &) {
        co_return false;
    } catch (const Failure &error) {
        Q_EMIT failed(error.message());
        co_return false;
    }
    co_return true;
}

void SyncRun::refuse(SyncRefusals *refusals, const QString &message)
{
    refusals->add(message);
    // The message just added guarantees a text. It covers the whole run so far: a second item with
    // the same reason turns the line into "2 items: …".
    Q_EMIT problem(*refusals->text());
}

bool SyncRun::madeLocalFolders(const QStringList &folders, const QString &local)
{
    for (const QString &folder : folders) {
        const std::optional<QString> refused = LocalPaths::makeFolder(Paths::joined(local, folder));
        if (refused) {
            Q_EMIT problem(
                tr("Can't make the folder “%1”: %2").arg(RemoteText::shown(folder), *refused));
            return false;
        }
    }
    return true;
}

// One item at a time; a refused one is told and the rest still go.
QCoro::Task<void> SyncRun::trashLocal(QStringList paths, QString local)
{
    for (const QString &path : std::as_const(paths)) {
        const std::optional<QString> refused = co_await m_guard.awaited<std::optional<QString>>(
            LocalPaths::movingToTrash(Paths::joined(local, path)));
        if (refused)
            Q_EMIT problem(
                tr("“%1” can't be moved to the trash: %2").arg(RemoteText::shown(path), *refused));
    }
}

// Needs files before folders and deeper before shallower, since rmdir takes only an empty folder:
// a/b/x, a/y, a/b, a. An item that appeared after the scan thus keeps its folder and stops the
// batch.
QCoro::Task<void> SyncRun::removeOnServer(QList<SyncPlan::Removal> removals, QString server)
{
    SFTPBatch lines;
    for (const SyncPlan::Removal &removal : removals) {
        const QString path = Paths::joined(server, removal.path);
        // No "-": the batch stops at the first removal that fails, before the folder that
        // holds the item.
        if (removal.folder)
            lines.rmdir(path);
        else
            lines.rm(path);
        if (const std::optional<QString> refused = lines.refusal()) {
            Q_EMIT problem(*refused);
            co_return;
        }
    }
    try {
        co_await m_guard(m_session.run(lines));
    } catch (const Cancelled &) {
    } catch (const Failure &error) {
        Q_EMIT failed(error.message());
    }
}

QCoro::Task<QHash<QString, RemoteFile>> SyncRun::entries(QStringList paths)
{
    SFTPBatch checks;
    QStringList asked;
    for (const QString &path : std::as_const(paths)) {
        // "-": a path without an item lets the batch go on.
        const SFTPBatch check = RemoteOperations::existenceCheck(path, SFTPBatch::OnFailure::GoOn);
        // Left out of both checks and asked, whose positions must match for the pairing with the
        // listings below.
        if (check.refused())
            continue;
        checks.append(check);
        asked.append(path);
    }
    QHash<QString, RemoteFile> found;
    if (checks.isEmpty())
        co_return found;
    QList<SFTP::Listing> listings;
    try {
        listings = co_await m_guard(m_session.listings(checks));
    } catch (const Failure &) {
        // To the caller this looks the same as no item at any of the paths.
        co_return found;
    }
    for (qsizetype i = 0; i < listings.size() && i < asked.size(); ++i) {
        if (listings.at(i).broken)
            continue;
        // The item's row, named as sftp prints the name; a folder lists its entries instead.
        const QString printed = SFTP::rendered(RemoteOperations::lastComponent(asked.at(i)));
        for (const RemoteFile &row : listings.at(i).files) {
            if (SFTP::rendered(row.name) == printed) {
                found.insert(asked.at(i), row);
                break;
            }
        }
    }
    co_return found;
}
