#include "platform/Trash.h"

#include "platform/Descriptor.h"
#include "platform/FreeMove.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The translation context of this file's texts.
struct TrashMessages {
    Q_DECLARE_TR_FUNCTIONS(Trash)
};

// The longest name a folder entry takes: the info file, the trashed name followed by this
// suffix, must fit too.
constexpr qsizetype NameMax = 255;
constexpr char InfoSuffix[] = ".trashinfo";
constexpr qsizetype InfoSuffixSize = sizeof(InfoSuffix) - 1;
// Names tried in the trash before giving up: the item's own, a few numbered ones, then random
// ones, so that a name trashed many times still finds a place.
constexpr int Tries = 10;
constexpr int NumberedTries = 4;
// An ending kept through a shortening, so that the trashed copy still shows its type.
constexpr qsizetype LongestExtension = 16;

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The folder above an absolute path without a trailing slash.
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The path of an entry of an absolute folder.
QByteArray inside(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the folder at path with mode 0700, and the folders above it, where they are missing.
int madePath(const QByteArray &path)
{
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if ((at == path.size() || path.at(at) == '/') &&
            ::mkdir(path.left(at).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// 0 when the folder open at fd is this user's, else why not.
int ownedError(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return info.st_uid == ::geteuid() ? 0 : EACCES;
}

// The folder name of the folder open at parent, made with mode 0700 when missing, opened
// never through a link, and refused unless it is this user's.
int ownFolderAt(int parent, const QByteArray &name, Descriptor &opened)
{
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    Descriptor folder(::openat(parent, name.constData(), FolderFlags));
    if (folder.get() < 0)
        return errno;
    if (const int error = ownedError(folder.get()))
        return error;
    opened = std::move(folder);
    return 0;
}

// A trash folder open with its two folders, each checked by the descriptor that the move
// then goes through: whatever takes one of their paths meanwhile receives nothing. Path= of
// an info file is relative to top (empty for the home trash, whose Path= is absolute).
struct Place {
    Descriptor folder{-1};
    Descriptor files{-1};
    Descriptor info{-1};
    QByteArray top;
    std::optional<QString> failure;
};

// Opens files/ and info/ of the trash open in place.folder: 0 when both are this user's.
int openedInside(Place &place)
{
    if (const int error = ownFolderAt(place.folder.get(), "files", place.files))
        return error;
    return ownFolderAt(place.folder.get(), "info", place.info);
}

// The home trash: made where it is missing. Its path may pass through links (the data folder
// is the user's own to place), but it must be the user's.
Place homePlace(const QByteArray &home)
{
    Place place;
    int error = madePath(home);
    if (!error) {
        place.folder = Descriptor(::open(home.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error = place.folder.get() < 0 ? errno : ownedError(place.folder.get());
    }
    if (!error)
        error = openedInside(place);
    if (error)
        place.failure = TrashMessages::tr("the trash folder %1 can't be made (%2)")
                            .arg(QFile::decodeName(home), SystemError::message(error));
    return place;
}

// The device an existing path, or the nearest folder above it that exists, lies on.
std::optional<dev_t> deviceOf(QByteArray path)
{
    struct stat info {};
    while (::stat(path.constData(), &info) != 0) {
        if (path == "/")
            return std::nullopt;
        path = parentOf(path);
    }
    return info.st_dev;
}

// Whether the item at path, on device and in folder, is where a volume is mounted. Where the
// system can't say, an item on another device than its folder is taken for one; a file
// system's own parts (btrfs subvolumes) differ in device, yet can move within it.
bool isMountRoot(const QByteArray &path, const QByteArray &folder, dev_t device)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return info.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    return deviceOf(folder) != device;
}

// The highest folder at or above folder on the device.
QByteArray topOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const QByteArray up = parentOf(folder);
        struct stat info {};
        if (::stat(up.constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// The volume's trash at its top folder: the shared .Trash/$uid when the administrator made
// .Trash, a real folder that root owns, sticky (so no other user can swap what is in it),
// else $top/.Trash-$uid.
Place volumePlace(const QByteArray &top)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    Place place;
    place.top = top;
    const Descriptor topFolder(::open(top.constData(), FolderFlags));
    int error = topFolder.get() < 0 ? errno : 0;
    if (!error) {
        const Descriptor shared(::openat(topFolder.get(), ".Trash", FolderFlags));
        struct stat info {};
        if (shared.get() >= 0 && ::fstat(shared.get(), &info) == 0 && info.st_uid == 0 &&
            (info.st_mode & S_ISVTX) && ownFolderAt(shared.get(), uid, place.folder) == 0 &&
            openedInside(place) == 0)
            return place;
        place.files = Descriptor(-1);
        place.info = Descriptor(-1);
        error = ownFolderAt(topFolder.get(), ".Trash-" + uid, place.folder);
    }
    if (!error)
        error = openedInside(place);
    if (error)
        place.failure =
            TrashMessages::tr("its volume has no trash, and none can be made there (%1)")
                .arg(SystemError::message(error));
    return place;
}

// A name in the trash for the item's name: the name itself first, then with a number or a
// random word before its ending; shortened where the info file's name would not fit, at a
// character's boundary where the name is UTF-8.
QByteArray trashName(const QByteArray &name, int attempt)
{
    QByteArray word;
    if (attempt > 0 && attempt < NumberedTries)
        word = '.' + QByteArray::number(attempt + 1);
    else if (attempt >= NumberedTries)
        word = '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const qsizetype dot = name.lastIndexOf('.');
    const bool ending = dot > 0 && name.size() - dot <= LongestExtension;
    QByteArray stem = ending ? name.left(dot) : name;
    const QByteArray extension = ending ? name.mid(dot) : QByteArray();
    const qsizetype room = NameMax - InfoSuffixSize - word.size() - extension.size();
    if (stem.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(stem.at(cut)) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut > 0 ? cut : room);
    }
    return stem + word + extension;
}

bool writtenAll(int fd, const QByteArray &data)
{
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t put = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (put < 0 && errno != EINTR)
            return false;
        if (put > 0)
            written += put;
    }
    return true;
}

} // namespace

QByteArray Trash::homeTrash()
{
    QByteArray data = withoutTrailingSlashes(qgetenv("XDG_DATA_HOME"));
    if (!data.startsWith('/'))
        data = withoutTrailingSlashes(QFile::encodeName(QDir::homePath())) + "/.local/share";
    return inside(data, "Trash");
}

Trash::Trash(QByteArray home) : m_home(std::move(home)) {}

std::optional<QString> Trash::move(const QByteArray &given) const
{
    const QByteArray path = withoutTrailingSlashes(given);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (!path.startsWith('/') || name.isEmpty() || name == "." || name == "..")
        return TrashMessages::tr("only an item named by its full path can go there");
    struct stat item {};
    if (::lstat(path.constData(), &item) != 0)
        return SystemError::message(errno);
    // The trash notes where the item really was: the folder that holds it with every link on
    // the way resolved (the item itself is moved as it is, a link as a link).
    char *resolved = ::realpath(parentOf(path).constData(), nullptr);
    if (!resolved)
        return SystemError::message(errno);
    const QByteArray folder(resolved);
    std::free(resolved);
    const QByteArray original = inside(folder, name);

    // A volume's top folder (where it is mounted) can't leave its place, and no trash of
    // another volume can take it: refused before any trash is made for it.
    if (isMountRoot(path, folder, item.st_dev))
        return TrashMessages::tr("a volume's top folder can't go there");

    const QByteArray home = withoutTrailingSlashes(m_home.isEmpty() ? homeTrash() : m_home);
    const Place place =
        deviceOf(home) == item.st_dev ? homePlace(home) : volumePlace(topOf(folder, item.st_dev));
    if (place.failure)
        return place.failure;

    const QByteArray noted =
        place.top.isEmpty() ? original : original.mid(place.top == "/" ? 1 : place.top.size() + 1);
    const QByteArray info =
        "[Trash Info]\nPath=" + noted.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
    for (int attempt = 0; attempt < Tries; ++attempt) {
        const QByteArray trashed = trashName(name, attempt);
        // The info file claims the name: only where none is, so two moves never share one.
        const QByteArray infoName = trashed + InfoSuffix;
        Descriptor out(::openat(place.info.get(), infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            if (errno == EEXIST)
                continue;
            return TrashMessages::tr("the trash's information folder can't be written (%1)")
                .arg(SystemError::message(errno));
        }
        if (!writtenAll(out.get(), info) || !out.close()) {
            const int error = errno;
            ::unlinkat(place.info.get(), infoName.constData(), 0);
            return TrashMessages::tr("the trash's information folder can't be written (%1)")
                .arg(SystemError::message(error));
        }
        const int error = FreeMove::move(path, place.files.get(), trashed);
        if (error == 0)
            return std::nullopt;
        ::unlinkat(place.info.get(), infoName.constData(), 0);
        if (error != EEXIST)
            return SystemError::message(error);
    }
    return TrashMessages::tr("the trash has no free name for it");
}
