#include "files/LocalBrowser.h"
#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The local file operations: new items, renames, the trash, permissions and owners, copies
// and moves. Each runs its calls on localFilesPool() and lists the folders again after.

namespace {

// The largest owner or group number: chown reads 4294967295 (-1) as "leave unchanged".
constexpr qint64 LargestId = 4294967294;

QString shown(const QString &name)
{
    return RemoteText::shown(name);
}

QString clash(const QString &name)
{
    return LocalBrowser::tr("There's already an item named “%1” in this folder.").arg(shown(name));
}

// The failure of a call on the item name, by the system's error number.
QString failed(const char *what, const QString &name, int error)
{
    return LocalBrowser::tr(what).arg(shown(name), LocalPaths::message(error));
}

// What a permission change sets on each item: absent parts stay as they are.
struct Attributes {
    std::optional<int> mode;
    std::optional<uid_t> owner;
    std::optional<gid_t> group;

    bool isEmpty() const { return !mode && !owner && !group; }
    bool changesOwnership() const { return owner || group; }
};

// The owner (or group) number of a text: a decimal number (with an optional sign) is itself,
// any other text an account name of this computer. Sets number, or answers why it can't.
std::optional<QString> accountNumber(const QString &text, bool group, qint64 &number)
{
    static const QRegularExpression decimal(QStringLiteral("\\A([+-]?)0*([0-9]+)\\z"));
    if (const QRegularExpressionMatch match = decimal.match(text); match.hasMatch()) {
        const QString digits = match.captured(2);
        bool fits = digits.size() <= 10;
        number = fits ? digits.toLongLong() : 0;
        if (match.captured(1) == QLatin1String("-") && number != 0)
            fits = false;
        if (fits && number <= LargestId)
            return std::nullopt;
        return group ? LocalBrowser::tr("“%1” can't be a group number: it must be between 0 and "
                                        "4294967294.")
                           .arg(text)
                     : LocalBrowser::tr("“%1” can't be a user number: it must be between 0 and "
                                        "4294967294.")
                           .arg(text);
    }
    const QByteArray name = LocalPaths::bytes(text);
    const long suggested = ::sysconf(group ? _SC_GETGR_R_SIZE_MAX : _SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    for (;;) {
        int error = 0;
        bool found = false;
        if (group) {
            struct group entry {};
            struct group *result = nullptr;
            error = ::getgrnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result);
            found = error == 0 && result;
            if (found)
                number = entry.gr_gid;
        } else {
            struct passwd entry {};
            struct passwd *result = nullptr;
            error = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result);
            found = error == 0 && result;
            if (found)
                number = entry.pw_uid;
        }
        if (found)
            return std::nullopt;
        if (error != ERANGE || buffer.size() >= (size_t(1) << 20))
            break;
        buffer.resize(buffer.size() * 2);
    }
    return group ? LocalBrowser::tr("There's no group named “%1” on this computer.").arg(text)
                 : LocalBrowser::tr("There's no user named “%1” on this computer.").arg(text);
}

