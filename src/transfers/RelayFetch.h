#pragma once

#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/DownloadSteps.h"
#include "transfers/Transfer.h"

#include <functional>

// The first half of a copy between two servers, in the source's queue: fetches the item into
// a local staging folder of its own, and once it is whole hands it over to the target's
// queue, which sends it on. The staging folder goes when the entry leaves its list
// unfinished. Never kept across a quit.
class RelayFetch : public Transfer {
public:
    struct Item {
        // The item on the source server.
        QString path;
        // The local staging folder, and the staged copy in it.
        QString staging;
        QString staged;
        // The folder on the target server, and what the item replaces there.
        QString folder;
        std::optional<RemoteFile> existing;
    };

    // Gives the item that arrived whole to the target's queue to send on; false when the
    // target went meanwhile, and the copy with it.
    using HandOver = std::function<bool(const Item &item)>;

    // fetcher: the source queue's download steps; handOver: into the target's.
    RelayFetch(DownloadSteps &fetcher, HandOver handOver, Item item, DownloadSteps::StampBox box,
               QString server);
    ~RelayFetch() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool resumable() const override;
    QCoro::Task<SFTPBatch> resumed() override;
    QCoro::Task<void> finish() override;
    void clear() override;

private:
    SFTPBatch batch(bool append) const;

    // The source queue's downloads own them: they outlive the entry.
    DownloadSteps &m_fetcher;
    const HandOver m_handOver;
    const Item m_item;
    const DownloadSteps::StampBox m_box;
};
