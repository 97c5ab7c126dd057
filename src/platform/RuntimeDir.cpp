#include "platform/RuntimeDir.h"

#include "platform/InstanceFolders.h"
#include "platform/Logging.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The translation context of this file's texts.
struct RuntimeDirMessages {
    Q_DECLARE_TR_FUNCTIONS(RuntimeDir)
};
} // namespace

QString RuntimeDir::privateFolderError(const QString &path, uint uid)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return RuntimeDirMessages::tr("Can't read the folder %1: %2")
            .arg(path, SystemError::message(errno));
    if (!S_ISDIR(st.st_mode))
        return RuntimeDirMessages::tr("%1 is not a folder.").arg(path);
    if (st.st_uid != uid)
        return RuntimeDirMessages::tr("The folder %1 belongs to another user.").arg(path);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return RuntimeDirMessages::tr("The folder %1 can be written by other users.").arg(path);
    return {};
}

RuntimeDir::Result RuntimeDir::privateFolder(const QString &base, uint uid)
{
    return ownFolder(QDir(base).filePath(QStringLiteral("quillmere-%1").arg(uid)), uid);
}

RuntimeDir::Result RuntimeDir::ownFolder(const QString &path, uint uid)
{
    const QByteArray native = QFile::encodeName(path);
    const QString above = QFileInfo(path).path();
    if (!QDir().mkpath(above))
        return {{}, RuntimeDirMessages::tr("Can't create the folder %1.").arg(above)};
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {{},
                RuntimeDirMessages::tr("Can't create the folder %1: %2")
                    .arg(path, SystemError::message(errno))};

    // Ours but opened up: made private again rather than refused. lstat first, so that a link
    // in its place is never followed.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {{},
                RuntimeDirMessages::tr("Can't make the folder %1 private: %2")
                    .arg(path, SystemError::message(errno))};

    if (QString error = privateFolderError(path, uid); !error.isEmpty())
        return {{}, error};
    return {path, {}};
}

RuntimeDir::Result RuntimeDir::temporaryFolder()
{
    const Result shared = sharedTemporaryFolder();
    if (shared.path.isEmpty())
        return shared;
    if (const std::optional<QString> own = InstanceFolders::current(shared.path))
        return {*own, {}};
    return {{},
            RuntimeDirMessages::tr("Can't create a folder in %1: %2")
                .arg(shared.path, SystemError::message(errno))};
}

RuntimeDir::Result RuntimeDir::sharedTemporaryFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // The variable must name an absolute path; anything else is ignored, as the base
    // directory rules say.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    // The folder that holds it is held to the same rule: whoever may change its entries may
    // put a folder of their own in place of ours once it has been checked.
    const QString application = cache + QStringLiteral("/Quillmere");
    if (const Result above = ownFolder(application, ::getuid()); above.path.isEmpty())
        return above;
    return ownFolder(application + QStringLiteral("/tmp"), ::getuid());
}

RuntimeDir::Result RuntimeDir::resolve(const QString &xdgRuntimeDir, const QString &tmpBase,
                                       uint uid)
{
    if (!xdgRuntimeDir.isEmpty()) {
        const QString error = privateFolderError(xdgRuntimeDir, uid);
        if (error.isEmpty())
            return {xdgRuntimeDir, {}};
        qCWarning(lcApp).noquote() << "Not using XDG_RUNTIME_DIR:" << error;
    }
    return privateFolder(tmpBase, uid);
}

RuntimeDir::Result RuntimeDir::get()
{
    static const Result result =
        resolve(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), ::getuid());
    return result;
}

RuntimeDir::Result RuntimeDir::shortFolder()
{
    return privateFolder(QStringLiteral("/tmp"), ::getuid());
}
