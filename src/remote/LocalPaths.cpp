/*
 * Turns paths into the bytes the system calls take, and makes, copies, moves, trashes and removes
 * items under them. Moving, trashing and removing are handed on to FreeMove, Trash and LocalTree;
 * copying is done here. copy() starts copiedItem(), which calls itself for a folder's entries and
 * reaches them through the open descriptors of both folders, not through whole paths. The first
 * failure ends the walk: it is kept in the one CopyFailure that all levels share, from which
 * copy() builds its message after removing what was made.
 */
#include "remote/LocalPaths.h"

#include "platform/Descriptor.h"
#include "platform/FreeMove.h"
#include "platform/LocalTree.h"
#include "platform/SystemError.h"
#include "platform/Trash.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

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

// perms go to the last folder alone, and only when this call made it: with "a" there and "a/b/c"
// asked for, "b" gets the default mode and "c" gets perms. A folder that was there keeps its mode.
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

// The bits add up to 0755; they are set after the folder is made, so the umask takes nothing from
// them.
std::optional<QString> LocalPaths::makeFolder(const QString &path)
{
    using std::filesystem::perms;
    return madeFolder(path, perms::owner_all | perms::group_read | perms::group_exec |
                                perms::others_read | perms::others_exec);
}

int LocalPaths::moveToFree(const QString &from, const QString &to)
{
    return FreeMove::move(bytes(from), bytes(to));
}

namespace {

// The item a copy failed at (its name's bytes) and why.
struct CopyFailure {
    int error = 0;
    QByteArray name;
};

// Without this test the walk would enter "." again and again, and climb out through "..". A name
// such as "..a" is an ordinary one.
bool isDots(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool copiedContent(int in, int out)
{
    // In the kernel where the file systems allow it; read and write where they don't.
    for (;;) {
        // Null offsets make the call use and advance the descriptors' own positions, so the loop
        // below goes on from wherever this one stopped.
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0 || errno == EINTR)
            continue;
        // These errors say that the call can't serve this pair of files; another, such as a full
        // disk, would meet read and write too.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take less than it was given: of 1048576 bytes, one that puts 300000 leaves
        // 748576 for the next round.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno != EINTR)
                return false;
            if (put > 0)
                written += put;
        }
    }
}

// Copies the item from (in the folder open as fromDir) to the free name to (in toDir).
// made: the copy's top item was made, so there is something to remove on failure.
bool copiedItem(int fromDir, const char *from, int toDir, const char *to, CopyFailure &failed,
                bool &made)
{
    // errno is read first, before making the byte array can change it.
    const auto fail = [&failed](const char *name) {
        failed = {errno, QByteArray(name)};
        return false;
    };
    struct stat item {};
    if (::fstatat(fromDir, from, &item, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(from);
    const timespec times[2] = {item.st_atim, item.st_mtim};
    const mode_t bits = item.st_mode & 07777;

    if (S_ISLNK(item.st_mode)) {
        // The link itself, leading where it led: never a copy of what it leads to.
        QByteArray target(qsizetype(item.st_size) + 1, '\0');
        for (;;) {
            const ssize_t size = ::readlinkat(fromDir, from, target.data(), size_t(target.size()));
            if (size < 0)
                return fail(from);
            // readlinkat() cuts a long target without an error, so a result that fills the buffer
            // may be incomplete. A size given as 0 starts with 1 byte, and a target of 10 bytes
            // then fits at 16.
            if (size < target.size()) {
                target.truncate(size);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.constData(), toDir, to) != 0)
            return fail(to);
        made = true;
        ::utimensat(toDir, to, times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISREG(item.st_mode)) {
        const Descriptor in(::openat(fromDir, from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() < 0)
            return fail(from);
        Descriptor out(
            ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return fail(to);
        made = true;
        // The mode follows the content, as writing can clear the set-user-ID bit; the times follow
        // both, as each write sets a new modification time.
        if (!copiedContent(in.get(), out.get()) || ::fchmod(out.get(), bits) != 0)
            return fail(to);
        ::futimens(out.get(), times);
        return out.close() || fail(to);
    }

    if (S_ISDIR(item.st_mode)) {
        // Only its owner may enter it while it fills; it gets its mode at the end, so that a
        // read-only folder still takes its entries.
        if (::mkdirat(toDir, to, 0700) != 0)
            return fail(to);
        made = true;
        const Descriptor target(
            ::openat(toDir, to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (target.get() < 0)
            return fail(to);
        // A plain int, because the stream that fdopendir() makes takes the descriptor over and
        // closedir() closes it.
        const int source = ::openat(fromDir, from, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (source < 0)
            return fail(from);
        DIR *entries = ::fdopendir(source);
        if (!entries) {
            ::close(source);
            return fail(from);
        }
        for (;;) {
            // readdir() returns null both at the end and on an error; only errno, cleared
            // beforehand, tells them apart.
            errno = 0;
            const dirent *entry = ::readdir(entries);
            if (!entry) {
                if (errno != 0) {
                    fail(from);
                    ::closedir(entries);
                    return false;
                }
                break;
            }
            if (isDots(entry->d_name))
                continue;
            // Not looked at afterwards: removing the top item takes the inner ones with it.
            bool inner = false;
            if (!copiedItem(::dirfd(entries), entry->d_name, target.get(), entry->d_name, failed,
                            inner)) {
                ::closedir(entries);
                return false;
            }
        }
        ::closedir(entries);
        if (::fchmod(target.get(), bits) != 0)
            return fail(to);
        ::futimens(target.get(), times);
        return true;
    }

    // A pipe, a socket or a device: made anew of the same kind.
    if (::mknodat(toDir, to, item.st_mode & (S_IFMT | 07777), item.st_rdev) != 0)
        return fail(to);
    made = true;
    ::utimensat(toDir, to, times, AT_SYMLINK_NOFOLLOW);
    return true;
}

} // namespace

std::optional<QString> LocalPaths::copy(const QString &from, const QString &to)
{
    CopyFailure failed;
    bool made = false;
    if (copiedItem(AT_FDCWD, bytes(from).constData(), AT_FDCWD, bytes(to).constData(), failed,
                   made))
        return std::nullopt;
    // When the path was taken, nothing was made, and the item that stands there must not be
    // removed.
    if (made)
        removeAll(to);
    // The top item fails under its whole path, an inner one under its bare name. Without a slash
    // the index is -1, so the name is taken from 0, whole.
    const QByteArray name = failed.name.mid(failed.name.lastIndexOf('/') + 1);
    return QCoreApplication::translate("LocalPaths", "Can't copy “%1”: %2")
        .arg(RemoteText::shown(RemoteText::decode(name)), message(failed.error));
}

std::optional<QString> LocalPaths::moveToTrash(const QString &path)
{
    return Trash().move(bytes(path));
}

QFuture<std::optional<QString>> LocalPaths::movingToTrash(const QString &path)
{
    return QtConcurrent::run(&localFilesPool(), [path] { return moveToTrash(path); });
}

void LocalPaths::removeAll(const QString &path)
{
    LocalTree::remove(bytes(path));
}

QString LocalPaths::message(int error)
{
    return SystemError::message(error);
}

// "/srv/data" gives "data"; "/srv/data/" and "/" end in an empty component and come back whole.
QString LocalPaths::lastComponent(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}
