/*
 * Passes the steps of a download transfer on to its sync run, with which it shares the batch
 * record. Planning and resuming still work from that record when the run has gone first.
 */
#include "sync/SyncDownloadBatch.h"

#include "platform/TildePath.h"

#include <QCoroTask>

SyncDownloadBatch::SyncDownloadBatch(SyncRun &run, std::shared_ptr<SyncRun::DownloadBatch> batch,
                                     QString name, QString local)
    : Transfer(std::move(name), false, TildePath::abbreviate(local)), m_run(&run),
      m_batch(std::move(batch))
{
    id = m_batch->id;
}

SyncDownloadBatch::~SyncDownloadBatch() = default;

QCoro::Task<SFTPBatch> SyncDownloadBatch::planned()
{
    // The QPointer turns null when the run is destroyed.
    if (!m_run)
        return given(SyncRun::wholeDownloads(m_batch->files));
    return m_run->firstDownloads(m_batch);
}

bool SyncDownloadBatch::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> SyncDownloadBatch::resumed()
{
    if (!m_run)
        return given(SyncRun::wholeDownloads(m_batch->files));
    return m_run->resumedDownloads(m_batch);
}

QCoro::Task<void> SyncDownloadBatch::finish()
{
    if (!m_run)
        return nothing();
    return m_run->downloadsArrived(m_batch);
}

void SyncDownloadBatch::clear()
{
    // A static call, so clearing needs only the batch, not a living run.
    SyncRun::clearDownloads(*m_batch);
}
