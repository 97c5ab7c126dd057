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

// 0 when a folder (or a link to one) is at path, else why not.
int folderError(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Makes the folder with mode 0700 when it is missing: 0 when a folder is there now.
int madeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return folderError(path);
}

// The same with the folders above it.
int madePath(const QByteArray &path)
{
    for (qsizetype at = 1; at < path.size(); ++at) {
        if (path.at(at) == '/' && ::mkdir(path.left(at).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return madeFolder(path);
}

// A trash folder takes items once it has both of its folders.
int readyTrash(const QByteArray &trash)
{
    if (const int error = madeFolder(trash + "/files"))
        return error;
    return madeFolder(trash + "/info");
}

// A folder of this user's own in a volume's top folder: made when missing, refused when it is
// a link, not a folder, or another user's.
int ownFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (info.st_uid != ::geteuid())
        return EACCES;
    return readyTrash(path);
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

// Where an item goes: a trash folder, and the top folder of the volume that Path= is relative
// to (empty for the home trash, whose Path= is absolute).
struct Place {
    QByteArray trash;
    QByteArray top;
    std::optional<QString> failure;
};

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

// The volume's trash: the shared $top/.Trash/$uid when the administrator made .Trash a sticky
// folder (never through a link), else $top/.Trash-$uid.
Place volumeTrash(const QByteArray &top)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray shared = inside(top, ".Trash");
    struct stat info {};
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QByteArray own = shared + '/' + uid;
        if (ownFolder(own) == 0)
            return {own, top, std::nullopt};
    }
    const QByteArray own = inside(top, ".Trash-" + uid);
    if (const int error = ownFolder(own))
        return {{},
                {},
                TrashMessages::tr("its volume has no trash, and none can be made there (%1)")
                    .arg(SystemError::message(error))};
    return {own, top, std::nullopt};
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

    const QByteArray home = withoutTrailingSlashes(m_home.isEmpty() ? homeTrash() : m_home);
    Place place;
    if (deviceOf(home) == item.st_dev) {
        int error = madePath(home);
        if (!error)
            error = readyTrash(home);
        if (error)
            return TrashMessages::tr("the trash folder %1 can't be made (%2)")
                .arg(QFile::decodeName(home), SystemError::message(error));
        place.trash = home;
    } else {
        place = volumeTrash(topOf(folder, item.st_dev));
        if (place.failure)
            return place.failure;
    }

    const QByteArray noted =
        place.top.isEmpty() ? original : original.mid(place.top == "/" ? 1 : place.top.size() + 1);
    const QByteArray info =
        "[Trash Info]\nPath=" + noted.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
    for (int attempt = 0; attempt < Tries; ++attempt) {
        const QByteArray trashed = trashName(name, attempt);
        // The info file claims the name: only where none is, so two moves never share one.
        const QByteArray infoPath = place.trash + "/info/" + trashed + InfoSuffix;
        Descriptor out(::open(infoPath.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            if (errno == EEXIST)
                continue;
            return TrashMessages::tr("the trash's information folder can't be written (%1)")
                .arg(SystemError::message(errno));
        }
        if (!writtenAll(out.get(), info) || !out.close()) {
            const int error = errno;
            ::unlink(infoPath.constData());
            return TrashMessages::tr("the trash's information folder can't be written (%1)")
                .arg(SystemError::message(error));
        }
        const int error = FreeMove::move(path, place.trash + "/files/" + trashed);
        if (error == 0)
            return std::nullopt;
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return SystemError::message(error);
    }
    return TrashMessages::tr("the trash has no free name for it");
}
