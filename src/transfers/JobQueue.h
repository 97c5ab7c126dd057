#pragma once

#include "transfers/ClashQuestion.h"

#include <functional>
#include <memory>

class Defaults;
class Downloads;
class QString;
class QUuid;
class ServerSession;
class Transfer;
class TransferList;
class Uploads;

namespace QCoro {
template <typename T> class Task;
}

// A server's transfer queue as what fills it sees it (its uploads, downloads, copies between
// servers and restore): where a job is queued, the question about names already taken, and
// the session, settings and list the jobs are made under. The queue hands itself so to what it
// makes, which then knows nothing of how it schedules, saves and restores. Main thread only.
class JobQueue {
public:
    virtual ~JobQueue();

    // The server's session, which every entry runs over.
    virtual ServerSession &session() const = 0;
    virtual const Defaults &settings() const = 0;
    // The list, oldest first.
    virtual const TransferList &transfers() const = 0;
    virtual Uploads &uploads() const = 0;
    virtual Downloads &downloads() const = 0;

    // Adds the job (the entry): unless it is stopped, it runs at once, and the task ends true
    // when its run succeeded. A stopped one ends false at once and waits for a resume.
    virtual QCoro::Task<bool> enqueue(std::unique_ptr<Transfer> job) = 0;
    // Asks about names already taken at the destination (ClashQuestion::ask).
    virtual void askClash(const ClashQuestion &question,
                          std::function<void(ClashQuestion::Answer)> answered) = 0;
    // A download that arrived whole could not be moved into place: the entry fails with
    // message, and its resume tries the move again.
    virtual void failMoving(const QUuid &id, const QString &message) = 0;
};
