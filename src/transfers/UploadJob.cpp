/*
 * Ends, clears and saves an upload entry, whatever its kind of run. The start it shares with its
 * steps carries the state: the temporaries in use, what was left out and whether the run has
 * started. Finishing reports the target to the arrivals, clearing removes the remains from the
 * server, and both drop a relay's staging folder. A record is saved only after keep() was called.
 */
#include "transfers/UploadJob.h"

#include "remote/RemoteFailure.h"
#include "remote/RemoteOperations.h"
#include "remote/ServerSession.h"
#include "transfers/DownloadStaging.h"
#include "transfers/TemporaryRemovals.h"
#include "transfers/UploadArrivals.h"
#include "transfers/UploadSteps.h"

#include <QCoroTask>

// The base is built before the members, so it reads localPath and folder before they are moved
// from.
UploadJob::UploadJob(UploadSteps &steps, UploadArrivals &arrivals, QString localPath,
                     QString folder, QString target, std::shared_ptr<UploadStart> start)
    : Transfer(RemoteOperations::lastComponent(localPath), true, folder), m_steps(steps),
      m_arrivals(arrivals), m_local(std::move(localPath)), m_folder(std::move(folder)),
      m_target(std::move(target)), m_start(std::move(start))
{
}

UploadJob::~UploadJob() = default;

void UploadJob::keep(Record record)
{
    m_record = std::move(record);
}

void UploadJob::relayedFrom(QString staging)
{
    m_relayStaging = std::move(staging);
}

QCoro::Task<void> UploadJob::finish()
{
    // The staging folder goes at once, while the list is shown again.
    if (m_relayStaging)
        DownloadStaging::unstaged(*m_relayStaging);
    m_arrivals.uploaded(m_target);
    return nothing();
}

void UploadJob::clear()
{
    if (m_relayStaging)
        DownloadStaging::unstaged(*m_relayStaging);
    removeLeft();
}

void UploadJob::removeLeft()
{
    // A copy is extended here, so the list in the shared start stays as it was.
    QList<UploadTemporary> left = m_start->temporaries;
    if (m_start->fresh && m_start->temp)
        left.append({*m_start->temp, m_local, true});
    TemporaryRemovals::remove(m_steps.session(), left);
}

bool UploadJob::needsPlacing() const
{
    return !m_start->leftOut.isEmpty();
}

QCoro::Task<void> UploadJob::place()
{
    // What could go went: the upload is not done while something was left out.
    throw RemoteFailure(UploadLines::leftOutMessage(m_start->leftOut, m_folder));
    // Never reached, but it makes this a coroutine: the exception is held in the task and reaches
    // whoever awaits it, not the plain call to place().
    co_return;
}

bool UploadJob::keeps() const
{
    return m_record.has_value();
}

std::optional<QueuedTransfer> UploadJob::saved() const
{
    if (!m_record)
        return std::nullopt;
    const UploadStart &start = *m_start;
    QueuedTransfer record;
    record.host = m_steps.session().host().id;
    record.upload = true;
    record.local = m_local;
    record.remote = m_folder;
    // A folder's temporary while it may be in use: until the first run has chosen the way,
    // and while the folder goes to it.
    record.temp = m_record->temp                  ? m_record->temp
                  : start.fresh || !start.started ? start.temp
                                                  : std::nullopt;
    record.choice = m_record->choice;
    record.started = start.started;
    if (start.survey)
        record.before = start.survey->before();
    record.source = start.source;
    record.fresh = m_record->fresh || start.fresh;
    // Stored inverted; UploadStart::of() turns it back when the record is restored.
    record.newThroughTemporaries = !start.newInPlace;
    return record;
}
