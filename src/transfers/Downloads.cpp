/*
 * Turns requests for server items into queue jobs, along two paths. download() checks each item,
 * settles what happens to an existing local one, prepares a staging folder and queues a
 * DownloadJob without waiting for it. downloadOne() skips staging: it picks a free local name,
 * queues a DragDelivery and awaits its end. Both kinds of job run with the shared DownloadSteps,
 * whose signals are passed on from here, except for a failed move, which goes back to the queue
 * entry. Refusals are told through problem().
 */
#include "transfers/Downloads.h"

#include "files/LocalName.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/DownloadJob.h"
#include "transfers/DownloadSteps.h"
#include "transfers/DragDelivery.h"
#include "transfers/ExistingFile.h"
#include "transfers/JobQueue.h"
#include "transfers/ShownServer.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <QDir>
#include <QHash>

Downloads::Downloads(JobQueue &queue, const ShownServer &shown, QObject *parent)
    : QObject(parent), m_queue(queue), m_shown(shown),
      m_steps(new DownloadSteps(
          queue.session(), queue.settings(),
          [&shown](const QString &folder) -> std::optional<QList<RemoteFile>> {
              // Only the rows of the folder on view can answer; none says the listing is not
              // known, which differs from an empty folder.
              if (folder != shown.folder())
                  return std::nullopt;
              return shown.rows();
          },
          this))
{
    connect(m_steps, &DownloadSteps::problem, this, &Downloads::problem);
    connect(m_steps, &DownloadSteps::downloaded, this, &Downloads::downloaded);
    connect(m_steps, &DownloadSteps::movingFailed, this,
            [&queue](const QUuid &id, const QString &message) { queue.failMoving(id, message); });
}

QHash<QString, RemoteFile> Downloads::shown() const
{
    QHash<QString, RemoteFile> rows;
    const auto add = [this, &rows](const QList<RemoteFile> &list) {
        for (const RemoteFile &row : list) {
            const QString path = m_shown.pathOf(row);
            if (!rows.contains(path))
                rows.insert(path, row);
        }
    };
    // The browser's own folder goes in first, so its row wins over a row of an expanded subfolder
    // with the same path.
    add(m_shown.rows());
    const QHash<QString, QList<RemoteFile>> expanded = m_shown.expanded();
    for (const QList<RemoteFile> &children : expanded)
        add(children);
    return rows;
}

void Downloads::download(const QStringList &paths, const QString &folder, bool reveal,
                         const std::optional<QueuedTransfer> &restoring)
{
    QM_ASSERT_MAIN_THREAD();
    const ExistingFile policy = m_queue.settings().get(Settings::FilesExisting);
    // Their sizes and stamps.
    const QHash<QString, RemoteFile> rows = shown();

    // Each path stands alone: a refused one is reported and the loop goes on, so the others are
    // still queued.
    for (const QString &path : paths) {
        const QString name = RemoteOperations::lastComponent(path);
        if (!SFTPBatch::carries(path)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        // The server's name becomes a local file name, so it is checked before a local path is
        // built from it.
        if (!LocalName::allowed(name)) {
            Q_EMIT problem(LocalName::refusal(name));
            continue;
        }
        // A restored item keeps the choice in its record. The policy is not asked again, so a
        // setting changed since does not alter it.
        bool replacing = restoring && restoring->choice == QStringLiteral("replace");
        const auto found = rows.constFind(path);
        const std::optional<RemoteFile> row =
            found != rows.constEnd() ? std::optional<RemoteFile>(*found) : std::nullopt;
        if (!restoring) {
            const QString existing = QDir(folder).filePath(name);
            if (LocalPaths::exists(existing)) {
                const std::optional<bool> replaces =
                    ExistingFiles::downloadReplaces(row, existing, policy);
                // Only an outright false skips the item; an empty answer does not equal it and
                // leaves replacing false. Under Size, a local file of 100 bytes against a row of
                // 120 gives true and is replaced, 100 against 100 is skipped, and a path with no
                // row gives none.
                if (replaces == std::optional<bool>(false))
                    continue;
                replacing = replaces.value_or(false);
            }
        }
        // A restored record goes back to the staging folder it names, where its partial data would
        // be.
        const QString stagingFolder = restoring && restoring->temp
                                          ? *restoring->temp
                                          : QDir(folder).filePath(DownloadStaging::name());
        // A new staging path contains folder, so this also catches a line break in the
        // destination, before anything is made on disk.
        if (!SFTPBatch::carries(stagingFolder)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        if (const std::optional<QString> refused = LocalPaths::makePrivateFolder(stagingFolder)) {
            Q_EMIT problem(*refused);
            continue;
        }
        // Listed once it exists and before the job is queued, since the job may run at once.
        DownloadStaging::folders().insert(stagingFolder);

        std::optional<qint64> size;
        DownloadSteps::StampBox box = std::make_shared<std::optional<QueuedTransfer::Stamp>>();
        if (row && row->isRegularFile()) {
            size = row->size;
            *box = QueuedTransfer::Stamp{row->size, row->modified};
        } else if (restoring) {
            *box = restoring->source;
        }
        auto job = std::make_unique<DownloadJob>(
            *m_steps, DownloadJob::Item{path, folder, stagingFolder, replacing, reveal}, box,
            m_queue.settings().get(Settings::FilesKeepDates));
        // Empty for a folder, a link or an item without a row; 0 would claim an empty file.
        job->size = size;
        job->target = folder;
        if (restoring)
            job->state = Transfer::State::Stopped;
        // The stopped state has to be set by now, or enqueue() would run a restored job at once.
        // The task is not awaited, so the loop doesn't wait for a download to end.
        m_queue.enqueue(std::move(job));
    }
}

// The strings are taken by value because the coroutine still uses them after it was suspended,
// when the caller's own may be gone.
QCoro::Task<std::optional<QString>> Downloads::downloadOne(QString path, QString name,
                                                           QString folder, bool announce)
{
    QM_ASSERT_MAIN_THREAD();
    if (!SFTPBatch::carries(path)) {
        Q_EMIT problem(lineBreakRefusal());
        co_return std::nullopt;
    }
    if (!LocalName::allowed(name)) {
        Q_EMIT problem(LocalName::refusal(name));
        co_return std::nullopt;
    }
    if (const std::optional<QString> refused = LocalPaths::makeFolder(folder)) {
        Q_EMIT problem(*refused);
        co_return std::nullopt;
    }
    const QString target = SFTP::unused(name, folder);
    SFTPBatch::Options options;
    options.keepDates = m_queue.settings().get(Settings::FilesKeepDates);
    // Nothing here says whether path is a file or a folder; a recursive get fetches either.
    options.recursive = true;
    SFTPBatch batch;
    batch.progress().get(path, target, options);
    // The batch keeps a refusal instead of returning it from get(), so it has to be asked before
    // the job is queued.
    if (const std::optional<QString> refused = batch.refusal()) {
        Q_EMIT problem(*refused);
        co_return std::nullopt;
    }
    // The entry is listed at once, in the order asked for.
    const bool done = co_await m_guard(
        m_queue.enqueue(std::make_unique<DragDelivery>(*m_steps, path, name, target, batch)));
    // A failed run may leave part of the item at target, which was an unused name when it was
    // picked.
    if (!done) {
        LocalPaths::removeAll(target);
        co_return std::nullopt;
    }
    Q_EMIT downloaded(target, announce);
    co_return target;
}

QString Downloads::lineBreakRefusal()
{
    // sftp can't be told such a name: a batch line ends at the line break.
    return tr("Quillmere can't download names with a line break.");
}
