#pragma once

#include "platform/AwaitGuard.h"
#include "transfers/UploadJob.h"

// A local item sent into a server folder by "put -r": a file under its own name, a new folder
// whole to a hidden name beside its target that takes the folder's name once all of it is
// there, and a folder the server already has merged into it, every file over an existing one
// through a temporary name. A resume goes on from what arrived while the local item is as it
// was when the upload began.
class PlainUpload : public UploadJob {
public:
    PlainUpload(UploadSteps &steps, UploadArrivals &arrivals, QString localPath, QString folder,
                std::shared_ptr<UploadStart> start);
    ~PlainUpload() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;

private:
    // The local item is a folder.
    const bool m_folderItem;
    // Last: goes first.
    AwaitGuard m_guard;
};
