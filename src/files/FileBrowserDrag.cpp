#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/ServerDragData.h"
#include "platform/InstanceFolders.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr QLatin1StringView DragFolderPrefix{"Quillmere-drag-"};

// A folder the browser may remove as a drag folder: right inside our temporary folder, named
// as one, a folder itself and not a link to one.
bool isDragFolder(const QString &folder, const QString &temporary)
{
    const QFileInfo info(folder);
    if (!(info.fileName().startsWith(DragFolderPrefix) ||
          info.fileName().startsWith(FileBrowser::PreviewFolderPrefix)) ||
        QDir::cleanPath(info.path()) != QDir::cleanPath(temporary))
        return false;
    struct stat status {};
    return ::lstat(LocalPaths::bytes(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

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
    const QString folder = temporary.path + QLatin1Char('/') + DragFolderPrefix +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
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
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    const QString folder = QFileInfo(deliveredPath).path();
    if (!temporary.path.isEmpty() && isDragFolder(folder, temporary.path))
        LocalPaths::removeAll(folder);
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

void FileBrowser::removeOwnDragFolder(const QString &folder)
{
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (m_dragFolders.removeOne(folder) && !temporary.path.isEmpty() &&
        isDragFolder(folder, temporary.path))
        LocalPaths::removeAll(folder);
}

void FileBrowser::removeOwnDragFolders()
{
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    for (const QString &folder : std::as_const(m_dragFolders)) {
        if (!temporary.path.isEmpty() && isDragFolder(folder, temporary.path))
            LocalPaths::removeAll(folder);
    }
    m_dragFolders.clear();
    m_previews.clear();
}
