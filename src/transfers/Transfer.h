#pragma once

#include "remote/SFTPText.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class Cancellation;
class SFTPBatch;
struct QueuedTransfer;

namespace QCoro {
template <typename T> class Task;
}

// One entry of a browser's transfer list: one file movement, carried out by one sftp batch
// at a time. Each kind of transfer (an upload, a download, a copy between servers, a sync
// batch, a drag delivery) is a job derived from this one with its own state and steps, which
// the queue runs; this base is an entry for work its maker carries out itself (an edited copy
// going back), without steps of its own. The queue owns its entries through its list: a job's
// own coroutine awaits through the job's AwaitGuard, so that it ends when the job leaves the
// list, and a step handed to a coroutine of another object passes it values, not the job.
class Transfer {
public:
    // How the list groups an entry.
    enum class Class { Pending, Failed, Done };
    enum class State {
        // Waits for a slot (or for its first run).
        Queued,
        // Holds a slot and prepares or runs its batch.
        Running,
        Done,
        // Ended with an error (its message in error).
        Failed,
        // Stopped by the user or restored from a saved record: waits to be resumed.
        Stopped,
    };

    Transfer() = default;
    Transfer(QString name, bool upload, QString detail);
    virtual ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // The steps of a job ---------------------------------------------------------------------

    // The sftp batch of the first run; may throw a Failure. An empty one here.
    virtual QCoro::Task<SFTPBatch> planned();
    // The job can run again once stopped or failed.
    virtual bool resumable() const;
    // The sftp batch of a run after a stop or a failure; may throw a Failure.
    virtual QCoro::Task<SFTPBatch> resumed();
    // The job has a last step before it is done.
    virtual bool needsPlacing() const;
    // The last step of a run, after its data all arrived and before the entry is done: a
    // download is done once it is in its place. It fails the entry itself when it can't, or
    // throws a Failure, which fails the entry as a failed run would.
    virtual QCoro::Task<void> place();
    // Run after a success (listing again).
    virtual QCoro::Task<void> finish();
    // Run when an unfinished entry leaves the list or its browser closes (removing staging
    // folders and temporary files).
    virtual void clear();
    // The job keeps a record across a quit while it is unfinished.
    virtual bool keeps() const;
    // What to keep of the unfinished job across a quit, or none.
    virtual std::optional<QueuedTransfer> saved() const;
    // Given the message of a failed run, what the entry shows, after doing what the failure
    // asks for (a download on a full disk lets go of its partial data).
    virtual QString failing(const QString &message);

    // The state ------------------------------------------------------------------------------

    QUuid id = QUuid::createUuid();
    QString name;
    bool upload = false;
    State state = State::Queued;
    SFTP::Progress progress;
    // What a failed entry shows; none unless it failed.
    std::optional<QString> error;
    QString detail;
    std::optional<QDateTime> finishedAt;
    // The current run's cancellation; none before the first run.
    std::shared_ptr<Cancellation> task;
    // Total bytes when known.
    std::optional<qint64> size;
    // The folder the entry writes into (the server folder of an upload, the local folder of a
    // download), whose lists follow its end; empty for one that writes nowhere shown.
    QString target;
    // Counts the stops and resumes, so that a resume that had to reconnect first runs only
    // when nothing touched the entry meanwhile.
    quint64 generation = 0;
    // Its data arrived whole but could not be put in place: a resume runs an empty batch and
    // tries the last step again.
    bool placeAgain = false;

    bool isDone() const { return state == State::Done; }
    // Failed or stopped.
    bool isFailed() const { return state == State::Failed || state == State::Stopped; }
    bool isStopped() const { return state == State::Stopped; }
    // Queued or running.
    bool isPending() const { return state == State::Queued || state == State::Running; }
    bool isRunning() const { return state == State::Running; }
    // A run can follow a stop or failure.
    bool resumes() const { return placeAgain || resumable(); }
    bool canResume() const { return resumes() && isFailed(); }
    Class kind() const;
    // The batch of a run after a stop or failure.
    QCoro::Task<SFTPBatch> resumedBatch();

protected:
    // For steps that have their answer at once: a batch known already, nothing to do.
    static QCoro::Task<SFTPBatch> given(SFTPBatch batch);
    static QCoro::Task<void> nothing();
};
