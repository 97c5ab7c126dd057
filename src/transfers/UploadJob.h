#pragma once

#include "transfers/Transfer.h"
#include "transfers/UploadStart.h"

#include <memory>
#include <optional>

class UploadArrivals;
class UploadSteps;

// What every upload of a local item to the server is: it announces the item's arrival when
// done, removes what it left on the server when cleared unfinished, and, when asked to, keeps
// a record across a quit. A copy between servers sends a staged copy: its staging folder goes
// with the entry's end as well. The kinds of upload (a merge, a plain upload, a safe replace)
// derive from it with their runs.
class UploadJob : public Transfer {
public:
    // What an upload's saved record holds beside its start.
    struct Record {
        // The temporary name it goes on into; none: the start's, while in use.
        std::optional<QString> temp;
        // The existing-file choice of a merge.
        std::optional<QString> choice;
        // It went to a new file's temporary name.
        bool fresh = false;
    };

    ~UploadJob() override;

    QCoro::Task<void> finish() override;
    // Once the batch ended well: fails the entry naming what its lines left out, if anything.
    bool needsPlacing() const override;
    QCoro::Task<void> place() override;
    void clear() override;
    bool keeps() const override;
    std::optional<QueuedTransfer> saved() const override;

    // The entry is kept across a quit with record.
    void keep(Record record);
    // The local item is the staged copy of another server's item in staging.
    void relayedFrom(QString staging);

protected:
    // localPath goes into the server folder as target.
    UploadJob(UploadSteps &steps, UploadArrivals &arrivals, QString localPath, QString folder,
              QString target, std::shared_ptr<UploadStart> start);

    // Removes what the upload left on the server when it is cleared unfinished: the
    // temporaries of its last run, and a new folder's temporary.
    virtual void removeLeft();

    // The queue's uploads own both: they outlive the entry.
    UploadSteps &m_steps;
    UploadArrivals &m_arrivals;
    const QString m_local;
    const QString m_folder;
    const QString m_target;
    // Shared with the tasks of its steps.
    const std::shared_ptr<UploadStart> m_start;

private:
    std::optional<Record> m_record;
    std::optional<QString> m_relayStaging;
};
