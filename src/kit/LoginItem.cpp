#include "kit/LoginItem.h"

#include "kit/DesktopEntry.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace LoginItem {

namespace {

// A desktop entry is a few lines; anything much larger is not ours.
constexpr qint64 MaxEntrySize = 64 * 1024;

QString executable()
{
    return QCoreApplication::applicationFilePath();
}

// Whatever is at the entry's place that is not a plain file goes first: a link would make the
// write land in the file it points at, and a file we cannot read or write would keep its
// mode through the atomic replace.
bool clearPlace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return true;
    if (!info.isSymLink() && info.isFile() && info.isReadable() && info.isWritable())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir().rmdir(path);
    return QFile::remove(path);
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/autostart/") + DesktopEntry::Id + QLatin1String(".desktop");
}

bool isOn()
{
    const QFileInfo info(entryPath());
    // Only a plain file is read: opening a pipe or device left there could block or never end.
    if (!info.isFile() || info.size() > MaxEntrySize)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto keys = DesktopEntry::read(file.read(MaxEntrySize + 1));
    if (!keys)
        return false;
    return keys->value(QStringLiteral("Type")) == QLatin1String("Application") &&
           keys->value(QStringLiteral("Exec")) == DesktopEntry::exec(executable()) &&
           keys->value(QStringLiteral("Hidden")) != QLatin1String("true");
}

bool waitsForApproval()
{
    return false;
}

void set(bool on)
{
    const QString path = entryPath();
    if (!on) {
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
            qCWarning(lcApp) << "Could not remove the autostart entry" << path;
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !clearPlace(path)) {
        qCWarning(lcApp) << "Could not make room for the autostart entry" << path;
        return;
    }
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                             QFile::ReadGroup | QFile::ReadOther) &&
                         file.write(DesktopEntry::forExecutable(executable())) >= 0 &&
                         file.commit();
    if (!written)
        qCWarning(lcApp) << "Could not write the autostart entry" << path << file.errorString();
}

void registerAgain()
{
    if (isOn())
        set(true);
}

} // namespace LoginItem
