#include "files/FileTree.h"
#include "files/LocalBrowser.h"
#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "platform/StoppableWork.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"

#include <QCoroTask>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Reading local folders into rows, and the search below a folder: blocking calls, made on
// localFilesPool().

namespace {

// The account names of owners and groups, each looked up once per listing (a lookup may ask
// a directory service).
class Accounts {
public:
    QString user(uid_t uid)
    {
        if (const auto found = m_users.constFind(uid); found != m_users.cend())
            return *found;
        struct passwd entry {};
        struct passwd *result = nullptr;
        const QString name = lookedUp(_SC_GETPW_R_SIZE_MAX, [&](char *buffer, size_t size) {
            const int error = ::getpwuid_r(uid, &entry, buffer, size, &result);
            return error == 0 && result ? entry.pw_name : (error == ERANGE ? nullptr : "");
        });
        m_users.insert(uid, name);
        return name;
    }

    QString group(gid_t gid)
    {
        if (const auto found = m_groups.constFind(gid); found != m_groups.cend())
            return *found;
        struct group entry {};
        struct group *result = nullptr;
        const QString name = lookedUp(_SC_GETGR_R_SIZE_MAX, [&](char *buffer, size_t size) {
            const int error = ::getgrgid_r(gid, &entry, buffer, size, &result);
            return error == 0 && result ? entry.gr_name : (error == ERANGE ? nullptr : "");
        });
        m_groups.insert(gid, name);
        return name;
    }

private:
    // Calls look with a buffer that grows while it answers nullptr (too small); "" is no name.
    template <typename Look> QString lookedUp(int sizeName, Look look)
    {
        if (m_buffer.empty()) {
            const long suggested = ::sysconf(sizeName);
            m_buffer.resize(suggested > 0 ? size_t(suggested) : 16384);
        }
        for (;;) {
            const char *name = look(m_buffer.data(), m_buffer.size());
            if (name)
                return RemoteText::decode(QByteArrayView(name));
            if (m_buffer.size() >= (size_t(1) << 20))
                return {};
            m_buffer.resize(m_buffer.size() * 2);
        }
    }

