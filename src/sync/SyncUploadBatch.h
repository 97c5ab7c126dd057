#pragma once

#include "sync/SyncRun.h"
#include "transfers/Transfer.h"

#include <QPointer>
#include <memory>

// One batch of a sync run's uploads as an entry of the browser's transfer list: every file to
// a hidden temporary name beside its target, renamed in by the same batch. A resume goes on
// from what reached the temporaries where the local file is unchanged; its end tells what
// could not be put in place, and clearing removes the temporaries. Never kept across a quit.
class SyncUploadBatch : public Transfer {
public:
    SyncUploadBatch(SyncRun &run, std::shared_ptr<SyncRun::UploadBatch> batch, QString name,
                    QString server);
    ~SyncUploadBatch() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;
    QCoro::Task<void> finish() override;
    void clear() override;

private:
    // The browser's sync runner: it may go first.
    const QPointer<SyncRun> m_run;
    const std::shared_ptr<SyncRun::UploadBatch> m_batch;
};
