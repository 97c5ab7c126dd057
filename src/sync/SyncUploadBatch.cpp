#include "sync/SyncUploadBatch.h"

#include <QCoroTask>

SyncUploadBatch::SyncUploadBatch(SyncRun &run, std::shared_ptr<SyncRun::UploadBatch> batch,
                                 QString name, QString server)
    : Transfer(std::move(name), true, std::move(server)), m_run(&run), m_batch(std::move(batch))
{
}

SyncUploadBatch::~SyncUploadBatch() = default;

QCoro::Task<SFTPBatch> SyncUploadBatch::planned()
{
    return given(m_batch->first);
}

bool SyncUploadBatch::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> SyncUploadBatch::resumed()
{
    if (!m_run)
        return given(m_batch->first);
    return m_run->resumedUploads(m_batch);
}

QCoro::Task<void> SyncUploadBatch::finish()
{
    if (!m_run)
        return nothing();
    return m_run->uploadsArrived(m_batch);
}

void SyncUploadBatch::clear()
{
    if (m_run)
        m_run->clearUploads(*m_batch);
}
