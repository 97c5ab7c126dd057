#pragma once

#include "sync/SyncRun.h"
#include "transfers/Transfer.h"

#include <QPointer>
#include <memory>

// One batch of a sync run's downloads as an entry of the browser's transfer list: every file
// into a part in the run's hidden staging folder, moved into place once the whole batch has
// arrived. A resume goes on from a part only where it is proven to belong to the server's file
// as it is now; clearing removes the parts. Never kept across a quit.
class SyncDownloadBatch : public Transfer {
public:
    SyncDownloadBatch(SyncRun &run, std::shared_ptr<SyncRun::DownloadBatch> batch, QString name,
                      QString local);
    ~SyncDownloadBatch() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;
    QCoro::Task<void> finish() override;
    void clear() override;

private:
    // The browser's sync runner: it may go first.
    const QPointer<SyncRun> m_run;
    const std::shared_ptr<SyncRun::DownloadBatch> m_batch;
};
