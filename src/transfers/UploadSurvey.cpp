#include "transfers/UploadSurvey.h"

#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "platform/Paths.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/TempName.h"
#include "transfers/ExistingFile.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

QString parentFolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? path.left(slash) : QString();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// A name that may be a temporary of ours (SFTP::tempName): hidden, with our tag in it.
bool mayBeTemporary(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".quillmere-"));
}

QDateTime modified(const struct stat &info)
{
    return QDateTime::fromMSecsSinceEpoch(
        qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

// Adds what the local folder holds below target, each folder before what it holds. Names go
// by their exact bytes: one that is not UTF-8 is carried as RemoteText carries it, so that the
// lines name the very file (the system's names can't all be Qt's). A folder that can't be read
// adds nothing.
class Walk : public LocalWalk::Visitor {
public:
    Walk(UploadSurvey &survey, const QString &folder, const QString &target)
        : m_survey(survey), m_places{{folder, target}}
    {
    }

    LocalWalk::Next item(int folder, const char *name) override
    {
        struct stat info {};
        // A link is never followed, nor sent.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode))
            return LocalWalk::Next::Pass;
        const QString decoded = RemoteText::decode(QByteArrayView(name));
        const Place &above = m_places.back();
        const QString local = above.local + QLatin1Char('/') + decoded;
        const QString path = Paths::joined(above.target, decoded);
        if (!S_ISDIR(info.st_mode)) {
            m_survey.files.append(
                {path, local, qint64(info.st_size), modified(info), std::nullopt});
            return LocalWalk::Next::Pass;
        }
        m_survey.folders.append({path, false, local});
        m_places.push_back({local, path});
        return LocalWalk::Next::Enter;
    }

    void left() override { m_places.pop_back(); }

private:
    // A folder being walked: its local path and the server path it goes to.
    struct Place {
        QString local;
        QString target;
    };

    UploadSurvey &m_survey;
    std::vector<Place> m_places;
};

void walkFolder(UploadSurvey &survey, const QString &folder, const QString &target)
{
    const Descriptor opened(
        ::open(LocalPaths::bytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
        return;
    Walk walk(survey, folder, target);
    LocalWalk::walk(opened.get(), walk);
}

} // namespace

UploadSurvey UploadSurvey::walk(const QString &localPath, const QString &target)
{
    UploadSurvey survey;
    const QString root = QFileInfo(localPath).absoluteFilePath();
    struct stat item {};
    // A link to a folder given at the top is the user's choice: its folder is uploaded.
    if (::stat(LocalPaths::bytes(root).constData(), &item) != 0) {
        survey.files.append({target, localPath, 0, QDateTime(), std::nullopt});
        return survey;
    }
    if (!S_ISDIR(item.st_mode)) {
        survey.files.append(
            {target, localPath, qint64(item.st_size), modified(item), std::nullopt});
        return survey;
    }
    survey.folders.append({target, false, root});
    walkFolder(survey, root, target);
    return survey;
}

QStringList UploadSurvey::listed(const QString &target) const
{
    QStringList paths{parentFolderOf(target)};
    paths.reserve(folders.size() + 1);
    for (const Folder &folder : folders)
        paths.append(folder.path);
    return paths;
}

void UploadSurvey::fill(const QString &target, const QList<QList<RemoteFile>> &listings,
                        const QSet<QString> &unknownFolders)
{
    const QStringList paths = listed(target);
    QHash<QString, QHash<QString, RemoteFile>> maps;
    maps.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!maps.contains(paths.at(i)) && !unknownFolders.contains(paths.at(i)))
            maps.insert(paths.at(i), ExistingFiles::byName(listings.value(i)));
    }
    unknown.clear();
    // The folders whose entries are not known: the unknown ones the server has, everything
    // below them, and the item itself when what its folder holds is not known.
    QSet<QString> blocked;
    const QString top = parentFolderOf(target);
    // "ls" of a path that is a file lists that file: only a folder's own listing counts.
    QSet<QString> there;
    for (Folder &folder : folders) {
        const QString parent = parentFolderOf(folder.path);
        folder.there = false;
        if (blocked.contains(parent)) {
            blocked.insert(folder.path);
            continue;
        }
        // In a folder the server doesn't have, nothing is there.
        if (parent != top && !there.contains(parent))
            continue;
        const auto map = maps.constFind(parent);
        if (map == maps.constEnd()) {
            // The item's own folder could not be told.
            unknown.append(folder.path);
            blocked.insert(folder.path);
            continue;
        }
        const RemoteFile found = map->value(RemoteOperations::lastComponent(folder.path));
        folder.there = !found.name.isEmpty() && found.kind == RemoteFile::Kind::Folder;
        if (folder.there && unknownFolders.contains(folder.path)) {
            unknown.append(folder.path);
            blocked.insert(folder.path);
        } else if (folder.there) {
            there.insert(folder.path);
        }
    }
    // What may be temporaries, by their folder: only where the server has the folder.
    QHash<QString, QList<RemoteFile>> temporaries;
    for (auto map = maps.constBegin(); map != maps.constEnd(); ++map) {
        if (map.key() != top && !there.contains(map.key()))
            continue;
        for (const RemoteFile &row : *map) {
            if (mayBeTemporary(row.name))
                temporaries[map.key()].append(row);
        }
    }
    leftovers.clear();
    leftoverFolders.clear();
    for (const Folder &folder : std::as_const(folders)) {
        const QString parent = parentFolderOf(folder.path);
        const QString name = RemoteOperations::lastComponent(folder.path);
        for (const RemoteFile &temporary : temporaries.value(parent)) {
            if (temporary.kind == RemoteFile::Kind::Folder &&
                SFTP::isTempNameOf(temporary.name, name))
                leftoverFolders.append(Paths::joined(parent, temporary.name));
        }
    }
    for (File &file : files) {
        const QString parent = parentFolderOf(file.path);
        const QString name = RemoteOperations::lastComponent(file.path);
        file.there.reset();
        for (const RemoteFile &temporary : temporaries.value(parent)) {
            if (SFTP::isTempNameOf(temporary.name, name))
                leftovers.append(Paths::joined(parent, temporary.name));
        }
        // The listing of target's parent is always what the server has; a walked folder's
        // only when the server has it as a folder.
        if (blocked.contains(parent) || (parent != top && !there.contains(parent)))
            continue;
        const auto map = maps.constFind(parent);
        if (map == maps.constEnd())
            continue;
        const auto found = map->constFind(name);
        if (found != map->constEnd())
            file.there = *found;
    }
}

bool UploadSurvey::below(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder) &&
           (folder.endsWith(QLatin1Char('/')) || path.at(folder.size()) == QLatin1Char('/'));
}

