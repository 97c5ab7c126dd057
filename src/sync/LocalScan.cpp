#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "platform/Paths.h"
#include "platform/StoppableWork.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteFile.h"
#include "remote/RemoteText.h"
#include "sync/SyncFailure.h"
#include "sync/SyncPlan.h"

#include <QCoroTask>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The walk of a local tree for a sync: openat and fstatat from each folder's own descriptor,
// so that nothing below the root is reached through a link, and names as the bytes the file
// system has (RemoteText's codec), as the Local list reads them: a name that is not UTF-8 then
// has the same key here as on the server.

namespace {

// The walk ends at the first folder that can't be read: a partial tree would make a deleting
// sync take what it did not see for missing.
[[noreturn]] void fail(const QString &path, int error)
{
    throw SyncFailure(SyncPlan::tr("Can't read “%1”: %2")
                          .arg(RemoteText::shown(path), LocalPaths::message(error)));
}

class Walk : public LocalWalk::Visitor {
public:
    Walk(const QStringList &filters, QString root) : m_filters(filters), m_root(std::move(root)) {}

    SyncTree tree;

    LocalWalk::Next item(int folder, const char *bytes) override
    {
        const QString name = RemoteText::decode(QByteArrayView(bytes));
        if (SyncPlan::skipped(name))
            return LocalWalk::Next::Pass;
        const QString &parent = m_paths.back();
        const QString path = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
        SyncEntry entry;
        entry.modified = RemoteFile::distantPast();
        entry.link = true;
        struct stat status {};
        if (::fstatat(folder, bytes, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the folder was read: it is not there to sync.
            if (errno == ENOENT)
                return LocalWalk::Next::Pass;
            // Recorded, but as something never copied nor deleted.
            tree.insert(path, entry);
            return LocalWalk::Next::Pass;
        }
        entry.folder = S_ISDIR(status.st_mode);
        entry.link = !entry.folder && !S_ISREG(status.st_mode);
        entry.size = qint64(status.st_size);
        entry.modified = QDateTime::fromMSecsSinceEpoch(
            qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000, Qt::UTC);
        tree.insert(path, entry);
        // A filtered folder is recorded, but what it holds is not visited.
        if (!entry.folder || NameFilter::matches(path, m_filters))
            return LocalWalk::Next::Pass;
        m_paths.push_back(path);
        return LocalWalk::Next::Enter;
    }

    bool failed(int error) override { fail(absolute(m_paths.back()), error); }

    void left() override { m_paths.pop_back(); }

private:
    QString absolute(const QString &relative) const
    {
        return relative.isEmpty() ? m_root : Paths::joined(m_root, relative);
    }

    const QStringList &m_filters;
    QString m_root;
    // The path below the root of each folder being walked, the root's (empty) first.
    std::vector<QString> m_paths{QString()};
};

} // namespace

SyncTree SyncPlan::scanLocalNow(const QString &folder, const QStringList &filters,
                                const std::atomic_bool *stop)
{
    char *real = ::realpath(LocalPaths::bytes(folder).constData(), nullptr);
    if (!real)
        fail(folder, errno);
    const QString root = RemoteText::decode(QByteArrayView(real));
    ::free(real);
    const Descriptor fd(
        ::open(LocalPaths::bytes(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(root, errno);
    Walk walk(filters, root);
    // A walk ends early only when stopped: every failure throws.
    if (!LocalWalk::walk(fd.get(), walk, stop))
        throw Cancelled();
    return std::move(walk.tree);
}

QCoro::Task<SyncTree> SyncPlan::scanLocal(QString folder, QStringList filters,
                                          const Cancellation *cancellation)
{
    // A walk held by a hung mount is left to end by itself. The work is a variable of its own:
    // g++ 12 destroys a temporary inside a co_await expression twice.
    std::function<SyncTree(const std::atomic_bool &)> walk =
        [folder, filters](const std::atomic_bool &stop) {
            return scanLocalNow(folder, filters, &stop);
        };
    co_return co_await StoppableWork::run(localFilesPool(), std::move(walk), cancellation);
}
