/*
 * Runs a browser's transfers over its server session and keeps their list entries in step. enqueue
 * appends an entry and starts its run; the coroutine running waits for an earlier run of that
 * entry, takes a slot, gets the batch from the entry, runs it, places the result and ends in
 * succeeded or failed. Stopping cancels the entry's task, and stop and resume raise its
 * generation, so that leftovers of an old run are recognised. Entries can vanish during a wait, so
 * the coroutines keep ids and look them up again. Closing sets m_closed, after which nothing new
 * starts.
 */
#include "transfers/TransferQueue.h"

#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "remote/RemoteFailure.h"
#include "remote/SFTPBatch.h"
#include "remote/ServerSession.h"
#include "transfers/Downloads.h"
#include "transfers/KeptRecords.h"
#include "transfers/QueueRestore.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/Relays.h"
#include "transfers/RunRate.h"
#include "transfers/SavedTransfers.h"
#include "transfers/ShownServer.h"
#include "transfers/TemporaryRemovals.h"
#include "transfers/TransferList.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"
#include "transfers/Uploads.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// The value of a step of a run; when something it awaited went first (another server's
// browser, the entry's job), the transfer was cut off.
template <typename T> QCoro::Task<T> cutOff(QCoro::Task<T> step)
{
    // The translation lets running tell two cases apart: a Gone that still reaches it comes from
    // its own guard and means that the queue went, while one from inside the step becomes an
    // ordinary failure with a message.
    try {
        co_return co_await std::move(step);
    } catch (const AwaitGuard::Gone &) {
        throw Failure(TransferQueue::tr("The transfer was cut off."));
    }
}

// A finished task with the answer false, for enqueue, which is no coroutine itself and must return
// a task on the paths where nothing runs.
QCoro::Task<bool> notRun()
{
    co_return false;
}

// A step after the run: its failure leaves the entry as it is.
QCoro::Task<void> finishing(QCoro::Task<void> finished)
{
    try {
        co_await finished;
    } catch (const Failure &error) {
        qCInfo(lcFiles) << "A transfer's follow-up failed";
        qCDebug(lcFiles).noquote() << error.message();
    } catch (const AwaitGuard::Gone &) {
        // What it followed up went first.
    }
}

// The last step of a run: why it refuses what the run brought, or none.
QCoro::Task<std::optional<QString>> placing(QCoro::Task<void> place)
{
    try {
        co_await place;
    } catch (const Failure &error) {
        co_return error.message();
    } catch (const AwaitGuard::Gone &) {
        // The entry went first.
    }
    // Stands both for success and for an entry that went; running tells them apart by looking the
    // entry up again.
    co_return std::nullopt;
}

} // namespace

