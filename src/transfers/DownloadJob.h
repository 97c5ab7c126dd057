#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/DownloadSteps.h"
#include "transfers/Transfer.h"

// A download of one server item into a local folder: fetched into a hidden staging folder of
// its own inside the folder, and moved to its place once whole. A resume goes on from the
// partial data while the server file keeps the stamp it had; the entry is kept across a quit.
class DownloadJob : public Transfer {
public:
    // What the download fetches and where it goes.
    struct Item {
        // The server item.
        QString path;
        // The local folder it goes into, and its staging folder there.
        QString folder;
        QString staging;
        // An existing item of its name goes to the trash first (else the next free name).
        bool replacing = false;
        // The file manager shows it once it is in place.
        bool reveal = false;
    };

    DownloadJob(DownloadSteps &steps, Item item, DownloadSteps::StampBox box, bool keepDates);
    ~DownloadJob() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;
    bool needsPlacing() const override;
    QCoro::Task<void> place() override;
    void clear() override;
    bool keeps() const override;
    std::optional<QueuedTransfer> saved() const override;
    QString failing(const QString &message) override;

private:
    // The item's get into the staging folder; append: it goes on from the partial data.
    SFTPBatch batch(bool append, bool keepDates) const;

    // The queue's downloads own them: they outlive the entry.
    DownloadSteps &m_steps;
    const Item m_item;
    // The server file's stamp that the partial data belongs to; shared with the steps' tasks.
    const DownloadSteps::StampBox m_box;
    // Whether the first run keeps the server's dates, and its whole batch: the settings of
    // the moment it was queued.
    const bool m_keepDates;
    const SFTPBatch m_whole;
};
