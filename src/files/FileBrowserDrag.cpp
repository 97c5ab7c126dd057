/*
 * Hands server items to a drag and fetches each one when it is wanted. deliver downloads an item
 * into a temporary folder of its own and returns the local path, or none when that didn't work.
 * The folders are remembered in m_dragFolders until removeOwnDragFolders clears them away.
 */
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/ServerDragData.h"
#include "files/TemporaryFolders.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

std::unique_ptr<ServerDragData> FileBrowser::itemProvider(const QList<RemoteFile> &rows)
{
    QM_ASSERT_MAIN_THREAD();
    return std::make_unique<ServerDragData>(*this, rows);
}

QCoro::Task<std::optional<QString>> FileBrowser::deliver(RemoteFile row, QString path)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = m_services.transfers(*this);
    if (!queue)
        co_return std::nullopt;
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty()) {
        setProblem(temporary.error);
        co_return std::nullopt;
    }
    const QString folder = TemporaryFolders::named(temporary.path, TemporaryFolders::DragPrefix);
    // A folder that can't be made is reported by the download, which makes it too.
    LocalPaths::makePrivateFolder(folder);
    // Noted before the download is awaited, so that removeOwnDragFolders also finds the folder of
    // a download still running.
    m_dragFolders.append(folder);
    const std::optional<QString> local =
        co_await m_guard(queue->downloadOne(std::move(path), row.name, folder, false));
    if (!local) {
        // Refused, failed or stopped: nothing in it to keep.
        LocalPaths::removeAll(folder);
        // Only folders of running or finished downloads stay on the list.
        m_dragFolders.removeOne(folder);
    }
    co_return local;
}

void FileBrowser::removeOwnDragFolders()
{
    for (const QString &folder : std::as_const(m_dragFolders))
        TemporaryFolders::remove(folder, TemporaryFolders::DragPrefix);
    m_dragFolders.clear();
}