// shown must not be null, and the queue becomes its parent. The slots get their limit as a
// function, so that each call reads the setting as it is then. The kept records likewise get a
// function that asks saved() of this queue.
TransferQueue::TransferQueue(ServerSession &session, const Defaults &settings, ShownServer *shown,
                             ClashQuestion::Handler askClash, QObject *parent)
    : FileTransfers(parent), m_session(session), m_settings(settings), m_shown(shown),
      m_askClash(std::move(askClash)), m_list(std::make_unique<TransferList>()),
      m_slots(std::make_unique<TransferSlots>(
          [&settings = m_settings] { return settings.get(Settings::FilesSimultaneous); })),
      m_kept(std::make_unique<KeptRecords>([this] {
          // A closed browser cleared its unfinished transfers' partial files.
          return m_shown->isShown() ? saved() : QList<QueuedTransfer>();
      }))
{
    Q_ASSERT(shown);
    shown->setParent(this);
    connect(this, &TransferQueue::savedChanged, m_kept.get(), &KeptRecords::changed);
    connect(shown, &ShownServer::closing, this, &TransferQueue::closing);
    // What cleared uploads left on the server while a connection was down goes at each
    // connection; the first may have come before this queue.
    connect(shown, &ShownServer::statusChanged, this, &TransferQueue::connected);
    // Queued, so that the sweep runs from the event loop after the constructor has returned, and
    // not at all if the queue is destroyed before.
    if (shown->isReady())
        QMetaObject::invokeMethod(this, &TransferQueue::connected, Qt::QueuedConnection);
    m_uploads = new Uploads(*this, *shown, this);
    m_downloads = new Downloads(*this, *shown, this);
    m_restore = new QueueRestore(*this, *shown, this);
    // A copy from another server's browser is fetched by that browser's queue.
    m_relays = new Relays(*this, *shown, this);
    connect(m_uploads, &Uploads::problem, this, &FileTransfers::problem);
    connect(m_uploads, &Uploads::arrived, this, &FileTransfers::arrived);
    connect(m_downloads, &Downloads::problem, this, &FileTransfers::problem);
    connect(m_downloads, &Downloads::downloaded, this, &FileTransfers::downloaded);
    connect(m_restore, &QueueRestore::problem, this, &FileTransfers::problem);
    connect(m_relays, &Relays::problem, this, &FileTransfers::problem);
    // One announcement per turn of the event loop, however many rows changed.
    const auto changed = [this] {
        if (m_statusPending)
            return;
        m_statusPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so that a row changed by one of its listeners
                // schedules another announcement instead of being swallowed.
                m_statusPending = false;
                Q_EMIT statusChanged();
            },
            Qt::QueuedConnection);
    };
    connect(m_list.get(), &QAbstractItemModel::dataChanged, this, changed);
    connect(m_list.get(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_list.get(), &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_list.get(), &QAbstractItemModel::modelReset, this, changed);
    if (SavedTransfers *keeper = SavedTransfers::instance())
        keeper->watch(m_kept.get());
}

TransferQueue::~TransferQueue()
{
    // Goes first because its function reads the list and the shown server through this queue, and
    // both still exist here.
    m_kept.reset();
}

void TransferQueue::askClash(const ClashQuestion &question,
                             std::function<void(ClashQuestion::Answer)> answered)
{
    ClashQuestion::ask(m_askClash, question, std::move(answered));
}

// Adding ------------------------------------------------------------------------------

QCoro::Task<bool> TransferQueue::enqueue(std::unique_ptr<Transfer> job)
{
    QM_ASSERT_MAIN_THREAD();
    // The browser has closed: nothing more runs over its connection, and what the entry made
    // ready is cleared at once.
    if (m_closed) {
        job->clear();
        return notRun();
    }
    // These are read before the move below, which leaves job null.
    const QUuid id = job->id;
    const bool keeps = job->keeps();
    const bool stopped = job->isStopped();
    m_list->append(std::move(job));
    if (keeps)
        Q_EMIT savedChanged();
    // An entry that arrives stopped is listed only; resume starts it later.
    if (stopped)
        return notRun();
    return run(id, false);
}

QCoro::Task<bool> TransferQueue::run(QUuid id, bool resumed)
{
    QM_ASSERT_MAIN_THREAD();
    // A new Cancellation for each run: the one of an earlier, stopped run stays cancelled and must
    // not end this run too.
    auto task = std::make_shared<Cancellation>();
    m_list->change(id, [&task](Transfer &entry) { entry.task = task; });
    return running(id, resumed, std::move(task));
}

// The runner ---------------------------------------------------------------------------

