#include "transfers/UploadSurvey.h"

#include "files/FileBrowser.h"
#include "files/RemoteOperations.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? path.left(slash) : QString();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QHash<QString, RemoteFile> byName(const QList<RemoteFile> &rows)
{
    QHash<QString, RemoteFile> map;
    map.reserve(rows.size());
    for (const RemoteFile &row : rows) {
        if (!map.contains(row.name))
            map.insert(row.name, row);
    }
    return map;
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

} // namespace

UploadSurvey UploadSurvey::walk(const QString &localPath, const QString &target)
{
    UploadSurvey survey;
    const QFileInfo item(localPath);
    // A link to a folder given at the top is the user's choice: its folder is uploaded.
    if (!item.isDir()) {
        survey.files.append({target, localPath, item.exists() ? item.size() : 0,
                             item.lastModified().toUTC(), std::nullopt});
        return survey;
    }
    survey.folders.append({target, false});
    const QString root = item.absoluteFilePath();
    QDirIterator walker(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (walker.hasNext()) {
        walker.next();
        const QFileInfo entry = walker.fileInfo();
        if (entry.isSymLink())
            continue;
        const QString path = FileBrowser::joined(target, entry.filePath().mid(root.size() + 1));
        if (entry.isDir())
            survey.folders.append({path, false});
        else
            survey.files.append(
                {path, entry.filePath(), entry.size(), entry.lastModified().toUTC(), std::nullopt});
    }
    return survey;
}

QStringList UploadSurvey::listed(const QString &target) const
{
    QStringList paths{parentOf(target)};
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
            maps.insert(paths.at(i), byName(listings.value(i)));
    }
    // "ls" of a path that is a file lists that file: only a folder's own listing counts.
    QHash<QString, bool> folderThere;
    for (Folder &folder : folders) {
        const RemoteFile found =
            maps.value(parentOf(folder.path)).value(RemoteOperations::lastComponent(folder.path));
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
        const QString parent = parentOf(file.path);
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
