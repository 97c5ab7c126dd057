#pragma once

#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/Downloads.h"
#include "transfers/Transfer.h"

#include <QPointer>

class Relays;

// The first half of a copy between two servers, in the source's queue: fetches the item into
// a local staging folder of its own, and once it is whole hands it over to the target's
// Relays, which sends it on. The staging folder goes when the entry leaves its list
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

    // fetcher: the source queue's downloads; relays: the target's.
    RelayFetch(Downloads &fetcher, Relays *relays, Item item, Downloads::StampBox box,
               QString server);
    ~RelayFetch() override;

    QCoro::Task<QStringList> planned() override;
    bool resumable() const override;
    QCoro::Task<QStringList> resumed() override;
    QCoro::Task<void> finish() override;
    void clear() override;

private:
    SFTPBatch batch(bool append) const;

    // A child of the queue that owns the entry: it outlives it.
    Downloads &m_fetcher;
    // The target's: it may go first, and the copy with it.
    const QPointer<Relays> m_relays;
    const Item m_item;
    const Downloads::StampBox m_box;
};