QCoro::Task<bool> TransferQueue::running(QUuid id, bool resumed, std::shared_ptr<Cancellation> task)
{
    // A resumed entry's earlier run may still be ending its sftp, which would write into the
    // partial file the new run appends to.
    while (m_runs.contains(id)) {
        // runEnded is emitted for the runs of all entries, so waking up proves nothing about this
        // one and the loop checks its id again.
        try {
            co_await m_guard(runEndedOnce());
        } catch (const AwaitGuard::Gone &) {
            co_return false;
        }
    }
    // Counted until the coroutine ends, whichever way it leaves, so that a later run of the entry
    // waits above. It must be made after that wait, or the run would wait for itself.
    const RunCount counted(this, id);
    // Each run holds a slot of its own, so that nothing of an earlier run of the entry (its
    // release, its withdrawal) can touch the new run's.
    const QUuid slot = QUuid::createUuid();
    try {
        co_await m_guard(m_slots->take(slot, task.get()));
    } catch (const AwaitGuard::Gone &) {
        co_return false;
    }
    // Much can happen while waiting for a slot, so a stop, a close and a dismissal are checked
    // before anything starts. Each of these exits gives the slot back, which would otherwise stay
    // taken from the other transfers.
    if (task->isCancelled() || m_closed) {
        m_slots->release(slot);
        co_return false;
    }
    // Dismissed while it waited.
    const Transfer *entry = m_list->find(id);
    if (!entry) {
        m_slots->release(slot);
        co_return false;
    }
    // Copied now, because the entry may be destroyed during one of the waits below, while the
    // target is still needed at the end.
    const quint64 generation = entry->generation;
    const bool upload = entry->upload;
    const QString target = entry->target;
    m_list->change(id, [](Transfer &changed) { changed.state = Transfer::State::Running; });
    savedChangedFor(m_list->find(id));
    qCInfo(lcFiles, "Transfer started, %lld going", qlonglong(m_slots->going().size()));

    // Reports come on the run's own queue, timed there; each becomes a call on the main thread
    // that finds the entry, if it is still there and still on this run, and shows this run's
    // rate.
    const QPointer<TransferQueue> self(this);
    // Shared with the queued reports, which may still be delivered after this coroutine has ended.
    const auto rate = std::make_shared<RunRate>();
    ServerSession::ProgressCallback progress = [self, id, generation,
                                                rate](const SFTP::Progress &now) {
        const RunRate::Clock::time_point at = RunRate::Clock::now();
        // The receiver is the application and not the queue, which could be destroyed on the main
        // thread while this thread is posting to it. self is tested only inside the call, on the
        // main thread, where it cannot change meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, generation, rate, now, at] {
                if (!self)
                    return;
                const Transfer *entry = self->m_list->find(id);
                // Drops late reports: if the run began at generation 4 and a stop raised it to 5,
                // a report still under way carries 4 and must not touch the entry, even when it
                // has been resumed and runs again.
                if (!entry || entry->generation != generation || !entry->isRunning())
                    return;
                const SFTP::Progress shown = rate->shown(now, at);
                self->m_list->change(id, [&shown](Transfer &changed) { changed.progress = shown; });
            },
            Qt::QueuedConnection);
    };

    std::optional<QString> failure;
    try {
        // Asked for once it holds a slot.
        Transfer *job = m_list->job(id);
        if (!job)
            throw Cancelled();
        // job is used only to start this step. After the wait it may point to a removed entry, so
        // the placing below looks it up anew.
        const SFTPBatch batch =
            co_await m_guard(cutOff(resumed ? job->resumedBatch() : job->planned()));
        // Worked out once per run: another round of the loop uses the same limit, also when other
        // transfers have come or gone.
        const std::optional<int> limit = speedLimit();
        // Usually one round. Only a refused session with another transfer going leads to a second
        // one, with the same batch; other errors leave the loop.
        for (;;) {
            try {
                co_await m_guard(cutOff(m_session.run(batch, limit, progress, task.get())));
                break;
            } catch (const RemoteFailure &refused) {
                // The master's sessions are shared by panes, listings and transfers: with
                // another transfer going, one of them ends soon and this one goes first then.
                if (refused.kind() != RemoteFailure::Kind::SessionRefused || task->isCancelled() ||
                    !othersGoing(slot))
                    throw;
            }
            qCInfo(lcFiles) << "Transfer waits for a session";
            // The wait stands after the handler because C++ allows no co_await inside a catch
            // block. Success has left the loop already, so this is reached only after a refusal.
            co_await m_guard(m_slots->takeFirst(slot, task.get()));
            if (task->isCancelled() || m_closed)
                throw Cancelled();
        }
    } catch (const AwaitGuard::Gone &) {
        // The queue went.
        co_return false;
    } catch (const Failure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // The text of an unexpected error goes to the log only; the entry shows a general,
        // translated message.
        qCWarning(lcFiles) << "A transfer ended with an unexpected error:" << error.what();
        failure = tr("The transfer was cut off.");
    }
    if (failure) {
        // After a stop or a close the last argument is true, and failed then leaves the entry in
        // the state it was given there.
        failed(id, *failure, task->isCancelled() || m_closed);
        m_slots->release(slot);
        // What a failed or stopped run left there shows too.
        announceEnd(upload, target);
        co_return false;
    }
    // Done only once in its place: a quit or a reader of the list right after "done" finds the
    // download where it belongs, not still in its staging folder.
    if (Transfer *job = m_list->job(id); job && job->needsPlacing()) {
        std::optional<QString> refused;
        try {
            refused = co_await m_guard(placing(job->place()));
        } catch (const AwaitGuard::Gone &) {
            // The queue went.
            co_return false;
        }
        if (refused)
            failed(id, *refused, task->isCancelled() || m_closed);
        // Looked up again after the wait: the entry may have been dismissed meanwhile, or marked
        // as failed just above. Neither may go on to count as done.
        const Transfer *placed = m_list->find(id);
        if (!placed || placed->state == Transfer::State::Failed) {
            m_slots->release(slot);
            announceEnd(upload, target);
            co_return false;
        }
    }
    succeeded(id);
    m_slots->release(slot);
    co_return true;
}