UploadSurvey UploadSurvey::moved(const QString &from, const QString &to) const
{
    const QString below = from + QLatin1Char('/');
    const auto relocated = [&](const QString &path) {
        return path.startsWith(below) ? to + path.mid(from.size()) : path == from ? to : path;
    };
    UploadSurvey survey;
    survey.folders.reserve(folders.size());
    for (const Folder &folder : folders)
        survey.folders.append({relocated(folder.path), false, folder.local});
    survey.files.reserve(files.size());
    for (const File &file : files)
        survey.files.append({relocated(file.path), file.local, file.size, file.modified, {}});
    return survey;
}

QMap<QString, QueuedTransfer::Stamp> UploadSurvey::before() const
{
    QMap<QString, QueuedTransfer::Stamp> stamps;
    for (const File &file : files) {
        if (file.there && !stamps.contains(file.path))
            stamps.insert(file.path, {file.there->size, file.there->modified});
    }
    return stamps;
}

UploadSurvey UploadSurvey::fromBefore(const QMap<QString, QueuedTransfer::Stamp> &before)
{
    UploadSurvey survey;
    for (auto entry = before.constBegin(); entry != before.constEnd(); ++entry) {
        RemoteFile row;
        row.name = RemoteOperations::lastComponent(entry.key());
        row.kind = RemoteFile::Kind::File;
        row.size = entry->size;
        row.modified = entry->modified;
        survey.files.append({entry.key(), entry.key(), 0, QDateTime(), row});
    }
    return survey;
}
