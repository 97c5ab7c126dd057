#include "transfers/DownloadSteps.h"

#include "files/LocalName.h"
#include "platform/Failure.h"
#include "platform/FileManager.h"
#include "platform/Paths.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/ArrivedNames.h"
#include "transfers/DownloadStaging.h"
#include "transfers/FolderSpread.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

DownloadSteps::DownloadSteps(ServerSession &session, const Defaults &settings, ShownRows shownRows,
                             QObject *parent)
    : QObject(parent), m_session(session), m_settings(settings), m_shownRows(std::move(shownRows))
{
}

QCoro::Task<SFTPBatch> DownloadSteps::firstGet(QString path, StampBox box, SFTPBatch whole,
                                               QString staging, bool keepDates)
{
    // The stamp the partial data will belong to, when the list did not show the file.
    if (!*box) {
        const std::optional<RemoteFile> found = co_await m_guard(m_session.rowAt(path));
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
                co_return *spread;
        }
    }
    co_return whole;
}

QCoro::Task<QStringList> DownloadSteps::checkBelow(QString path)
{
    const QStringList below = co_await m_guard(m_session.operations().below(path));
    for (const QString &relative : below) {
        if (const std::optional<QString> refused = LocalName::refusedPart(relative))
            throw RemoteFailure(LocalName::refusal(*refused));
    }
    co_return below;
}

QCoro::Task<std::optional<SFTPBatch>> DownloadSteps::spreadGet(QString path, QStringList below,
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
    if (const std::optional<QList<RemoteFile>> shown = m_shownRows(parent))
        row = named(*shown);
    if (!row) {
        const std::optional<QList<RemoteFile>> beside =
            co_await m_guard(m_session.folderRows(parent));
        if (beside)
            row = named(*beside);
    }
    if (!row || row->kind != RemoteFile::Kind::Folder)
        co_return std::nullopt;
    const std::optional<QList<RemoteFile>> inside = co_await m_guard(m_session.folderRows(path));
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

QCoro::Task<SFTPBatch> DownloadSteps::checkedGet(QString path, SFTPBatch get)
{
    const std::optional<RemoteFile> found = co_await m_guard(m_session.rowAt(path));
    if (!found || !found->isRegularFile())
        co_await m_guard(checkBelow(path));
    co_return get;
}

QCoro::Task<SFTPBatch> DownloadSteps::resumedGet(QString path, QString staging, StampBox box,
                                                 SFTPBatch whole, SFTPBatch rest)
{
    const QString partial = QDir(staging).filePath(RemoteOperations::lastComponent(path));
    bool file = false;
    if (*box) {
        const std::optional<RemoteFile> found = co_await m_guard(m_session.rowAt(path));
        if (found && found->isRegularFile()) {
            file = true;
            const QueuedTransfer::Stamp now{found->size, found->modified};
            if (now == **box) {
                // Removed after a full disk: the append then writes a new file.
                LocalPaths::makePrivateFolder(staging);
                co_return rest;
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
    co_return whole;
}

QCoro::Task<void> DownloadSteps::arrivedChecked(QString item)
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

QCoro::Task<void> DownloadSteps::moveIntoPlace(QUuid id, QString staged, QString folder,
                                               QString name, bool replacing, bool reveal,
                                               QString stagingFolder)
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
        Q_EMIT movingFailed(id, LocalPaths::message(error));
        co_return;
    }
    if (reveal)
        FileManager::reveal({target});
    DownloadStaging::unstage(stagingFolder);
    Q_EMIT downloaded(target, !kept);
    if (kept)
        Q_EMIT problem(
            QCoreApplication::translate(
                "Downloads", "Downloaded “%1” beside “%2”, which can't be moved to the trash: %3")
                .arg(RemoteText::shown(QFileInfo(target).fileName()), RemoteText::shown(name),
                     *kept));
}

SFTPBatch DownloadSteps::stagedGet(const QString &path, const QString &staging, bool append,
                                   bool keepDates)
{
    SFTPBatch::Options options;
    options.append = append;
    options.keepDates = keepDates;
    options.recursive = true;
    SFTPBatch lines;
    return lines.progress().get(path, staging, options);
}
