#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"
#include "remote/RemoteText.h"

#include <QCoroTask>
#include <QFileInfo>

namespace {

FileBrowser::TransfersMaker &maker()
{
    static FileBrowser::TransfersMaker made = nullptr;
    return made;
}

} // namespace

void FileBrowser::setTransfersMaker(TransfersMaker make)
{
    QM_ASSERT_MAIN_THREAD();
    maker() = make;
}

FileTransfers *FileBrowser::transfers()
{
    QM_ASSERT_MAIN_THREAD();
    return maker() ? &maker()(*this) : nullptr;
}

void FileBrowser::download(const QList<RemoteFile> &rows, const QString &folder, bool reveal)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = transfers();
    Q_ASSERT(queue);
    if (rows.isEmpty() || !queue)
        return;
    QStringList paths;
    for (const RemoteFile &row : rows)
        paths.append(remotePath(row));
    queue->download(paths, folder, reveal);
}

void FileBrowser::upload(const QStringList &localPaths, const std::optional<QString> &into)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = transfers();
    Q_ASSERT(queue);
    if (localPaths.isEmpty() || !queue)
        return;
    queue->upload(localPaths, into);
}

void FileBrowser::bring(const QStringList &paths, FileBrowser *source, const QString &folder)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = transfers();
    Q_ASSERT(queue);
    if (!source || !queue)
        return;
    queue->bring(paths, source, folder);
}

void FileBrowser::addDownloaded(const QString &localPath, bool announce)
{
    QM_ASSERT_MAIN_THREAD();
    ++m_downloaded;
    Q_EMIT downloadedChanged();
    if (!announce)
        return;
    const QFileInfo info(localPath);
    setNotice(
        tr("Downloaded “%1” to %2.")
            .arg(RemoteText::shown(info.fileName()), TildePath::abbreviate(info.absolutePath())));
}
