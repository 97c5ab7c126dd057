#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/ServerDragData.h"
#include "files/TemporaryFolders.h"
#include "platform/InstanceFolders.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr QLatin1StringView DragFolderPrefix{"Quillmere-drag-"};

} // namespace

std::unique_ptr<ServerDragData> FileBrowser::itemProvider(const QList<RemoteFile> &rows)
{
    QM_ASSERT_MAIN_THREAD();
    return std::make_unique<ServerDragData>(*this, rows);
}

QCoro::Task<std::optional<QString>> FileBrowser::deliver(RemoteFile row, QString path)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = transfers();
    if (!queue)
        co_return std::nullopt;
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty()) {
        setProblem(temporary.error);
        co_return std::nullopt;
    }
    const QString folder = TemporaryFolders::named(temporary.path, DragFolderPrefix);
    // A folder that can't be made is reported by the download, which makes it too.
    LocalPaths::makePrivateFolder(folder);
    m_dragFolders.append(folder);
    const std::optional<QString> local =
        co_await m_guard(queue->downloadOne(std::move(path), row.name, folder, false));
    if (!local) {
        // Refused, failed or stopped: nothing in it to keep.
        LocalPaths::removeAll(folder);
        m_dragFolders.removeOne(folder);
    }
    co_return local;
}

void FileBrowser::removeDragFolder(const QString &deliveredPath)
{
    // Named by the delivered item, never by anything that could lead elsewhere.
    if (!QDir::isAbsolutePath(deliveredPath) || QDir::cleanPath(deliveredPath) != deliveredPath)
        return;
    TemporaryFolders::remove(QFileInfo(deliveredPath).path(), DragFolderPrefix);
}

void FileBrowser::removeDragFolders()
{
    const RuntimeDir::Result shared = RuntimeDir::sharedTemporaryFolder();
    if (shared.path.isEmpty())
        return;
    // This instance's items go and its folder is let go; then the folders of instances that
    // no longer run, and what earlier releases left beside them.
    // Another running instance's folder is locked and stays.
    if (const std::optional<QString> own = InstanceFolders::current(shared.path)) {
        InstanceFolders::removeItems(*own);
        InstanceFolders::release(shared.path);
    }
    InstanceFolders::sweep(shared.path);
}

void FileBrowser::removeOwnDragFolders()
{
    for (const QString &folder : std::as_const(m_dragFolders))
        TemporaryFolders::remove(folder, DragFolderPrefix);
    m_dragFolders.clear();
}
