#include "files/TemporaryFolders.h"

#include "platform/InstanceFolders.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <sys/stat.h>

namespace TemporaryFolders {

QString named(const QString &temporary, QLatin1StringView prefix)
{
    return temporary + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void remove(const QString &folder, QLatin1StringView prefix)
{
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty())
        return;
    const QFileInfo info(folder);
    if (!info.fileName().startsWith(prefix) ||
        QDir::cleanPath(info.path()) != QDir::cleanPath(temporary.path))
        return;
    struct stat status {};
    if (::lstat(LocalPaths::bytes(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode))
        LocalPaths::removeAll(folder);
}

void removeDragFolder(const QString &deliveredPath)
{
    // Named by the delivered item, never by anything that could lead elsewhere.
    if (!QDir::isAbsolutePath(deliveredPath) || QDir::cleanPath(deliveredPath) != deliveredPath)
        return;
    remove(QFileInfo(deliveredPath).path(), DragPrefix);
}

void removeDragFolders()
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

} // namespace TemporaryFolders
