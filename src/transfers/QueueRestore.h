#pragma once

#include "platform/AwaitGuard.h"
#include "transfers/QueuedTransfer.h"

#include <QObject>
#include <optional>

class JobQueue;
class ShownServer;

namespace QCoro {
template <typename T> class Task;
}

// Takes up the transfers a browser's server had unfinished when the application last quit:
// each goes back into the transfer list stopped, waiting to be resumed, with what it left
// (a download's staging folder, an upload's temporary file on the server) kept only while
// its source is unchanged. Only names this application gives such items are ever deleted or
// reused. Main thread only; a child of the queue.
class QueueRestore : public QObject {
    Q_OBJECT
public:
    QueueRestore(JobQueue &queue, ShownServer &shown, QObject *parent);

    // Takes the server's saved records and puts them back one after the other, in stored
    // order. Records not back in the list yet stay in the store meanwhile.
    QCoro::Task<void> restore();

Q_SIGNALS:
    // Why a record was left aside, for the problem line.
    void problem(const QString &message);

private:
    QCoro::Task<void> download(QueuedTransfer record);
    // The record to store again for a later connection (its server folder can't be read),
    // or none.
    QCoro::Task<std::optional<QueuedTransfer>> upload(QueuedTransfer record);
    // The browser has begun to close.
    bool closed() const;
    // Tells why a record was left aside (problem()), once the first listing is shown.
    QCoro::Task<void> tell(QString refusal);
    // Removes a temporary on the server, a new folder's with everything in it; failures are
    // ignored.
    QCoro::Task<void> removeRemote(QString path);

    JobQueue &m_queue;
    ShownServer &m_shown;
    // Last: goes first.
    AwaitGuard m_guard;
};
