#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/UploadJob.h"

// A local file sent to a hidden temporary name beside its target and renamed over it in the
// same batch: over an existing server file, which it takes the owner and group of when that
// is a regular file (a link is replaced itself), or as a new file that moves in only where the
// name is still free. A resume appends to what reached the temporary while the local file's
// stamp proves it is the one sent before.
class ReplaceUpload : public UploadJob {
public:
    // existing: the server item at target, none for a new file; mode: the permissions it
    // takes.
    ReplaceUpload(UploadSteps &steps, UploadArrivals &arrivals, std::optional<RemoteFile> existing,
                  QString target, QString localPath, SFTPBatch::Options options,
                  std::optional<int> mode, QString temp, std::shared_ptr<UploadStart> start,
                  QString folder);
    ~ReplaceUpload() override;

    // All its paths can go into a batch line.
    bool carried() const;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;

protected:
    void removeLeft() override;

private:
    // The lines that go on from what reached the temporary, of a local file whose stamp is
    // now.
    QCoro::Task<SFTPBatch> appended(std::optional<QueuedTransfer::Stamp> now);

    const std::optional<RemoteFile> m_existing;
    const SFTPBatch::Options m_options;
    const std::optional<int> m_mode;
    const QString m_temp;
    // Last: goes first.
    AwaitGuard m_guard;
};
