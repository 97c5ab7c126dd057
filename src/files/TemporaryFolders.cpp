#include "files/TemporaryFolders.h"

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

} // namespace TemporaryFolders