// Sets the attributes on the item name in the folder open as dir (or a path with AT_FDCWD),
// never through a link: a link gets owner and group only. Owner and group go first, since a
// change of owner clears the set-user-ID bit. 0 or the error number.
int applied(int dir, const char *name, bool folder, bool link, const Attributes &attributes)
{
    if (attributes.changesOwnership() &&
        ::fchownat(dir, name, attributes.owner ? *attributes.owner : uid_t(-1),
                   attributes.group ? *attributes.group : gid_t(-1), AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (attributes.mode && !link) {
        const int bits = folder ? SFTP::folderMode(*attributes.mode) : *attributes.mode;
        if (::fchmodat(dir, name, mode_t(bits & 07777), AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
    }
    return 0;
}

// Applies the attributes to everything in a folder, links left alone and never followed. A
// folder that can't be read is passed over; a change that fails stops the walk, and the
// visitor keeps its error number and the item's name.
class ApplyingInside : public LocalWalk::Visitor {
public:
    explicit ApplyingInside(const Attributes &attributes) : m_attributes(attributes) {}

    int error = 0;
    QString name;

    LocalWalk::Next item(int folder, const char *item) override
    {
        struct stat info {};
        if (::fstatat(folder, item, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode))
            return LocalWalk::Next::Pass;
        const bool isFolder = S_ISDIR(info.st_mode);
        error = applied(folder, item, isFolder, false, m_attributes);
        if (error != 0) {
            name = RemoteText::decode(QByteArrayView(item));
            return LocalWalk::Next::Stop;
        }
        return isFolder ? LocalWalk::Next::Enter : LocalWalk::Next::Pass;
    }

private:
    const Attributes &m_attributes;
};

// The names in a folder; none when it can't be read.
QSet<QString> names(const QString &folder)
{
    QSet<QString> found;
    DIR *entries = ::opendir(LocalPaths::bytes(folder).constData());
    if (!entries)
        return found;
    while (const dirent *entry = ::readdir(entries))
        found.insert(RemoteText::decode(QByteArrayView(entry->d_name)));
    ::closedir(entries);
    return found;
}

} // namespace

// Runs work on localFilesPool(), then lists the folder and the expanded ones again.
QCoro::Task<std::optional<QString>> LocalBrowser::changing(Work work)
{
    QM_ASSERT_MAIN_THREAD();
    QFuture<std::optional<QString>> running = QtConcurrent::run(&localFilesPool(), std::move(work));
    const std::optional<QString> failure =
        co_await m_guard.awaited<std::optional<QString>>(std::move(running));
    co_await reloaded();
    co_return failure;
}

QCoro::Task<void> LocalBrowser::change(QString name, QString parent, Action action)
{
    QM_ASSERT_MAIN_THREAD();
    const QString trimmed = Text::trimmedBy(
        name, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    std::optional<QString> refusal = SFTP::nameRefusal(trimmed);
    // A NUL would end the name's bytes early and name another item: refused as an empty name.
    if (!refusal && trimmed.contains(QChar(0)))
        refusal = SFTP::nameRefusal(QString());
    if (refusal) {
        setProblem(refusal);
        co_return;
    }
    const QString folder = m_folder;
    QFuture<std::optional<QString>> running =
        QtConcurrent::run(&localFilesPool(), [action, trimmed] { return action(trimmed); });
    const std::optional<QString> failure =
        co_await m_guard.awaited<std::optional<QString>>(std::move(running));
    if (failure) {
        setProblem(failure);
        co_return;
    }
    co_await reloaded();
    if (folder == m_folder)
        setHighlighted({parent.isEmpty() ? trimmed : parent + QLatin1Char('/') + trimmed});
}

QCoro::Task<void> LocalBrowser::makeFolder(QString name)
{
    const QString folder = m_folder;
    // Each lambda in a variable of its own: g++ 12 may destroy a temporary of an awaited
    // expression twice.
    Action making = [folder](const QString &made) -> std::optional<QString> {
        if (::mkdir(LocalPaths::bytes(Paths::joined(folder, made)).constData(), 0777) == 0)
            return std::nullopt;
        if (errno == EEXIST)
            return clash(made);
        return failed(QT_TR_NOOP("Can't make the folder “%1”: %2"), made, errno);
    };
    co_await change(name, QString(), std::move(making));
}

QCoro::Task<void> LocalBrowser::makeFile(QString name)
{
    const QString folder = m_folder;
    Action making = [folder](const QString &made) -> std::optional<QString> {
        // Only where nothing is, not even a broken link.
        const int fd = ::open(LocalPaths::bytes(Paths::joined(folder, made)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                return clash(made);
            return failed(QT_TR_NOOP("Can't make the file “%1”: %2"), made, errno);
        }
        ::close(fd);
        return std::nullopt;
    };
    co_await change(name, QString(), std::move(making));
}

QCoro::Task<void> LocalBrowser::rename(RemoteFile row, QString name)
{
    if (m_opened.contains(row.id()))
        toggle(row);
    const QString folder = place(row.parent);
    const QString old = row.name;
    Action renaming = [folder, old](const QString &now) -> std::optional<QString> {
        if (now == old)
            return std::nullopt;
        const int error =
            LocalPaths::moveToFree(Paths::joined(folder, old), Paths::joined(folder, now));
        if (error == 0)
            return std::nullopt;
        if (error == EEXIST)
            return clash(now);
        return failed(QT_TR_NOOP("Can't rename “%1”: %2"), old, error);
    };
    co_await change(name, row.parent, std::move(renaming));
}

QCoro::Task<void> LocalBrowser::trash(QList<RemoteFile> rows)
{
    QStringList paths;
    for (const RemoteFile &row : std::as_const(rows))
        paths.append(Paths::joined(place(row.parent), row.name));
    Work trashing = [paths]() -> std::optional<QString> {
        for (const QString &path : paths) {
            if (const std::optional<QString> refused = LocalPaths::moveToTrash(path))
                return tr("“%1” can't be moved to the trash: %2")
                    .arg(shown(LocalPaths::lastComponent(path)), *refused);
        }
        return std::nullopt;
    };
    const std::optional<QString> failure = co_await changing(std::move(trashing));
    if (failure)
        setProblem(failure);
}

QCoro::Task<void> LocalBrowser::setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                               std::optional<QString> owner,
                                               std::optional<QString> group, bool inside)
{
    QStringList paths;
    for (const RemoteFile &row : std::as_const(rows))
        paths.append(Paths::joined(place(row.parent), row.name));
    Work changingAll = [paths, mode, owner, group, inside]() -> std::optional<QString> {
        Attributes attributes;
        attributes.mode = mode;
        qint64 number = 0;
        if (owner) {
            if (std::optional<QString> refused = accountNumber(*owner, false, number))
                return refused;
            attributes.owner = uid_t(number);
        }
        if (group) {
            if (std::optional<QString> refused = accountNumber(*group, true, number))
                return refused;
            attributes.group = gid_t(number);
        }
        if (attributes.isEmpty())
            return std::nullopt;
        for (const QString &path : paths) {
            const QByteArray item = LocalPaths::bytes(path);
            struct stat info {};
            if (::lstat(item.constData(), &info) != 0)
                return failed(QT_TR_NOOP("Can't change “%1”: %2"), LocalPaths::lastComponent(path),
                              errno);
            const bool link = S_ISLNK(info.st_mode);
            const bool folder = S_ISDIR(info.st_mode);
            if (const int error = applied(AT_FDCWD, item.constData(), folder, link, attributes))
                return failed(QT_TR_NOOP("Can't change “%1”: %2"), LocalPaths::lastComponent(path),
                              error);
            if (!inside || !folder)
                continue;
            const Descriptor fd(
                ::open(item.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.get() < 0)
                continue;
            ApplyingInside applying(attributes);
            LocalWalk::walk(fd.get(), applying);
            if (applying.error != 0)
                return failed(QT_TR_NOOP("Can't change “%1”: %2"), applying.name, applying.error);
        }
        return std::nullopt;
    };
    const std::optional<QString> failure = co_await changing(std::move(changingAll));
    if (failure)
        setProblem(failure);
}

QCoro::Task<void> LocalBrowser::copy(QStringList paths, QString into)
{
    const QString folder = m_folder;
    const QString target = cleaned(into);
    QStringList sources;
    for (const QString &path : std::as_const(paths))
        sources.append(cleaned(path));
    // The copies made, filled on the pool and read once it is done.
    auto made = std::make_shared<QStringList>();
    Work copying = [sources, target, made]() -> std::optional<QString> {
        std::optional<QString> last;
        for (const QString &source : sources) {
            // Never a folder into itself or into a folder inside it.
            if ((target + QLatin1Char('/')).startsWith(source + QLatin1Char('/')))
                continue;
            QString name = LocalPaths::lastComponent(source);
            const QSet<QString> taken = names(target);
            if (taken.contains(name))
                name = SFTP::copyName(name, taken);
            const QString copy = Paths::joined(target, name);
            if (std::optional<QString> refused = LocalPaths::copy(source, copy))
                last = refused;
            else
                made->append(copy);
        }
        return last;
    };
    const std::optional<QString> failure = co_await changing(std::move(copying));
    if (folder == m_folder) {
        QStringList ids;
        const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        for (const QString &copy : std::as_const(*made)) {
            if (copy.startsWith(base))
                ids.append(copy.mid(base.size()));
        }
        setHighlighted(ids);
    }
    if (failure)
        setProblem(failure);
}

QCoro::Task<void> LocalBrowser::move(QStringList paths, QString into)
{
    const QString target = cleaned(into);
    QStringList sources;
    for (const QString &path : std::as_const(paths))
        sources.append(cleaned(path));
    Work moving = [sources, target]() -> std::optional<QString> {
        std::optional<QString> last;
        struct stat folder {};
        const bool known = ::stat(LocalPaths::bytes(target).constData(), &folder) == 0;
        for (const QString &source : sources) {
            const QString parent = QDir::cleanPath(source + QStringLiteral("/.."));
            if (parent == target || source == target ||
                target.startsWith(source + QLatin1Char('/')))
                continue;
            const QString name = LocalPaths::lastComponent(source);
            const QString moved = Paths::joined(target, name);
            const QString taken = tr("There's already an item named “%1” in “%2”.")
                                      .arg(shown(name), shown(LocalPaths::lastComponent(target)));
            if (LocalPaths::exists(moved)) {
                last = taken;
                continue;
            }
            struct stat item {};
            const bool sameVolume = known &&
                                    ::lstat(LocalPaths::bytes(source).constData(), &item) == 0 &&
                                    item.st_dev == folder.st_dev;
            if (sameVolume) {
                const int error = LocalPaths::moveToFree(source, moved);
                if (error == 0)
                    continue;
                if (error == EEXIST) {
                    last = taken;
                    continue;
                }
                // One file system mounted in two places: copied like across volumes.
                if (error != EXDEV) {
                    last = failed(QT_TR_NOOP("Can't move “%1”: %2"), name, error);
                    continue;
                }
            }
            // To another volume the item is copied; the original stays.
            if (std::optional<QString> refused = LocalPaths::copy(source, moved))
                last = refused;
        }
        return last;
    };
    const std::optional<QString> failure = co_await changing(std::move(moving));
    if (failure)
        setProblem(failure);
}
