/*
 * Fetches one item into its staging folder with the get steps of m_fetcher: planned() starts with
 * a whole get, and resumed() passes both a whole and an appending batch. The folder's way out is
 * either finish(), which offers it to the hand-over, or clear(), which removes it.
 */
#include "transfers/RelayFetch.h"

#include "remote/RemoteOperations.h"
#include "transfers/DownloadStaging.h"

#include <QCoroTask>

// The base is built before the members, so item.path is still intact there; item is moved from
// only afterwards.
RelayFetch::RelayFetch(DownloadSteps &fetcher, HandOver handOver, Item item,
                       DownloadSteps::StampBox box, QString server)
    : Transfer(RemoteOperations::lastComponent(item.path), false, std::move(server)),
      m_fetcher(fetcher), m_handOver(std::move(handOver)), m_item(std::move(item)),
      m_box(std::move(box))
{
}

RelayFetch::~RelayFetch() = default;

SFTPBatch RelayFetch::batch(bool append) const
{
    // With the source item's dates, as the upload sends it on.
    return DownloadSteps::stagedGet(m_item.path, m_item.staging, append, true);
}

QCoro::Task<SFTPBatch> RelayFetch::planned()
{
    return m_fetcher.firstGet(m_item.path, m_box, batch(false), m_item.staging, true);
}

bool RelayFetch::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> RelayFetch::resumed()
{
    return m_fetcher.resumedGet(m_item.path, m_item.staging, m_box, batch(false), batch(true));
}

QCoro::Task<void> RelayFetch::finish()
{
    // On true the receiver has taken charge of the staging folder, so it must stay; on false
    // nobody has, and it goes here.
    if (!m_handOver(m_item))
        return DownloadStaging::unstaged(m_item.staging);
    return nothing();
}

void RelayFetch::clear()
{
    DownloadStaging::unstaged(m_item.staging);
}
