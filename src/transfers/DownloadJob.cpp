/*
 * Runs one download by handing its item, stamp box and batches to DownloadSteps. The staging
 * folder ties the calls together: the batches fetch into it, place() moves the item out of it, and
 * clear() deletes it.
 */
#include "transfers/DownloadJob.h"

#include "platform/Defaults.h"
#include "platform/TildePath.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/ServerSession.h"
#include "transfers/DownloadStaging.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <iterator>

// The order matters: the base class reads item before it is moved into m_item, and m_whole comes
// after m_item because batch() reads that member.
DownloadJob::DownloadJob(DownloadSteps &steps, Item item, DownloadSteps::StampBox box,
                         bool keepDates)
    : Transfer(RemoteOperations::lastComponent(item.path), false,
               TildePath::abbreviate(item.folder)),
      m_steps(steps), m_item(std::move(item)), m_box(std::move(box)), m_keepDates(keepDates),
      m_whole(batch(false, keepDates))
{
}

DownloadJob::~DownloadJob() = default;

SFTPBatch DownloadJob::batch(bool append, bool keepDates) const
{
    return DownloadSteps::stagedGet(m_item.path, m_item.staging, append, keepDates);
}

QCoro::Task<SFTPBatch> DownloadJob::planned()
{
    // The box may still be empty here: firstGet() fills it for a regular file. For a folder with
    // enough below it, a spread batch may come back in place of m_whole.
    return m_steps.firstGet(m_item.path, m_box, m_whole, m_item.staging, m_keepDates);
}

bool DownloadJob::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> DownloadJob::resumed()
{
    // The dates setting is read afresh for the appending batch, while m_whole keeps the one from
    // queueing. resumedGet() picks the appending batch only if the stamp is unchanged.
    const SFTPBatch rest = batch(true, m_steps.settings().get(Settings::FilesKeepDates));
    return m_steps.resumedGet(m_item.path, m_item.staging, m_box, m_whole, rest);
}

bool DownloadJob::needsPlacing() const
{
    return true;
}

QCoro::Task<void> DownloadJob::place()
{
    // moveIntoPlace() removes the staging folder itself after a successful move; when the move
    // fails, the folder stays.
    return m_steps.moveIntoPlace(id, QDir(m_item.staging).filePath(name), m_item.folder, name,
                                 m_item.replacing, m_item.reveal, m_item.staging);
}

void DownloadJob::clear()
{
    DownloadStaging::unstage(m_item.staging);
}

bool DownloadJob::keeps() const
{
    return true;
}

std::optional<QueuedTransfer> DownloadJob::saved() const
{
    QueuedTransfer record;
    record.host = m_steps.session().host().id;
    record.upload = false;
    record.local = m_item.folder;
    record.remote = m_item.path;
    record.temp = m_item.staging;
    if (m_item.replacing)
        record.choice = QStringLiteral("replace");
    // Copies the stamp as it stands now, not the shared box; it is empty when no stamp is known.
    record.source = *m_box;
    return record;
}

QString DownloadJob::failing(const QString &message)
{
    const QString &stagingFolder = m_item.staging;
    // With the disk full (in the system's words or the C locale's, as sftp may say it), the
    // partial data holds space the user needs now: it goes at once, and a resume starts over.
    const QString full[] = {LocalPaths::message(ENOSPC), LocalPaths::message(EDQUOT),
                            QStringLiteral("No space left on device"),
                            QStringLiteral("Disk quota exceeded")};
    // The words may stand anywhere in the message. The folder is deleted but not unstaged, as
    // resumedGet() makes it again.
    if (std::any_of(std::begin(full), std::end(full),
                    [&message](const QString &words) { return message.contains(words); }))
        LocalPaths::removeAll(stagingFolder);
    // The user knows the folder the item goes to, not its hidden staging folder.
    const QString target = QDir::cleanPath(m_item.folder);
    // With staging folder /data/in/.quillmere-1234ABCD, its file x.txt shows as /data/in/x.txt.
    // The form with the slash is replaced first, so that a download into / shows /x.txt and not
    // //x.txt.
    QString shown = message;
    shown.replace(stagingFolder + QLatin1Char('/'),
                  target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/'));
    return shown.replace(stagingFolder, target);
}
