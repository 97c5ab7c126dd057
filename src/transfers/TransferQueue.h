#pragma once

#include "files/FileTransfers.h"
#include "platform/AwaitGuard.h"
#include "transfers/ClashQuestion.h"
#include "transfers/JobQueue.h"
#include "transfers/Transfer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class Downloads;
class KeptRecords;
class QueueRestore;
class Relays;
class ServerSession;
class ShownServer;
class TransferList;
class TransferSlots;
class Uploads;

// The transfer list of one server browser and the runner of its entries: every upload,
// download, copy between servers, drag-out, sync batch and save-back of the browser is one
// entry, carried out by one task that waits for a slot, asks for its sftp lines, runs them
// over the server's session with its share of the speed limit, takes progress reports onto
// the main thread and ends as done or failed with a line in the transfers log.
//
// One queue per browser, made by the composer of the window over the server's session and
// the browser as the queue sees it (ShownServer), and gone with the browser. When the
// browser closes, every entry's task is cancelled and the unfinished entries are cleared;
// the list itself stays as it was. Main thread only.
class TransferQueue : public FileTransfers, public JobQueue {
    Q_OBJECT
public:
    // At most this many done entries stay in the list.
    static constexpr int KeptDone = 200;

    // The queue of the browser that shown stands for, which it takes as a child: its entries
    // run over session, under settings, asking askClash about names already taken at the
    // destination (every clash is cancelled without one).
    TransferQueue(ServerSession &session, const Defaults &settings, ShownServer *shown,
                  ClashQuestion::Handler askClash, QObject *parent = nullptr);
    ~TransferQueue() override;

    // The server's session, which every entry runs over.
    ServerSession &session() const override { return m_session; }
    const Defaults &settings() const override { return m_settings; }
    // The list, oldest first, as the drawer shows it.
    const TransferList &transfers() const override { return *m_list; }
    const TransferSlots &slots() const { return *m_slots; }
    Uploads &uploads() const override { return *m_uploads; }
    Downloads &downloads() const override { return *m_downloads; }

    void upload(QStringList localPaths, std::optional<QString> into) override;
    void download(QStringList remotePaths, QString folder, bool reveal) override;
    QCoro::Task<std::optional<QString>> downloadOne(QString path, QString name, QString folder,
                                                    bool announce) override;
    QCoro::Task<void> restore() override;
    // A source that is no transfer queue copies nothing.
    QCoro::Task<void> bring(QStringList paths, FileTransfers *source, QString folder) override;
    Status status() const override;

    // Asks about names already taken at the destination (ClashQuestion::ask), through the
    // question the queue was made with.
    void askClash(const ClashQuestion &question,
                  std::function<void(ClashQuestion::Answer)> answered) override;

    // Adds the job (the entry): unless it is stopped, it runs at once, and the task ends true
    // when its run succeeded. A stopped one ends false at once and waits for resume().
    QCoro::Task<bool> enqueue(std::unique_ptr<Transfer> job) override;

    // Adds an entry for work the caller carries out itself, at once and outside the slots and
    // the speed limit (an edited copy going back): started, without progress; the caller ends
    // it with ended(). Its id.
    QUuid begin(QString name, bool upload, QString detail);
    // Ends an entry added with begin(): done, or failed with the message; logged either way.
    void ended(const QUuid &id, const std::optional<QString> &failure);

    // Stops a running resumable entry (it stays, stopped); dismisses any other entry,
    // clearing it unless it is done.
    void stop(const QUuid &id);
    // Restarts a stopped or failed entry that can be resumed, after reconnecting when the
    // connection is down.
    void resume(const QUuid &id);
    void stopAll();
    void resumeAll();
    // Removes the failed and stopped entries, clearing each first.
    void clearFailed();
    // Removes the done entries.
    void clearDone();
    // A download that arrived whole could not be moved into place: the entry fails with
    // message (also told by problem()), and its resume runs an empty batch and tries the
    // move again.
    void failMoving(const QUuid &id, const QString &message) override;
    // Writes the entry's line of the transfers log with result ("done", "failed" or
    // "stopped").
    void record(const QUuid &id, const QString &result);
    // Keeps at most KeptDone done entries, dropping the oldest.
    void trimLog();

    // What the unfinished entries keep across a quit, in list order.
    QList<QueuedTransfer> saved() const;

Q_SIGNALS:
    // What saved() answers may have changed: an entry that keeps a record was added, started
    // its batch or left the unfinished states, or the browser closed.
    void savedChanged();
    // A run of the entry id ended, whatever its outcome.
    void runEnded(const QUuid &id);

private:
    // Counts a run of an entry while it lasts.
    class RunCount {
    public:
        RunCount(TransferQueue *queue, const QUuid &id);
        ~RunCount();
        RunCount(const RunCount &) = delete;
        RunCount &operator=(const RunCount &) = delete;

    private:
        QPointer<TransferQueue> m_queue;
        QUuid m_id;
    };

    // Starts one run of the entry with id, its first or a resumed one: its task is stored in
    // the entry.
    QCoro::Task<bool> run(QUuid id, bool resumed);
    QCoro::Task<bool> running(QUuid id, bool resumed, std::shared_ptr<Cancellation> task);
    QCoro::Task<void> resuming(QUuid id, quint64 generation);
    QCoro::Task<void> runEndedOnce();
    // The speed limit of a run starting now, in kbit/s, or none.
    std::optional<int> speedLimit() const;
    // Another run than the one holding slot holds one.
    bool othersGoing(const QUuid &slot) const;
    // A running resumable entry stops and waits to be resumed; logged once.
    void markStopped(const QUuid &id);
    void succeeded(const QUuid &id);
    // Runs an entry's follow-up after its success, if it has one, then announces its end.
    QCoro::Task<void> finishedEnding(QCoro::Task<void> finished, bool upload, QString target);
    // Announces that a run into target ended, unless it wrote nowhere shown or the browser
    // closed.
    void announceEnd(bool upload, const QString &target);
    void failed(const QUuid &id, const QString &message, bool cancelled);
    // Takes entries out of the list: each unfinished one is cleared first, in list order.
    void dismiss(const QList<QUuid> &ids);
    void savedChangedFor(const Transfer *entry);
    // The browser's status changed: once it has connected, what cleared uploads left on the
    // server while a connection was down goes.
    void connected();
    // The browser closes: every task ends and the unfinished entries are cleared.
    void closing();

    ServerSession &m_session;
    const Defaults &m_settings;
    // A child: it goes with the queue, whose destructor touches nothing of it.
    ShownServer *m_shown = nullptr;
    const ClashQuestion::Handler m_askClash;
    std::unique_ptr<TransferList> m_list;
    std::unique_ptr<TransferSlots> m_slots;
    // Children: they go with the queue.
    Uploads *m_uploads = nullptr;
    Downloads *m_downloads = nullptr;
    QueueRestore *m_restore = nullptr;
    Relays *m_relays = nullptr;
    bool m_statusPending = false;
    bool m_closed = false;
    // What the unfinished entries keep, for the store of saved transfers; goes first, so
    // that the store never reads a queue on its way out.
    std::unique_ptr<KeptRecords> m_kept;
    // The runs under way of each entry.
    QHash<QUuid, int> m_runs;
    // Last: goes first.
    AwaitGuard m_guard;
};
