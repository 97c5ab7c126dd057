#include "files/LocalPaths.h"

#include "files/RemoteText.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

QByteArray LocalPaths::bytes(const QString &path)
{
    return RemoteText::encode(path);
}

bool LocalPaths::exists(const QString &path)
{
    struct stat info {};
    return ::lstat(bytes(path).constData(), &info) == 0;
}

namespace {

std::optional<QString> madeFolder(const QString &path, std::filesystem::perms perms)
{
    const QByteArray name = LocalPaths::bytes(path);
    std::error_code error;
    const std::filesystem::path folder(name.toStdString());
    const bool made = std::filesystem::create_directories(folder, error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!std::filesystem::is_directory(folder, error))
        return LocalPaths::message(ENOTDIR);
    if (made)
        std::filesystem::permissions(folder, perms, error);
    return std::nullopt;
}

} // namespace

std::optional<QString> LocalPaths::makePrivateFolder(const QString &path)
{
    return madeFolder(path, std::filesystem::perms::owner_all);
}

std::optional<QString> LocalPaths::makeFolder(const QString &path)
{
    using std::filesystem::perms;
    return madeFolder(path, perms::owner_all | perms::group_read | perms::group_exec |
                                perms::others_read | perms::others_exec);
}

namespace {

int movedToFree(const QByteArray &source, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link names the new path only where it is free; a
    // folder can't be linked, and is moved after a check.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat info {};
    if (::lstat(target.constData(), &info) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace

int LocalPaths::moveToFree(const QString &from, const QString &to)
{
    const QByteArray source = bytes(from);
    const QByteArray target = bytes(to);
    // Moving a folder into another one rewrites its "..", which takes write permission on the
    // folder itself: a server's read-only folder arrives read-only, and keeps that mode.
    struct stat info {};
    const bool readOnlyFolder = ::lstat(source.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                                !(info.st_mode & S_IWUSR);
    if (readOnlyFolder)
        ::chmod(source.constData(), (info.st_mode & 07777) | S_IWUSR);
    const int error = movedToFree(source, target);
    if (readOnlyFolder)
        ::chmod((error == 0 ? target : source).constData(), info.st_mode & 07777);
    return error;
}

bool LocalPaths::moveToTrash(const QString &path)
{
    // Qt names a path by its UTF-8: a byte that is not UTF-8 would name another item (one
    // whose name holds U+FFFD instead).
    if (QFile::encodeName(path) != bytes(path))
        return false;
    // When Qt can't make the home trash, it moves the item into a "files" folder of the
    // working folder instead and reports success.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || makePrivateFolder(data + QStringLiteral("/Trash")))
        return false;
    return QFile::moveToTrash(path);
}

namespace {

// Gives every folder at and below path to its owner in full: a read-only folder (a server's
// arrives so) can't lose its entries.
void openFolders(const std::filesystem::path &path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(path, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
        openFolders(entry->path());
}

} // namespace

void LocalPaths::removeAll(const QString &path)
{
    const std::filesystem::path item(bytes(path).toStdString());
    openFolders(item);
    std::error_code error;
    std::filesystem::remove_all(item, error);
}

QString LocalPaths::message(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
