#include "transfers/Downloads.h"

#include "files/FileBrowser.h"
#include "files/LocalName.h"
#include "platform/Defaults.h"
#include "platform/Failure.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/TildePath.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/ArrivedNames.h"
#include "transfers/DownloadJob.h"
#include "transfers/DragDelivery.h"
#include "transfers/ExistingFile.h"
#include "transfers/FolderSpread.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/stat.h>

Downloads::Downloads(FileBrowser &browser, TransferQueue &queue)
    : QObject(&queue), m_browser(browser), m_queue(queue)
{
}

ServerSession &Downloads::session() const
{
    return m_queue.session();
}

const Defaults &Downloads::settings() const
{
    return m_queue.settings();
}

QString Downloads::stagingName()
{
    return QString(StagingPrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

QSet<QString> &Downloads::staging()
{
    QM_ASSERT_MAIN_THREAD();
    static QSet<QString> folders;
    return folders;
}

void Downloads::removeStaging()
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &folder : std::as_const(staging()))
        LocalPaths::removeAll(folder);
    staging().clear();
}

QString Downloads::failedInto(const QString &message, const QString &stagingFolder,
                              const QString &folder)
{
    // With the disk full (in the system's words or the C locale's, as sftp may say it), the
    // partial data holds space the user needs now: it goes at once, and a resume starts over.
    const QString full[] = {LocalPaths::message(ENOSPC), LocalPaths::message(EDQUOT),
                            QStringLiteral("No space left on device"),
                            QStringLiteral("Disk quota exceeded")};
    if (std::any_of(std::begin(full), std::end(full),
                    [&message](const QString &words) { return message.contains(words); }))
        LocalPaths::removeAll(stagingFolder);
    // The user knows the folder the item goes to, not its hidden staging folder.
    const QString target = QDir::cleanPath(folder);
    QString shown = message;
    shown.replace(stagingFolder + QLatin1Char('/'),
                  target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/'));
    return shown.replace(stagingFolder, target);
}

QHash<QString, RemoteFile> Downloads::shown() const
{
    QHash<QString, RemoteFile> rows;
    const auto add = [this, &rows](const QList<RemoteFile> &list) {
        for (const RemoteFile &row : list) {
            const QString path = m_browser.remotePath(row);
            if (!rows.contains(path))
                rows.insert(path, row);
        }
    };
    add(m_browser.files());
    for (const QList<RemoteFile> &children : m_browser.children())
        add(children);
    return rows;
}

void Downloads::unstage(const QString &folder)
{
    LocalPaths::removeAll(folder);
    staging().remove(folder);
}

QCoro::Task<void> Downloads::unstaged(QString folder)
{
    // The future in a variable of its own: g++ 12 may destroy a temporary of an awaited
    // expression (the lambda here) twice.
    QFuture<void> removing =
        QtConcurrent::run(&readingPool(), [folder] { LocalPaths::removeAll(folder); });
    co_await removing;
    staging().remove(folder);
}

void Downloads::download(const QStringList &paths, const QString &folder, bool reveal,
                         const std::optional<QueuedTransfer> &restoring)
{
    QM_ASSERT_MAIN_THREAD();
    const ExistingFile policy = m_queue.settings().get(Settings::FilesExisting);
    // Their sizes and stamps.
    const QHash<QString, RemoteFile> rows = shown();

    for (const QString &path : paths) {
        const QString name = RemoteOperations::lastComponent(path);
        if (!SFTPBatch::carries(path)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        if (!LocalName::allowed(name)) {
            Q_EMIT problem(LocalName::refusal(name));
            continue;
        }
        bool replacing = restoring && restoring->choice == QStringLiteral("replace");
        const auto found = rows.constFind(path);
        const std::optional<RemoteFile> row =
            found != rows.constEnd() ? std::optional<RemoteFile>(*found) : std::nullopt;
        if (!restoring) {
            const QString existing = QDir(folder).filePath(name);
            if (LocalPaths::exists(existing)) {
                const std::optional<bool> replaces =
                    ExistingFiles::downloadReplaces(row, existing, policy);
                if (replaces == std::optional<bool>(false))
                    continue;
                replacing = replaces.value_or(false);
            }
        }
        const QString stagingFolder =
            restoring && restoring->temp ? *restoring->temp : QDir(folder).filePath(stagingName());
        if (!SFTPBatch::carries(stagingFolder)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        if (const std::optional<QString> refused = LocalPaths::makePrivateFolder(stagingFolder)) {
            Q_EMIT problem(*refused);
            continue;
        }
        staging().insert(stagingFolder);

        std::optional<qint64> size;
        StampBox box = std::make_shared<std::optional<QueuedTransfer::Stamp>>();
        if (row && row->isRegularFile()) {
            size = row->size;
            *box = QueuedTransfer::Stamp{row->size, row->modified};
        } else if (restoring) {
            *box = restoring->source;
        }
        auto job = std::make_unique<DownloadJob>(
            *this, DownloadJob::Item{path, folder, stagingFolder, replacing, reveal}, box,
            m_queue.settings().get(Settings::FilesKeepDates));
        job->size = size;
        job->target = folder;
        if (restoring)
            job->state = Transfer::State::Stopped;
        m_queue.enqueue(std::move(job));
    }
}

QCoro::Task<QStringList> Downloads::firstGet(QString path, StampBox box, SFTPBatch whole,
                                             QString staging, bool keepDates)
{
    // The stamp the partial data will belong to, when the list did not show the file.
    if (!*box) {
        const std::optional<RemoteFile> found = co_await m_guard(m_queue.session().rowAt(path));
        if (found && found->isRegularFile())
            *box = QueuedTransfer::Stamp{found->size, found->modified};
    }
    // No stamp: not a regular file, and get -r writes whatever is below it.
    if (!*box) {
        QStringList below = co_await m_guard(checkBelow(path));
        if (below.size() >= FolderSpread::LeastFiles) {
            const std::optional<SFTPBatch> spread =
                co_await m_guard(spreadGet(path, std::move(below), staging, keepDates));
            if (spread)
                co_return spread->runnable();
        }
    }
    co_return whole.runnable();
}

QCoro::Task<QStringList> Downloads::checkBelow(QString path)
{
    const QStringList below = co_await m_guard(m_queue.session().operations().below(path));
    for (const QString &relative : below) {
        if (const std::optional<QString> refused = LocalName::refusedPart(relative))
            throw RemoteFailure(LocalName::refusal(*refused));
    }
    co_return below;
}

QCoro::Task<std::optional<SFTPBatch>> Downloads::spreadGet(QString path, QStringList below,
                                                           QString staging, bool keepDates)
{
    // The folder's own row, for its mode: the one the browser shows, else its parent's
    // listing (a listing of the folder shows what is in it).
    const QString name = RemoteOperations::lastComponent(path);
    const QString parent = RemoteOperations::parentFolder(path);
    const auto named = [&name](const QList<RemoteFile> &rows) {
        const auto found =
            std::find_if(rows.cbegin(), rows.cend(),
                         [&name](const RemoteFile &item) { return item.name == name; });
        return found == rows.cend() ? std::nullopt : std::optional<RemoteFile>(*found);
    };
    std::optional<RemoteFile> row;
    if (parent == m_browser.path())
        row = named(m_browser.files());
    if (!row) {
        const std::optional<QList<RemoteFile>> beside =
            co_await m_guard(m_queue.session().folderRows(parent));
        if (beside)
            row = named(*beside);
    }
    if (!row || row->kind != RemoteFile::Kind::Folder)
        co_return std::nullopt;
    const std::optional<QList<RemoteFile>> inside =
        co_await m_guard(m_queue.session().folderRows(path));
    // below holds the names exactly, as find gave them: a listing prints some bytes of a name
    // ambiguously.
    if (!inside || inside->size() < 2)
        co_return std::nullopt;
    QSet<QString> exact;
    for (const QString &relative : below) {
        if (!relative.contains(QLatin1Char('/')))
            exact.insert(relative);
    }
    if (exact.size() != inside->size())
        co_return std::nullopt;
    // Folders first: they are likely the larger part, and the lanes are dealt in turn.
    QList<RemoteFile> items = *inside;
    for (const RemoteFile &item : std::as_const(items)) {
        if (!exact.contains(item.name))
            co_return std::nullopt;
    }
    std::stable_sort(items.begin(), items.end(), [](const RemoteFile &a, const RemoteFile &b) {
        const bool folderA = a.kind == RemoteFile::Kind::Folder;
        const bool folderB = b.kind == RemoteFile::Kind::Folder;
        return folderA != folderB ? folderA : a.size > b.size;
    });
    SFTPBatch::Options options;
    options.keepDates = keepDates;
    SFTPBatch::Options folderOptions = options;
    folderOptions.recursive = true;
    const QString root = QDir(staging).filePath(name);
    SFTPBatch lines;
    lines.progress();
    for (const RemoteFile &item : std::as_const(items)) {
        const QString from = Paths::joined(path, item.name);
        // What "get -r" leaves out: links, and what is neither a file nor a folder.
        if (item.kind == RemoteFile::Kind::Folder)
            lines.unit().get(from, root, folderOptions);
        else if (item.isRegularFile())
            lines.unit().get(from, QDir(root).filePath(item.name), options);
    }
    lines.gathered();
    // A name that no line can carry: the folder comes whole, "get -r" walking it itself.
    if (lines.refused())
        co_return std::nullopt;
    // As "get -r" makes it: the server folder's mode, always open to its owner.
    const int mode = (SFTP::permissions(row->mode).value_or(0700) & 0777) | 0700;
    if (::mkdir(LocalPaths::bytes(root).constData(), mode_t(mode)) != 0)
        co_return std::nullopt;
    co_return lines;
}

QCoro::Task<QStringList> Downloads::checkedGet(QString path, QStringList lines)
{
    const std::optional<RemoteFile> found = co_await m_guard(m_queue.session().rowAt(path));
    if (!found || !found->isRegularFile())
        co_await m_guard(checkBelow(path));
    co_return lines;
}

QCoro::Task<QStringList> Downloads::resumedGet(QString path, QString staging, StampBox box,
                                               SFTPBatch whole, SFTPBatch rest)
{
    const QString partial = QDir(staging).filePath(RemoteOperations::lastComponent(path));
    bool file = false;
    if (*box) {
        const std::optional<RemoteFile> found = co_await m_guard(m_queue.session().rowAt(path));
        if (found && found->isRegularFile()) {
            file = true;
            const QueuedTransfer::Stamp now{found->size, found->modified};
            if (now == **box) {
                // Removed after a full disk: the append then writes a new file.
                LocalPaths::makePrivateFolder(staging);
                co_return rest.runnable();
            }
            *box = now;
        }
    }
    // What is below a folder may have changed while the entry waited.
    if (!file)
        co_await m_guard(checkBelow(path));
    // Nothing proves the partial data belongs to the server's item as it is now.
    LocalPaths::removeAll(partial);
    LocalPaths::makePrivateFolder(staging);
    co_return whole.runnable();
}

QCoro::Task<void> Downloads::arrivedChecked(QString item)
{
    // Each future in a variable of its own: g++ 12 may destroy a temporary of an awaited
    // expression (the lambda here) twice.
    QFuture<std::optional<QString>> checking =
        QtConcurrent::run(&localFilesPool(), [item] { return ArrivedNames::refused(item); });
    const std::optional<QString> refused =
        co_await m_guard.awaited<std::optional<QString>>(std::move(checking));
    if (!refused)
        co_return;
    // Nothing of it stays, nor goes where the user looks.
    QFuture<void> removing =
        QtConcurrent::run(&localFilesPool(), [item] { LocalPaths::removeAll(item); });
    co_await m_guard.awaited<void>(std::move(removing));
    throw RemoteFailure(LocalName::refusal(*refused));
}

QCoro::Task<void> Downloads::moveIntoPlace(QUuid id, QString staged, QString folder, QString name,
                                           bool replacing, bool reveal, QString stagingFolder)
{
    co_await m_guard(arrivedChecked(staged));
    QString target = replacing ? QDir(folder).filePath(name) : SFTP::unused(name, folder);
    // Why the item a Replace was to replace stays, the download beside it: never deleted.
    std::optional<QString> kept;
    if (replacing && LocalPaths::exists(target)) {
        kept = co_await m_guard.awaited<std::optional<QString>>(LocalPaths::movingToTrash(target));
        if (kept)
            target = SFTP::unused(name, folder);
    }
    int error = LocalPaths::moveToFree(staged, target);
    // Taken meanwhile: the next free name, never over it.
    for (int tries = 0; error == EEXIST && tries < 100; ++tries) {
        target = SFTP::unused(name, folder);
        error = LocalPaths::moveToFree(staged, target);
    }
    if (error != 0) {
        m_queue.failMoving(id, LocalPaths::message(error));
        co_return;
    }
    if (reveal)
        FileManager::reveal({target});
    unstage(stagingFolder);
    Q_EMIT downloaded(target, !kept);
    if (kept)
        Q_EMIT problem(tr("Downloaded “%1” beside “%2”, which can't be moved to the trash: %3")
                           .arg(RemoteText::shown(QFileInfo(target).fileName()),
                                RemoteText::shown(name), *kept));
}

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
    options.recursive = true;
    SFTPBatch batch;
    batch.progress().get(path, target, options);
    if (const std::optional<QString> refused = batch.refusal()) {
        Q_EMIT problem(*refused);
        co_return std::nullopt;
    }
    const QStringList lines = batch.lines();
    // The entry is listed at once, in the order asked for.
    const bool done = co_await m_guard(
        m_queue.enqueue(std::make_unique<DragDelivery>(*this, path, name, target, lines)));
    if (!done) {
        LocalPaths::removeAll(target);
        co_return std::nullopt;
    }
    Q_EMIT downloaded(target, announce);
    co_return target;
}

SFTPBatch Downloads::stagedGet(const QString &path, const QString &staging, bool append,
                               bool keepDates)
{
    SFTPBatch::Options options;
    options.append = append;
    options.keepDates = keepDates;
    options.recursive = true;
    SFTPBatch lines;
    return lines.progress().get(path, staging, options);
}

QString Downloads::lineBreakRefusal()
{
    // sftp can't be told such a name: a batch line ends at the line break.
    return tr("Quillmere can't download names with a line break.");
}
