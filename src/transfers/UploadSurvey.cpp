#include "transfers/UploadSurvey.h"

#include "files/FileBrowser.h"
#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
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

// The name a temporary was made for, as far as the temporary kept it (a long name is cut):
// none when the name is not one of a temporary's.
std::optional<QString> temporaryOf(const QString &name)
{
    static const QLatin1StringView Tag(".quillmere-");
    constexpr qsizetype TagSize = 11 + 6;
    if (name.size() <= TagSize + 1 || !name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    if (QStringView(name).mid(name.size() - TagSize, Tag.size()) != Tag)
        return std::nullopt;
    for (const QChar c : QStringView(name).last(6)) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return std::nullopt;
    }
    return name.mid(1, name.size() - TagSize - 1);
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
        const QString path = FileBrowser::joined(above.target, decoded);
        if (!S_ISDIR(info.st_mode)) {
            m_survey.files.append(
                {path, local, qint64(info.st_size), modified(info), std::nullopt});
            return LocalWalk::Next::Pass;
        }
        m_survey.folders.append({path, false});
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
    survey.folders.append({target, false});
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

void UploadSurvey::fill(const QString &target, const QList<QList<RemoteFile>> &listings)
{
    const QStringList paths = listed(target);
    QHash<QString, QHash<QString, RemoteFile>> maps;
    maps.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!maps.contains(paths.at(i)))
            maps.insert(paths.at(i), ExistingFiles::byName(listings.value(i)));
    }
    // "ls" of a path that is a file lists that file: only a folder's own listing counts.
    QHash<QString, bool> folderThere;
    for (Folder &folder : folders) {
        const RemoteFile found = maps.value(parentFolderOf(folder.path))
                                     .value(RemoteOperations::lastComponent(folder.path));
        folder.there = !found.name.isEmpty() && found.kind == RemoteFile::Kind::Folder;
        folderThere.insert(folder.path, folder.there);
    }
    // Temporaries by their folder, with the names they were made for.
    QHash<QString, QList<std::pair<QString, QString>>> temporaries;
    for (auto map = maps.constBegin(); map != maps.constEnd(); ++map) {
        for (const RemoteFile &row : *map) {
            if (const std::optional<QString> made = temporaryOf(row.name))
                temporaries[map.key()].append({*made, row.name});
        }
    }
    leftovers.clear();
    for (File &file : files) {
        const QString parent = parentFolderOf(file.path);
        const QString name = RemoteOperations::lastComponent(file.path);
        for (const auto &[made, temporary] : temporaries.value(parent)) {
            if (!made.isEmpty() && name.startsWith(made))
                leftovers.append(FileBrowser::joined(parent, temporary));
        }
        // The listing of target's parent is always what the server has; a walked folder's
        // only when the server has it as a folder.
        if (folderThere.contains(parent) && !folderThere.value(parent)) {
            file.there.reset();
            continue;
        }
        file.there.reset();
        const auto map = maps.constFind(parent);
        if (map == maps.constEnd())
            continue;
        const auto found = map->constFind(RemoteOperations::lastComponent(file.path));
        if (found != map->constEnd())
            file.there = *found;
    }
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
        survey.folders.append({relocated(folder.path), false});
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
