#include "platform/FileManager.h"

#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <iterator>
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
// JSON data inherit application/x-executable and still open as documents. Some of them are
// filed under text/ (a shell script's alias, Windows scripts and registry files), so they
// are refused before the list of documents is asked.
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
    "text/vbscript",
    "text/vbscript.encode",
    "text/x-ms-regedit",
};

// The documents that are opened with the desktop's handler: text (source code and data
// included), pictures, sound, video, pages, office documents and the archives that a viewer
// shows. Anything else (packages, installers, Java and Flatpak launch files, Windows
// shortcuts and scripts, types nobody knows) may make its handler run or install something,
// so it is only shown in the file manager. A type counts by its own name or an alias, never
// by what it inherits: an Android package is a ZIP archive and a Java launch file XML text.
const char *const documentFamilies[] = {
    "text/",
    "image/",
    "audio/",
    "video/",
    "application/vnd.oasis.opendocument.",
    "application/vnd.openxmlformats-officedocument.",
};
const char *const documentTypes[] = {
    // Text filed under application/.
    "application/json",
    "application/javascript",
    "application/ecmascript",
    "application/xml",
    "application/x-yaml",
    "application/toml",
    "application/sql",
    "application/x-php",
    "application/x-perl",
    "application/x-ruby",
    "application/x-awk",
    // Pages.
    "application/pdf",
    "application/postscript",
    "application/epub+zip",
    "application/rtf",
    // Office documents.
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    // Archives.
    "application/zip",
    "application/x-tar",
    "application/gzip",
    "application/x-compressed-tar",
    "application/x-bzip",
    "application/x-bzip-compressed-tar",
    "application/x-xz",
    "application/x-xz-compressed-tar",
    "application/zstd",
    "application/x-zstd-compressed-tar",
    "application/x-7z-compressed",
    "application/vnd.rar",
};

// A type's own name and its aliases.
QStringList ownNames(const QMimeType &type)
{
    QStringList own = type.aliases();
    own.prepend(type.name());
    return own;
}

template <size_t N> bool isOneOf(const QMimeType &type, const char *const (&names)[N])
{
    const QStringList own = ownNames(type);
    for (const char *name : names) {
        if (own.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

bool isDocumentListed(const QMimeType &type)
{
    if (isOneOf(type, documentTypes))
        return true;
    const QStringList own = ownNames(type);
    for (const char *family : documentFamilies) {
        for (const QString &name : own) {
            if (name.startsWith(QLatin1String(family)))
                return true;
        }
    }
    return false;
}

// What the content says about a file named as a document: a document type, nothing (no
// magic matched, or the file is empty), or a type the named one is a kind of (an office
// document's ZIP or OLE container).
bool contentAgrees(const QMimeType &content, const QMimeType &named)
{
    static const QString saysNothing[] = {QStringLiteral("application/octet-stream"),
                                          QStringLiteral("application/x-zerosize")};
    return FileManager::opensAsDocument(content) ||
           std::find(std::begin(saysNothing), std::end(saysNothing), content.name()) !=
               std::end(saysNothing) ||
           named.inherits(content.name());
}

// Whether a file name has an extension: a dot with something before and after it, so that
// ".profile" or "Makefile" have none.
bool hasExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot + 1 < fileName.size();
}

QString managerText(const char *text, const QString &name)
{
    return QCoreApplication::translate("FileManager", text).arg(name);
}

FileManager::Opener &opener()
{
    static FileManager::Opener current;
    return current;
}

} // namespace

bool FileManager::opensAsDocument(const QMimeType &type)
{
    return type.isValid() && !isOneOf(type, launcherTypes) && !isOneOf(type, programTypes) &&
           isDocumentListed(type);
}

std::optional<QString> FileManager::openRefusal(const QString &path)
{
    const QString name = Text::withoutInvisibleControls(QFileInfo(path).fileName());
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return managerText(
            QT_TRANSLATE_NOOP("FileManager", "“%1” can't be opened: it no longer exists."), name);
    if (S_ISDIR(status.st_mode))
        return managerText(QT_TRANSLATE_NOOP("FileManager", "“%1” is a folder."), name);
    if (!S_ISREG(status.st_mode))
        return managerText(
            QT_TRANSLATE_NOOP(
                "FileManager",
                "“%1” is not a regular file (a device, pipe or socket), so it is not opened."),
            name);
    // By name and by content: a program named like a picture is still a program to a
    // handler that looks inside.
    const QMimeDatabase types;
    const QMimeType byName = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QMimeType byDefault = types.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    const QMimeType byContent = types.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (isOneOf(byDefault, launcherTypes) || isOneOf(byContent, launcherTypes))
        return managerText(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is a launcher: opening it would start a program. "
                              "Quillmere opens files only as documents."),
            name);
    if (isOneOf(byDefault, programTypes) || isOneOf(byContent, programTypes))
        return managerText(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is a program or a script: opening it would run it. "
                              "Quillmere opens files only as documents."),
            name);
    if (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return managerText(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is marked as executable: opening it could run it. "
                              "Quillmere opens files only as documents."),
            name);
    // An extension that no type here claims may be one the desktop's handler knows (Wine
    // registers the Windows ones): content that reads as text does not make it a document.
    const bool unknownName = byName.isDefault() && hasExtension(QFileInfo(path).fileName());
    if (unknownName || !opensAsDocument(byDefault) || !contentAgrees(byContent, byDefault))
        return managerText(
            QT_TRANSLATE_NOOP("FileManager",
                              "“%1” is not a kind of document that Quillmere opens: its "
                              "application could run or install what it holds. Quillmere opens "
                              "files only as documents."),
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
    return managerText(QT_TRANSLATE_NOOP("FileManager", "No application is set up to open “%1”."),
                       Text::withoutInvisibleControls(QFileInfo(path).fileName()));
}

std::optional<QString> FileManager::openFolder(const QString &path)
{
    Q_ASSERT(isMainThread());
    const QFileInfo info(path);
    const QString name = Text::withoutInvisibleControls(info.fileName());
    if (!info.isDir())
        return managerText(QT_TRANSLATE_NOOP("FileManager", "“%1” is not a folder."), name);
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    const bool handed = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (handed)
        return std::nullopt;
    return managerText(QT_TRANSLATE_NOOP("FileManager", "No file manager is set up to show “%1”."),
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