QCoro::Task<void> TransferQueue::runEndedOnce()
{
    co_await qCoro(this, &TransferQueue::runEnded);
}

TransferQueue::RunCount::RunCount(TransferQueue *queue, const QUuid &id) : m_queue(queue), m_id(id)
{
    // An id not yet in the hash starts at 0 and so becomes 1.
    ++m_queue->m_runs[id];
}

TransferQueue::RunCount::~RunCount()
{
    if (!m_queue)
        return;
    // The key is removed at zero, not left with a count of 0: waiting runs test contains, and a
    // leftover key would keep them waiting for good. It also has to happen before runEnded, since
    // that signal is what makes them test again.
    if (--m_queue->m_runs[m_id] <= 0)
        m_queue->m_runs.remove(m_id);
    Q_EMIT m_queue->runEnded(m_id);
}

// Lists work that the caller carries out itself: the entry is Running from the start and takes no
// slot here. The caller keeps the id and must close the entry with ended, or it stays listed as
// running.
QUuid TransferQueue::begin(QString name, bool upload, QString detail)
{
    QM_ASSERT_MAIN_THREAD();
    auto entry = std::make_unique<Transfer>(std::move(name), upload, std::move(detail));
    entry->state = Transfer::State::Running;
    const QUuid id = entry->id;
    m_list->append(std::move(entry));
    return id;
}

void TransferQueue::ended(const QUuid &id, const std::optional<QString> &failure)
{
    QM_ASSERT_MAIN_THREAD();
    if (failure)
        failed(id, *failure, false);
    else
        succeeded(id);
}

void TransferQueue::succeeded(const QUuid &id)
{
    m_list->change(id, [](Transfer &entry) {
        entry.state = Transfer::State::Done;
        entry.finishedAt = QDateTime::currentDateTime();
    });
    // Comes after the change and before trimLog, because the line is written from the entry in the
    // list.
    record(id, QStringLiteral("done"));
    qCInfo(lcFiles) << "Transfer done";
    const Transfer *entry = m_list->find(id);
    savedChangedFor(entry);
    // The direction and target are handed over as copies, since the follow-up can outlast the
    // entry, which trimLog or the user may remove while it is still going.
    if (Transfer *ended = m_list->job(id))
        finishedEnding(ended->finish(), ended->upload, ended->target);
    // Comes last because it may remove this very entry: the list is ordered by arrival, so one
    // that was added early and ends late can be the oldest done one.
    trimLog();
}

// Holds back the announcement until the follow-up is over. A follow-up that fails is announced all
// the same, since finishing swallows its errors and the transfer itself did succeed.
QCoro::Task<void> TransferQueue::finishedEnding(QCoro::Task<void> finished, bool upload,
                                                QString target)
{
    try {
        co_await m_guard(finishing(std::move(finished)));
    } catch (const AwaitGuard::Gone &) {
        // The queue went.
        co_return;
    }
    announceEnd(upload, target);
}

void TransferQueue::announceEnd(bool upload, const QString &target)
{
    if (!target.isEmpty() && !m_closed)
        Q_EMIT transferEnded(upload, target);
}

