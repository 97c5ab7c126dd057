#include "platform/FileManager.h"

#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <sys/stat.h>
#include <utility>

void FileManager::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher *finished) {
                         if (finished->isError())
                             QDesktopServices::openUrl(folder);
                         finished->deleteLater();
                     });
}

namespace {

// Types whose files a handler starts as programs (or, for a launcher, whose handler starts
// the program it names), compared with a file's own type only: scripts such as Python or
// JSON data inherit application/x-executable and still open as documents.
const char *const launcherTypes[] = {"application/x-desktop"};
const char *const programTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/vnd.microsoft.portable-executable",
    "application/x-ms-dos-executable",
    "application/x-msi",
    "application/java-archive",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/x-shellscript",
    "application/x-csh",
};

template <size_t N> bool isOneOf(const QMimeType &type, const char *const (&names)[N])
{
    QStringList own = type.aliases();
    own.prepend(type.name());
    for (const char *name : names) {
        if (own.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

QString translated(const char *text, const QString &name)
{
    return QCoreApplication::translate("FileManager", text).arg(name);
}

FileManager::Opener &opener()
{
    static FileManager::Opener current;
    return current;
}

} // namespace

bool FileManager::isProgramType(const QMimeType &type)
{
    return isOneOf(type, launcherTypes) || isOneOf(type, programTypes);
}

std::optional<QString> FileManager::openRefusal(const QString &path)
{
    const QString name = Text::withoutInvisibleControls(QFileInfo(path).fileName());
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return translated(
            QT_TRANSLATE_NOOP("FileManager", "“%1” can't be opened: it no longer exists."), name);
    if (S_ISDIR(status.st_mode))
        return translated(QT_TRANSLATE_NOOP("FileManager", "“%1” is a folder."), name);
    if (!S_ISREG(status.st_mode))
        return translated(
            QT_TRANSLATE_NOOP(
                "FileManager",
                "“%1” is not a regular file (a device, pipe or socket), so it is not opened."),
            name);
    // By name and by content: a program named like a picture is still a program to a
    // handler that looks inside.
    const QMimeDatabase types;
    const QMimeType byDefault = types.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    const QMimeType byContent = types.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (isOneOf(byDefault, launcherTypes) || isOneOf(byContent, launcherTypes))
        return translated(QT_TRANSLATE_NOOP("FileManager",
                                            "“%1” is a launcher: opening it would start a program. "
                                            "Quillmere opens files only as documents."),
                          name);
    if (isOneOf(byDefault, programTypes) || isOneOf(byContent, programTypes))
        return translated(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is a program or a script: opening it would run it. "
                              "Quillmere opens files only as documents."),
            name);
    if (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return translated(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is marked as executable: opening it could run it. "
                              "Quillmere opens files only as documents."),
            name);
    return std::nullopt;
}

std::optional<QString> FileManager::open(const QString &path)
{
    Q_ASSERT(isMainThread());
    if (std::optional<QString> refusal = openRefusal(path))
        return refusal;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const bool handed = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (handed)
        return std::nullopt;
    return translated(QT_TRANSLATE_NOOP("FileManager", "No application is set up to open “%1”."),
                      Text::withoutInvisibleControls(QFileInfo(path).fileName()));
}

std::optional<QString> FileManager::openFolder(const QString &path)
{
    Q_ASSERT(isMainThread());
    const QFileInfo info(path);
    const QString name = Text::withoutInvisibleControls(info.fileName());
    if (!info.isDir())
        return translated(QT_TRANSLATE_NOOP("FileManager", "“%1” is not a folder."), name);
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    const bool handed = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (handed)
        return std::nullopt;
    return translated(QT_TRANSLATE_NOOP("FileManager", "No file manager is set up to show “%1”."),
                      name);
}

FileManager::OpenerOverride::OpenerOverride(Opener replacement)
    : m_previous(std::exchange(opener(), std::move(replacement)))
{
}

FileManager::OpenerOverride::~OpenerOverride()
{
    opener() = std::move(m_previous);
}