    QHash<uid_t, QString> m_users;
    QHash<gid_t, QString> m_groups;
    std::vector<char> m_buffer;
};

// Makes rows of directory entries; the texts many rows share (modes, account names) are made
// once per listing.
class RowMaker {
public:
    // The row of the entry name (its bytes) in the folder open as dir. gone: the entry was no
    // longer there.
    RemoteFile row(int dir, const char *name, QString shown, bool *gone = nullptr)
    {
        RemoteFile row;
        row.name = std::move(shown);
        row.modified = RemoteFile::distantPast();
        struct stat item {};
        if (::fstatat(dir, name, &item, AT_SYMLINK_NOFOLLOW) != 0) {
            if (gone)
                *gone = errno == ENOENT;
            return row;
        }
        const bool link = S_ISLNK(item.st_mode);
        bool folder = S_ISDIR(item.st_mode);
        if (link) {
            struct stat target {};
            folder = ::fstatat(dir, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        row.kind = folder ? RemoteFile::Kind::Folder
                   : link ? RemoteFile::Kind::Link
                          : RemoteFile::Kind::File;
        row.folderLink = link && folder;
        // Folders have no size of their own to show.
        row.size = folder ? 0 : qint64(item.st_size);
        // In UTC: an instant, turned into a local time only when a cell shows it.
        row.modified = QDateTime::fromMSecsSinceEpoch(
            qint64(item.st_mtim.tv_sec) * 1000 + item.st_mtim.tv_nsec / 1000000, Qt::UTC);
        row.mode = mode(folder, link, int(item.st_mode & 07777));
        row.owner = m_accounts.user(item.st_uid);
        row.group = m_accounts.group(item.st_gid);
        return row;
    }

private:
    QString mode(bool folder, bool link, int bits)
    {
        const int key = bits | (folder ? 010000 : 0) | (link ? 020000 : 0);
        if (const auto found = m_modes.constFind(key); found != m_modes.cend())
            return *found;
        const QString text = SFTP::mode(folder, link, bits);
        m_modes.insert(key, text);
        return text;
    }

    Accounts m_accounts;
    QHash<int, QString> m_modes;
};

bool isDots(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QString cantOpen(const QString &folder, int error)
{
    return LocalBrowser::tr("Can't open the folder “%1”: %2")
        .arg(RemoteText::shown(LocalPaths::lastComponent(folder)), LocalPaths::message(error));
}

// Finds the items below the searched folder whose names hold the wanted text, up to the
// search limit. A folder that can't be read is passed over.
class Search : public LocalWalk::Visitor {
public:
    Search(QString wanted, bool showHidden, QStringList hidden)
        : m_wanted(std::move(wanted)), m_showHidden(showHidden), m_hidden(std::move(hidden))
    {
    }

    QList<RemoteFile> found;

    LocalWalk::Next item(int folder, const char *bytes) override
    {
        if (found.size() >= LocalBrowser::SearchLimit)
            return LocalWalk::Next::Stop;
        const QString name = RemoteText::decode(QByteArrayView(bytes));
        if (!m_showHidden && name.startsWith(QLatin1Char('.')))
            return LocalWalk::Next::Pass;
        const bool filtered =
            std::any_of(m_hidden.cbegin(), m_hidden.cend(),
                        [&](const QString &p) { return NameFilter::matches(p, name); });
        if (filtered)
            return LocalWalk::Next::Pass;
        const QString &parent = m_parents.back();
        if (FileTree::folded(name).contains(m_wanted)) {
            RemoteFile row = m_rows.row(folder, bytes, name);
            row.parent = parent;
            found.append(std::move(row));
        }
        // Into folders only, never through a link.
        struct stat item {};
        if (::fstatat(folder, bytes, &item, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(item.st_mode))
            return LocalWalk::Next::Pass;
        m_parents.push_back(parent.isEmpty() ? name : parent + QLatin1Char('/') + name);
        return LocalWalk::Next::Enter;
    }

    void left() override { m_parents.pop_back(); }

private:
    QString m_wanted;
    bool m_showHidden;
    QStringList m_hidden;
    RowMaker m_rows;
    // The path below the searched folder of each folder being walked, its own (empty) first.
    std::vector<QString> m_parents{QString()};
};

QList<RemoteFile> searched(const QString &text, const QString &folder, bool showHidden,
                           const QStringList &hidden, const std::atomic_bool &stop)
{
    char *real = ::realpath(LocalPaths::bytes(folder).constData(), nullptr);
    if (!real)
        return {};
    const Descriptor fd(::open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ::free(real);
    if (fd.get() < 0)
        return {};
    Search search(FileTree::folded(text), showHidden, hidden);
    LocalWalk::walk(fd.get(), search, &stop);
    return search.found;
}

} // namespace

QList<RemoteFile> LocalBrowser::read(const QString &folder, const QString &parent)
{
    const int fd =
        ::open(LocalPaths::bytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(cantOpen(folder, errno));
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        throw Failure(cantOpen(folder, error));
    }
    RowMaker maker;
    QList<RemoteFile> rows;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        if (isDots(entry->d_name))
            continue;
        bool gone = false;
        RemoteFile row = maker.row(::dirfd(dir), entry->d_name,
                                   RemoteText::decode(QByteArrayView(entry->d_name)), &gone);
        // Removed since the folder was read: the next listing would not have it either.
        if (gone)
            continue;
        row.parent = parent;
        rows.append(std::move(row));
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw Failure(cantOpen(folder, error));
    return rows;
}

RemoteFile LocalBrowser::item(const QString &path)
{
    RowMaker maker;
    return maker.row(AT_FDCWD, LocalPaths::bytes(path).constData(),
                     LocalPaths::lastComponent(path));
}

QCoro::Task<QList<RemoteFile>> LocalBrowser::search(QString text, QString folder, bool showHidden,
                                                    QStringList hidden,
                                                    const Cancellation *cancellation)
{
    // A walk in a hung mount is left to end by itself; whatever a cancelled search found is
    // not wanted. The work is a variable of its own: g++ 12 destroys a temporary inside a
    // co_await expression twice.
    std::function<QList<RemoteFile>(const std::atomic_bool &)> walk =
        [text, folder, showHidden, hidden](const std::atomic_bool &stop) {
            return searched(text, folder, showHidden, hidden, stop);
        };
    co_return co_await StoppableWork::run(localFilesPool(), std::move(walk), cancellation);
}