void TransferQueue::failed(const QUuid &id, const QString &message, bool cancelled)
{
    qCInfo(lcFiles) << "Transfer stopped or failed";
    // The text names files: not for the info log.
    qCDebug(lcFiles).noquote() << message;
    // A cancelled run has had its entry marked as stopped, dismissed or closed by whoever
    // cancelled it. Writing Failed over that would turn a wanted stop into an error.
    if (!cancelled) {
        Transfer *failing = m_list->job(id);
        // The entry may put the message in its own words; the text as it came serves when the
        // entry is gone, in which case the steps below do nothing.
        const QString shown = failing ? failing->failing(message) : message;
        m_list->change(id, [&shown](Transfer &entry) {
            entry.state = Transfer::State::Failed;
            entry.error = shown;
        });
        // After the change, because record takes the error text from the entry.
        record(id, QStringLiteral("failed"));
        savedChangedFor(m_list->find(id));
    }
}

// One transfer's part of the set limit, from the number of slots and the transfers going and
// waiting at this moment. An empty result means that no limit applies.
std::optional<int> TransferQueue::speedLimit() const
{
    const std::optional<qint64> share =
        TransferSlots::speedShare(m_settings.get(Settings::FilesSpeedLimit), m_slots->limit(),
                                  m_slots->going().size(), m_slots->waitingCount());
    if (!share)
        return std::nullopt;
    return int(*share);
}

bool TransferQueue::othersGoing(const QUuid &slot) const
{
    const QSet<QUuid> &going = m_slots->going();
    // The asking run's own slot does not count: with only that one going, 1 > 1 is false; with one
    // more, 2 > 1 is true; and when its own slot is not among them, one other is enough, as 1 > 0.
    return going.size() > (going.contains(slot) ? 1 : 0);
}

// Uploads and downloads -------------------------------------------------------------------

void TransferQueue::upload(QStringList localPaths, std::optional<QString> into)
{
    m_uploads->upload(std::move(localPaths), std::move(into));
}

void TransferQueue::download(QStringList remotePaths, QString folder, bool reveal)
{
    m_downloads->download(remotePaths, folder, reveal, std::nullopt);
}

QCoro::Task<std::optional<QString>> TransferQueue::downloadOne(QString path, QString name,
                                                               QString folder, bool announce)
{
    return m_downloads->downloadOne(std::move(path), std::move(name), std::move(folder), announce);
}

QCoro::Task<void> TransferQueue::restore()
{
    return m_restore->restore();
}

QCoro::Task<void> TransferQueue::bring(QStringList paths, FileTransfers *source, QString folder)
{
    // Null when source is another kind of FileTransfers, and passed on as null.
    auto *from = qobject_cast<TransferQueue *>(source);
    return m_relays->bring(std::move(paths), Relays::Source{from, from}, std::move(folder));
}

FileTransfers::Status TransferQueue::status() const
{
    // One pass in list order. The first running entry gives the name and fraction, the last failed
    // one the message: with A running, B queued, and C and D failed, pending is 2, A is shown as
    // running and the failure is D's.
    Status status;
    for (qsizetype row = 0; row < m_list->count(); ++row) {
        const Transfer &entry = m_list->at(row);
        if (entry.isPending()) {
            ++status.pending;
            if (entry.isRunning() && !status.running) {
                status.running = entry.name;
                status.fraction = entry.progress.fraction;
            }
        } else if (entry.state == Transfer::State::Failed) {
            // The list keeps its order: a later failed entry is a newer one.
            status.failure = entry.error;
        } else if (entry.isStopped()) {
            ++status.stopped;
        }
    }
    return status;
}

void TransferQueue::failMoving(const QUuid &id, const QString &message)
{
    QM_ASSERT_MAIN_THREAD();
    // Announced before the lookup, so that the problem is heard of even when the entry has been
    // dismissed in the meantime.
    Q_EMIT problem(message);
    if (!m_list->find(id))
        return;
    m_list->change(id, [&message](Transfer &entry) {
        entry.state = Transfer::State::Failed;
        entry.error = message;
        entry.placeAgain = true;
    });
    savedChangedFor(m_list->find(id));
}

// The controls ---------------------------------------------------------------------------

