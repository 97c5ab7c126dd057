#pragma once

#include "platform/AwaitGuard.h"
#include "transfers/ExistingFile.h"
#include "transfers/UploadJob.h"

// A local folder merged into a server folder of its name: its first run surveys both sides and
// sends only what the existing-file choice lets go there, the missing folders whole through
// hidden folders; a resume goes on against a fresh survey.
class MergeUpload : public UploadJob {
public:
    MergeUpload(UploadSteps &steps, UploadArrivals &arrivals, QString localPath, QString folder,
                ExistingFile choice, std::shared_ptr<UploadStart> start);
    ~MergeUpload() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;

private:
    const ExistingFile m_choice;
    // Last: goes first.
    AwaitGuard m_guard;
};
