#include "platform/RuntimeDir.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(RuntimeDir)
};
} // namespace

RuntimeDir::Result RuntimeDir::resolve(const QString &xdgRuntimeDir, const QString &tmpBase,
                                       uint uid)
{
    if (!xdgRuntimeDir.isEmpty())
        return {xdgRuntimeDir, {}};

    const QString path = QDir(tmpBase).filePath(QStringLiteral("quillmere-%1").arg(uid));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {{},
                Messages::tr("Can't create the folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(strerror(errno)))};

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {{},
                Messages::tr("Can't read the folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(strerror(errno)))};
    if (!S_ISDIR(st.st_mode))
        return {{}, Messages::tr("%1 is not a folder.").arg(path)};
    if (st.st_uid != uid)
        return {{}, Messages::tr("The folder %1 belongs to another user.").arg(path)};
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {{},
                Messages::tr("Can't make the folder %1 private: %2")
                    .arg(path, QString::fromLocal8Bit(strerror(errno)))};
    return {path, {}};
}

RuntimeDir::Result RuntimeDir::get()
{
    static const Result result =
        resolve(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), ::getuid());
    return result;
}
