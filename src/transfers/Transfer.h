#pragma once

#include "remote/SFTPText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Cancellation;
struct QueuedTransfer;

namespace QCoro {
template <typename T> class Task;
}

// One entry of a browser's transfer list: one file movement, carried out by one sftp batch
// at a time. Its state is read from its flags:
//   queued   not started, not stopped, not done, no error
//   running  started, not stopped, not done, no error
//   done     done
//   failed   an error
//   stopped  stopped (started or not)
struct Transfer {
    // Yields the sftp lines of a run; may throw a Failure.
    using Lines = std::function<QCoro::Task<QStringList>()>;
    // Run after a success (listing again), or as its last step (moving a download into place).
    using Finished = std::function<QCoro::Task<void>()>;
    // Run when an unfinished entry leaves the list or its browser closes (removing staging
    // folders and temporary files).
    using Cleared = std::function<void()>;
    // What to keep of an unfinished entry across a quit, or none.
    using Saved = std::function<std::optional<QueuedTransfer>()>;
    // Given the message of a failed run, what the entry shows, after doing what the failure
    // asks for (a download on a full disk lets go of its partial data).
    using Failing = std::function<QString(const QString &message)>;

    // How the list groups an entry.
    enum class Class { Pending, Failed, Done };

    QUuid id = QUuid::createUuid();
    QString name;
    bool upload = false;
    // Holds a slot and prepares or runs its batch.
    bool started = false;
    SFTP::Progress progress;
    std::optional<QString> error;
    bool stopped = false;
    bool done = false;
    QString detail;
    std::optional<QDateTime> finishedAt;
    // The current run's cancellation; none before the first run.
    std::shared_ptr<Cancellation> task;
    // Absent: the entry can't be resumed.
    Lines resume;
    // The last step of a run, after its data all arrived and before the entry is done: a
    // download is done once it is in its place. It fails the entry itself when it can't.
    Finished place;
    Finished finished;
    Cleared cleared;
    // Absent: a failure shows as it is.
    Failing failing;
    // Total bytes when known.
    std::optional<qint64> size;
    // The folder the entry writes into (the server folder of an upload, the local folder of a
    // download), whose lists follow its end; empty for one that writes nowhere shown.
    QString target;
    Saved saved;
    // Counts the stops and resumes, so that a resume that had to reconnect first runs only
    // when nothing touched the entry meanwhile.
    quint64 generation = 0;

    bool isDone() const { return done; }
    bool isFailed() const { return !done && (error || stopped); }
    // Queued or running.
    bool isPending() const { return !done && !error && !stopped; }
    bool isRunning() const { return isPending() && started; }
    bool canResume() const { return bool(resume) && !done && (error || stopped); }
    Class kind() const;
};
