#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/Replacement.h"
#include "remote/SFTPBatch.h"
#include "sync/SyncPlan.h"
#include "transfers/QueuedTransfer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class ServerSession;
class SyncRefusals;
class TransferQueue;

namespace QCoro {
template <typename T> class Task;
}

// Carries out sync plans over one server session: makes the missing folders on both sides,
// queues the copies as entries of the server's transfer queue in batches of BatchSize paths (they
// get the queue's slots, speed limit, progress, retry, stop and log), moves local items to
// the trash and removes server items, and waits for the entries; what it has to say, and its
// end, it tells by signal.
//
// Nothing lands under a real name before it is whole: every upload goes to a hidden
// temporary name beside its target and is renamed in (over an old file only through
// Replacement, never over an item that appeared meanwhile), and downloads arrive in a hidden
// staging folder inside the local folder and are moved into place, never over anything, once
// their whole batch has arrived, an old local file going to the trash first. A restart goes on
// from partial data only where it is proven to belong to the file as it is now.
//
// One per server, a child of the server's sync listing, which passes its signals on; main
// thread only.
class SyncRun : public QObject {
    Q_OBJECT
public:
    // At most this many paths go into one transfer entry.
    static constexpr qsizetype BatchSize = 200;

    // Starts carrying out the plan between the local folder and the absolute server folder;
    // returns at once.
    void start(const SyncPlan &plan, const QString &local, const QString &server);
    // The same as a task that ends once the run has ended: after the entries it made have
    // ended (ended() is emitted then), or at a failure that stops it. What goes wrong is told
    // by problem() and shows in the entries. Throws no failure.
    QCoro::Task<void> carriedOut(SyncPlan plan, QString local, QString server);

    // The rows of the items at absolute server paths, by path, asked for in one sftp batch;
    // a path that has no item, or can't be asked for, has none. Empty when the server can't
    // be asked.
    QCoro::Task<QHash<QString, RemoteFile>> entries(QStringList paths);

    // What a batch keeps for its actions.
    // One file of an upload batch.
    struct Upload {
        // Its lines; the put keeps the local times. A new file is a fresh one.
        Replacement replacement;
        QString temp;
        QString target;
        QString local;
        // The local file's stamp when the batch was made.
        std::optional<QueuedTransfer::Stamp> source;
    };
    struct UploadBatch {
        QList<Upload> files;
        // Its first run: each file's lines a unit of their own.
        SFTPBatch first;
    };
    // One file of a download batch.
    struct Download {
        // Where it arrives in the staging folder, and where it goes then.
        QString part;
        QString target;
        QString remote;
        // The plan's size of it; -1 when it has none.
        qint64 size = -1;
    };
    // A staging folder shared by the download batches of one run.
    struct Staging {
        QString folder;
        // The batches that still need it.
        int claims = 0;
    };
    struct DownloadBatch {
        // Its entry's identifier.
        QUuid id = QUuid::createUuid();
        QList<Download> files;
        // The server's rows of the files as the first run found them.
        QHash<QString, RemoteFile> before;
        std::shared_ptr<Staging> staging;
    };

Q_SIGNALS:
    // A run began: what is said from here on is the run's.
    void started();
    // Something was refused or went wrong: the message for the problem line.
    void problem(const QString &message);
    // A remote operation failed (not a cancellation): its message.
    void failed(const QString &message);
    // The run's entries have ended; the browser's folder shows what the run changed once it
    // is listed again.
    void ended();

private:
    friend class SyncListing;
    // The entries of its batches run its batches' actions.
    friend class SyncDownloadBatch;
    friend class SyncUploadBatch;
    SyncRun(ServerSession &session, TransferQueue &queue, QObject *parent);

    // The run's steps; false stops the run.
    QCoro::Task<bool> madeServerFolders(QStringList folders, QString server);
    bool madeLocalFolders(const QStringList &folders, const QString &local);
    QCoro::Task<void> queueUploads(SyncPlan plan, QString local, QString server,
                                   std::vector<QCoro::Task<bool>> *tasks, SyncRefusals *refusals);
    bool queueDownloads(const SyncPlan &plan, const QString &local, const QString &server,
                        std::vector<QCoro::Task<bool>> *tasks, SyncRefusals *refusals);
    // Keeps an item the run leaves out with the others, and shows them all on the problem
    // line.
    void refuse(SyncRefusals *refusals, const QString &message);
    QCoro::Task<void> trashLocal(QStringList paths, QString local);
    QCoro::Task<void> removeOnServer(QList<SyncPlan::Removal> removals, QString server);

    // An upload batch's actions.
    QCoro::Task<SFTPBatch> resumedUploads(std::shared_ptr<UploadBatch> batch);
    QCoro::Task<void> uploadsArrived(std::shared_ptr<UploadBatch> batch);
    void clearUploads(const UploadBatch &batch);
    // What lines the new file's restart needs, given what the server has; a batch for it is
    // appended (one file's), and where it need not or may not be sent, none.
    void resumedFresh(Upload &file, const QHash<QString, RemoteFile> &there,
                      QList<SFTPBatch> *files);

    // A download batch's actions.
    QCoro::Task<SFTPBatch> firstDownloads(std::shared_ptr<DownloadBatch> batch);
    QCoro::Task<SFTPBatch> resumedDownloads(std::shared_ptr<DownloadBatch> batch);
    QCoro::Task<void> downloadsArrived(std::shared_ptr<DownloadBatch> batch);
    static void clearDownloads(const DownloadBatch &batch);
    // A batch's whole fetch: every file from the start.
    static SFTPBatch wholeDownloads(const QList<Download> &files);
    static void release(Staging &staging);

    ServerSession &m_session;
    TransferQueue &m_queue;
    // Last: goes first.
    AwaitGuard m_guard;
};
