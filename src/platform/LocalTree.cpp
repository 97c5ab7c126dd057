/*
 * Deletes a tree depth first, working from open descriptors. Both public removals check the name
 * they are given, then hand a parent descriptor and that name to one recursive helper, which lists
 * a folder in full, removes its items and then the emptied folder. An item already gone counts as
 * removed, and one that stays doesn't keep its siblings from being removed.
 */
#include "platform/LocalTree.h"

#include "platform/Descriptor.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TreeFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDots(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool removedAt(int parent, const char *name, int depth)
{
    struct stat item {};
    if (::fstatat(parent, name, &item, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(item.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    // The item the caller named has depth 0. At depth 256 a folder is left, while a file there has
    // already been unlinked above.
    if (depth >= LocalTree::MaxDepth)
        return false;

    int fd = ::openat(parent, name, TreeFolderFlags);
    if (fd < 0 && errno == EACCES) {
        // A folder closed to its owner (a server's read-only folder arrives so): opened up.
        ::fchmodat(parent, name, (item.st_mode & 07777) | S_IRWXU, 0);
        fd = ::openat(parent, name, TreeFolderFlags);
    }
    if (fd < 0)
        return false;
    const Descriptor folder(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return false;
    // A folder that opened for reading may still lack the write or search right that removing its
    // items takes.
    if ((opened.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (opened.st_mode & 07777) | S_IRWXU);

    // All names first: the folder is not changed while it is read.
    std::vector<QByteArray> inside;
    bool removed = LocalTree::names(fd, inside);
    // The recursive call stands left of &&, so an earlier failure doesn't skip the items after it.
    for (const QByteArray &inner : inside)
        removed = removedAt(fd, inner.constData(), depth + 1) && removed;
    return (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && removed;
}

} // namespace

// The duplicated descriptor shares its read position with folder: the listing starts where that
// stands and moves it on.
bool LocalTree::names(int folder, std::vector<QByteArray> &found, int *error)
{
    const auto failed = [error](int reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Its own descriptor: closedir() closes the one it is given.
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return failed(errno);
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        // Saved first, since close() may overwrite errno.
        const int reason = errno;
        ::close(listing);
        return failed(reason);
    }
    int reason = 0;
    for (;;) {
        // readdir() returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(entries);
        if (!entry) {
            reason = errno;
            break;
        }
        if (!isDots(entry->d_name))
            found.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    return reason == 0 || failed(reason);
}

bool LocalTree::removeAt(int folder, const char *name)
{
    if (!name || name[0] == '\0' || isDots(name))
        return false;
    return removedAt(folder, name, 0);
}

bool LocalTree::remove(const QByteArray &path)
{
    if (path.isEmpty() || path.contains('\0'))
        return false;
    QByteArray item = path;
    // "/a/b//" becomes "/a/b", so "b" is removed from "/a". A lone "/" stays, gives an empty name
    // and is refused below.
    while (item.size() > 1 && item.endsWith('/'))
        item.chop(1);
    const qsizetype slash = item.lastIndexOf('/');
    const QByteArray name = item.mid(slash + 1);
    if (name.isEmpty() || isDots(name.constData()))
        return false;
    const QByteArray above = slash < 0    ? QByteArray(".")
                             : slash == 0 ? QByteArray("/")
                                          : item.left(slash);
    // Only a handle on the folder above: it needs no right to be read.
    const Descriptor parent(::open(above.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return false;
    return removedAt(parent.get(), name.constData(), 0);
}