void TransferQueue::stop(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    const Transfer *entry = m_list->find(id);
    if (!entry)
        return;
    // Cancelled before the entry is marked or removed, so that the run, when it wakes, sees the
    // stop and does not report a failure.
    if (entry->task)
        entry->task->cancel();
    // Only a running transfer that can be taken up again stays in the list as stopped. The rest,
    // waiting ones included, are cleared and removed.
    if (entry->isRunning() && entry->resumes()) {
        markStopped(id);
        return;
    }
    dismiss({id});
}

void TransferQueue::markStopped(const QUuid &id)
{
    m_list->change(id, [](Transfer &changed) {
        changed.state = Transfer::State::Stopped;
        // The new number disowns what still belongs to the old run: progress reports on their way
        // and a resuming that waits for the connection compare it and give up.
        ++changed.generation;
    });
    record(id, QStringLiteral("stopped"));
    savedChangedFor(m_list->find(id));
}

void TransferQueue::resume(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    const Transfer *entry = m_list->find(id);
    if (!entry || !entry->canResume())
        return;
    quint64 generation = 0;
    // The entry goes back to the state of a waiting one, without its old error and progress. The
    // raised generation is handed to resuming, so that of several resumes only the latest one goes
    // on.
    m_list->change(id, [&generation](Transfer &changed) {
        changed.state = Transfer::State::Queued;
        changed.error.reset();
        changed.progress = {};
        generation = ++changed.generation;
    });
    savedChangedFor(m_list->find(id));
    resuming(id, generation);
}

QCoro::Task<void> TransferQueue::resuming(QUuid id, quint64 generation)
{
    // Both are asked, as the run needs the session connected and the shown server ready. The wait
    // for the connection can be long, hence the check of the entry after it.
    if (!m_session.isConnected() || !m_shown->isReady()) {
        try {
            co_await m_guard(m_shown->reconnect());
        } catch (const AwaitGuard::Gone &) {
            co_return;
        }
    }
    // Stopped, dismissed or resumed again while the connection came back: that decides.
    const Transfer *entry = m_list->find(id);
    if (!entry || entry->generation != generation || !entry->isPending())
        co_return;
    // The returned task is dropped on purpose of no one waiting for it: the run goes on by itself
    // and leaves its result in the list.
    run(id, true);
}

void TransferQueue::stopAll()
{
    QM_ASSERT_MAIN_THREAD();
    QList<QUuid> dismissed;
    // Goes over a copy of the ids. Entries to be removed are only gathered here and go in one call
    // at the end, so rows do not shift under the loop and savedChanged is emitted at most once for
    // them.
    for (const QUuid &id : m_list->ids()) {
        const Transfer *entry = m_list->find(id);
        if (!entry->isPending())
            continue;
        if (entry->task)
            entry->task->cancel();
        if (entry->isRunning() && entry->resumes()) {
            markStopped(id);
        } else {
            dismissed.append(id);
        }
    }
    dismiss(dismissed);
}

void TransferQueue::resumeAll()
{
    QM_ASSERT_MAIN_THREAD();
    // Each entry starts its own resuming here, however many there are; the slots decide how many
    // of them run at a time.
    for (const QUuid &id : m_list->ids()) {
        const Transfer *entry = m_list->find(id);
        if (entry && entry->canResume())
            resume(id);
    }
}

void TransferQueue::clearFailed()
{
    QM_ASSERT_MAIN_THREAD();
    QList<QUuid> failed;
    for (qsizetype row = 0; row < m_list->count(); ++row) {
        const Transfer &entry = m_list->at(row);
        if (entry.isFailed())
            failed.append(entry.id);
    }
    // Through dismiss and not straight from the list, so that each failed entry also clears what
    // it left behind.
    dismiss(failed);
}

void TransferQueue::clearDone()
{
    QM_ASSERT_MAIN_THREAD();
    QSet<QUuid> done;
    for (qsizetype row = 0; row < m_list->count(); ++row) {
        if (m_list->at(row).isDone())
            done.insert(m_list->at(row).id);
    }
    // Done entries can go straight from the list: they have nothing to clear, and saved() leaves
    // them out, so no savedChanged is needed.
    m_list->remove(done);
}

