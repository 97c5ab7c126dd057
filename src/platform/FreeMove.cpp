#include "platform/FreeMove.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

int movedToFree(const QByteArray &source, int folder, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, source.constData(), folder, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link names the new path only where it is free; a
    // folder can't be linked, and is moved after a check.
    if (::linkat(AT_FDCWD, source.constData(), folder, target.constData(), 0) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat info {};
    if (::fstatat(folder, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(AT_FDCWD, source.constData(), folder, target.constData()) == 0 ? 0 : errno;
}

} // namespace

int FreeMove::move(const QByteArray &source, const QByteArray &target)
{
    return move(source, AT_FDCWD, target);
}

int FreeMove::move(const QByteArray &source, int targetFolder, const QByteArray &targetName)
{
    // Moving a folder into another one rewrites its "..", which takes write permission on the
    // folder itself: a server's read-only folder arrives read-only, and keeps that mode.
    struct stat info {};
    const bool readOnlyFolder = ::lstat(source.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                                !(info.st_mode & S_IWUSR);
    if (readOnlyFolder)
        ::chmod(source.constData(), (info.st_mode & 07777) | S_IWUSR);
    const int error = movedToFree(source, targetFolder, targetName);
    if (readOnlyFolder) {
        if (error == 0)
            ::fchmodat(targetFolder, targetName.constData(), info.st_mode & 07777, 0);
        else
            ::chmod(source.constData(), info.st_mode & 07777);
    }
    return error;
}
