#include "transfers/DownloadJob.h"

#include "platform/Defaults.h"
#include "platform/TildePath.h"
#include "remote/RemoteOperations.h"
#include "remote/ServerSession.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <QDir>

DownloadJob::DownloadJob(Downloads &downloads, Item item, Downloads::StampBox box, bool keepDates)
    : Transfer(RemoteOperations::lastComponent(item.path), false,
               TildePath::abbreviate(item.folder)),
      m_downloads(downloads), m_item(std::move(item)), m_box(std::move(box)),
      m_keepDates(keepDates), m_whole(batch(false, keepDates))
{
}

DownloadJob::~DownloadJob() = default;

SFTPBatch DownloadJob::batch(bool append, bool keepDates) const
{
    return Downloads::stagedGet(m_item.path, m_item.staging, append, keepDates);
}

QCoro::Task<QStringList> DownloadJob::planned()
{
    return m_downloads.firstGet(m_item.path, m_box, m_whole, m_item.staging, m_keepDates);
}

bool DownloadJob::resumable() const
{
    return true;
}

QCoro::Task<QStringList> DownloadJob::resumed()
{
    const SFTPBatch rest = batch(true, m_downloads.settings().get(Settings::FilesKeepDates));
    return m_downloads.resumedGet(m_item.path, m_item.staging, m_box, m_whole, rest);
}

bool DownloadJob::needsPlacing() const
{
    return true;
}

QCoro::Task<void> DownloadJob::place()
{
    return m_downloads.moveIntoPlace(id, QDir(m_item.staging).filePath(name), m_item.folder, name,
                                     m_item.replacing, m_item.reveal, m_item.staging);
}

void DownloadJob::clear()
{
    Downloads::unstage(m_item.staging);
}

bool DownloadJob::keeps() const
{
    return true;
}

std::optional<QueuedTransfer> DownloadJob::saved() const
{
    QueuedTransfer record;
    record.host = m_downloads.session().host().id;
    record.upload = false;
    record.local = m_item.folder;
    record.remote = m_item.path;
    record.temp = m_item.staging;
    if (m_item.replacing)
        record.choice = QStringLiteral("replace");
    record.source = *m_box;
    return record;
}

QString DownloadJob::failing(const QString &message)
{
    return Downloads::failedInto(message, m_item.staging, m_item.folder);
}