void TransferQueue::trimLog()
{
    QM_ASSERT_MAIN_THREAD();
    qsizetype done = 0;
    for (qsizetype row = 0; row < m_list->count(); ++row)
        done += m_list->at(row).isDone() ? 1 : 0;
    // Only done entries count towards the limit. With two too many and the rows done, running,
    // done, done, rows 0 and 2 go and the running one stays.
    qsizetype extra = done - KeptDone;
    if (extra <= 0)
        return;
    QSet<QUuid> oldest;
    for (qsizetype row = 0; row < m_list->count() && extra > 0; ++row) {
        if (m_list->at(row).isDone()) {
            oldest.insert(m_list->at(row).id);
            --extra;
        }
    }
    m_list->remove(oldest);
}

void TransferQueue::dismiss(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    bool keeps = false;
    for (const QUuid &id : ids) {
        Transfer *entry = m_list->job(id);
        if (!entry)
            continue;
        // Asked while the entry still exists, as remove destroys it. A done entry is not among the
        // saved ones, so its removal changes nothing there.
        keeps = keeps || (entry->keeps() && !entry->isDone());
        if (!entry->isDone())
            entry->clear();
    }
    m_list->remove(QSet<QUuid>(ids.cbegin(), ids.cend()));
    // After the removal, so that a listener that calls saved() no longer finds these entries.
    if (keeps)
        Q_EMIT savedChanged();
}

void TransferQueue::record(const QUuid &id, const QString &result)
{
    const Transfer *entry = m_list->find(id);
    if (!entry)
        return;
    const Host &host = m_session.host();
    TransferLog::Record line;
    line.serverName = host.name;
    line.serverAddress = host.address;
    line.upload = entry->upload;
    line.name = entry->name;
    line.size = entry->size;
    line.result = result;
    // Only a failure brings its text; for the other results the error field of the line stays
    // empty.
    if (result == QLatin1String("failed"))
        line.error = entry->error;
    TransferLog::write(m_settings, line);
}

QList<QueuedTransfer> TransferQueue::saved() const
{
    QList<QueuedTransfer> records;
    // closing sets m_closed before it emits savedChanged, so a listener that asks at that point
    // gets an empty list.
    if (m_closed)
        return records;
    for (qsizetype row = 0; row < m_list->count(); ++row) {
        const Transfer &entry = m_list->at(row);
        if (entry.isDone() || !entry.keeps())
            continue;
        // An entry that keeps may still have no record to give; it is left out here, and closing
        // clears it even at quit.
        if (std::optional<QueuedTransfer> record = entry.saved())
            records.append(std::move(*record));
    }
    return records;
}

void TransferQueue::savedChangedFor(const Transfer *entry)
{
    // Accepts null, because callers pass the result of find directly and the entry may be gone.
    if (entry && entry->keeps())
        Q_EMIT savedChanged();
}

void TransferQueue::connected()
{
    // statusChanged also reports other states than a made connection, so the sweep runs only when
    // the server is ready.
    if (!m_closed && m_shown->isReady())
        TemporaryRemovals::sweep(m_session);
}

void TransferQueue::closing()
{
    // Set before the tasks are cancelled: runs that wake up test it, and from here on enqueue
    // turns new entries away and announceEnd stays silent.
    m_closed = true;
    for (qsizetype row = 0; row < m_list->count(); ++row) {
        // All runs are cancelled before the loop below clears entries, so that none is left
        // uncancelled while its partial files are removed.
        if (const std::shared_ptr<Cancellation> task = m_list->at(row).task)
            task->cancel();
    }
    // At quit the unfinished transfers were stored to be taken up at the next start: what they
    // left on disk and on the server is what they go on from.
    const SavedTransfers *keeper = SavedTransfers::instance();
    const bool quitting = keeper && keeper->isFinal();
    for (const QUuid &id : m_list->ids()) {
        Transfer *entry = m_list->job(id);
        if (!entry || entry->isDone())
            continue;
        // Only an entry that really has a record is left alone at quit; without one it could not
        // be taken up again, so it is cleared as at an ordinary close.
        if (quitting && entry->keeps() && entry->saved())
            continue;
        entry->clear();
    }
    Q_EMIT savedChanged();
}
