#include "platform/InstanceFolders.h"

#include "platform/Descriptor.h"
#include "platform/LocalTree.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QUuid>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr QByteArrayView Prefix = "instance-";
// A folder still being made, not yet locked: swept only while no instance is making one (the
// base folder's lock, which each maker holds shared), so what is left of one is a crash's.
constexpr QByteArrayView MakingPrefix = ".making-instance-";
// Our temporary items: drag, preview and edit folders, staging and relay folders.
constexpr QByteArrayView ItemPrefixes[] = {"Quillmere-", "quillmere-relay-"};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QMutex &heldLock()
{
    static QMutex mutex;
    return mutex;
}

// This process's folders, by base.
QHash<QString, InstanceFolders::Held> &held()
{
    static QHash<QString, InstanceFolders::Held> folders;
    return folders;
}

// Whether the folder at the held path is still the one locked.
bool isThere(const InstanceFolders::Held &folder)
{
    struct stat locked {};
    struct stat there {};
    return ::fstat(folder.lock->get(), &locked) == 0 && locked.st_nlink > 0 &&
           ::lstat(QFile::encodeName(folder.path).constData(), &there) == 0 &&
           S_ISDIR(there.st_mode) && there.st_dev == locked.st_dev && there.st_ino == locked.st_ino;
}

// Calls visit with each name in the folder at path, by the folder's descriptor, once all its
// names are read: a listing that fails part-way visits (and so removes) nothing.
void eachName(const QString &path, const std::function<void(int, const QByteArray &)> &visit)
{
    const Descriptor folder(::open(QFile::encodeName(path).constData(), FolderFlags));
    if (folder.get() < 0)
        return;
    std::vector<QByteArray> names;
    if (!LocalTree::names(folder.get(), names))
        return;
    for (const QByteArray &name : names)
        visit(folder.get(), name);
}

bool isItem(const QByteArray &name)
{
    for (const QByteArrayView prefix : ItemPrefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

std::optional<InstanceFolders::Held> InstanceFolders::make(const QString &base)
{
    // Held until the folder is locked and named: a sweep leaves it alone meanwhile.
    const Descriptor parent(::open(QFile::encodeName(base).constData(), FolderFlags));
    if (parent.get() < 0 || ::flock(parent.get(), LOCK_SH) != 0)
        return std::nullopt;
    const QByteArray tag = QUuid::createUuid().toRfc4122().toHex().toUpper();
    const QByteArray making = MakingPrefix.toByteArray() + tag;
    const QByteArray name = Prefix.toByteArray() + tag;
    if (::mkdirat(parent.get(), making.constData(), 0700) != 0)
        return std::nullopt;
    auto lock =
        std::make_shared<Descriptor>(::openat(parent.get(), making.constData(), FolderFlags));
    if (lock->get() < 0 || ::flock(lock->get(), LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(parent.get(), making.constData(), parent.get(), name.constData(),
                    RENAME_NOREPLACE) != 0) {
        ::unlinkat(parent.get(), making.constData(), AT_REMOVEDIR);
        return std::nullopt;
    }
    return Held{base + QLatin1Char('/') + QString::fromLatin1(name), std::move(lock)};
}

std::optional<QString> InstanceFolders::current(const QString &base)
{
    const QMutexLocker locker(&heldLock());
    const auto found = held().constFind(base);
    if (found != held().constEnd() && isThere(*found))
        return found->path;
    std::optional<Held> made = make(base);
    if (!made) {
        held().remove(base);
        return std::nullopt;
    }
    const QString path = made->path;
    held().insert(base, std::move(*made));
    return path;
}

void InstanceFolders::release(const QString &base)
{
    const QMutexLocker locker(&heldLock());
    const std::optional<Held> folder = held().take(base);
    if (folder && isThere(*folder))
        ::rmdir(QFile::encodeName(folder->path).constData());
}

void InstanceFolders::removeItems(const QString &path)
{
    eachName(path, [](int folder, const QByteArray &name) {
        if (isItem(name))
            LocalTree::removeAt(folder, name.constData());
    });
}

void InstanceFolders::sweep(const QString &base)
{
    eachName(base, [](int folder, const QByteArray &name) {
        if (name.startsWith(MakingPrefix)) {
            // An instance making one holds the base folder's lock shared: its folder stays,
            // and a later sweep takes what a crash left. Held only for the removal, which
            // an instance about to make its folder waits for.
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                LocalTree::removeAt(folder, name.constData());
                ::flock(folder, LOCK_UN);
            }
        } else if (name.startsWith(Prefix)) {
            // Held by a running instance: its lock can't be had. A link or a file of that name
            // is not one of ours, and stays.
            const Descriptor instance(::openat(folder, name.constData(), FolderFlags));
            if (instance.get() < 0 || ::flock(instance.get(), LOCK_EX | LOCK_NB) != 0)
                return;
            // Removed while locked: no instance can take it meanwhile.
            LocalTree::removeAt(folder, name.constData());
        } else if (isItem(name)) {
            LocalTree::removeAt(folder, name.constData());
        }
    });
}
