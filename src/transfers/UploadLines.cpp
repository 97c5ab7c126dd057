#include "transfers/UploadLines.h"

#include "files/LocalName.h"
#include "remote/RemoteOperations.h"
#include "remote/Replacement.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// An upload's message names this many items left out; the rest are counted.
constexpr qsizetype NamedLeftOut = 10;

std::optional<QueuedTransfer::Stamp> localStamp(const UploadSurvey::File &file)
{
    if (!file.modified.isValid())
        return std::nullopt;
    return QueuedTransfer::Stamp{file.size, file.modified};
}

std::optional<qint64> numberOf(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString parentOf(const QString &path)
{
    return RemoteOperations::parentFolder(path);
}

} // namespace

UploadLines::Send UploadLines::chosen(const std::optional<RemoteFile> &there,
                                      const std::optional<QueuedTransfer::Stamp> &local,
                                      ExistingFile choice)
{
    if (!there)
        return Send::New;
    if (there->isRegularFile())
        return ExistingFiles::replaces(local, *there, choice) ? Send::Replace : Send::Not;
    if (there->kind == RemoteFile::Kind::Link && choice == ExistingFile::Replace)
        return Send::OverLink;
    // Under Replace the file must go, and a folder stands in its way: the upload fails with
    // sftp's own message rather than ending as done without the file.
    if (there->kind == RemoteFile::Kind::Folder && choice == ExistingFile::Replace)
        return Send::New;
    return Send::Not;
}

SFTPBatch UploadLines::fileLines(Send how, const UploadSurvey::File &file,
                                 QList<UploadTemporary> &temporaries) const
{
    SFTPBatch::Options options;
    options.keepDates = keepDates;
    SFTPBatch lines;
    if (how == Send::Not)
        return lines;
    if (newInPlace && (how == Send::New || how == Send::Append)) {
        options.append = how == Send::Append;
        return lines.put(file.local, file.path, options);
    }
    Replacement replacement;
    replacement.local = file.local;
    replacement.options = options;
    replacement.temp = SFTP::tempName(file.path);
    replacement.target = file.path;
    if (how == Send::New || how == Send::Append) {
        // Only where the name is still free; a refused rename fails the upload, which a
        // resume then decides anew, rather than letting it end as done without the file.
        replacement.fresh = true;
        replacement.refusalFails = true;
    } else {
        // A link is replaced itself: nothing of what it leads to is taken over.
        if (how == Send::Replace && file.there) {
            replacement.owner = numberOf(file.there->owner);
            replacement.group = numberOf(file.there->group);
            if (!keepDates)
                replacement.mode = SFTP::permissions(file.there->mode);
        }
        if (!posixRename)
            replacement.aside = SFTP::tempName(file.path);
    }
    lines = replacement.commands();
    if (!lines.refused())
        temporaries.append({replacement.temp, file.local});
    return lines;
}

UploadLines::Made UploadLines::batch(const UploadSurvey &survey, const QList<Send> &sends,
                                     bool leftoversFirst) const
{
    Made made;
    made.batch.progress();
    if (leftoversFirst) {
        for (const QString &leftover : survey.leftovers) {
            SFTPBatch removal;
            removal.rm(leftover, SFTPBatch::OnFailure::GoOn);
            // One that no line can carry stays where it is: nothing reads it.
            if (!removal.refused())
                made.batch.append(removal);
        }
    }
    SFTPBatch::Options options;
    options.keepDates = keepDates;

    // Nothing goes into a folder whose entries are not known, nor into one that can't be made.
    QStringList closed = survey.unknown;
    const auto isClosed = [&closed](const QString &path) {
        return std::any_of(closed.cbegin(), closed.cend(), [&path](const QString &folder) {
            return path == folder || UploadSurvey::below(path, folder);
        });
    };
    const QString root = survey.folders.isEmpty() ? QString() : survey.folders.first().path;
    for (const QString &folder : survey.unknown) {
        const bool holds = folder == root ||
                           std::any_of(survey.files.cbegin(), survey.files.cend(),
                                       [&folder](const UploadSurvey::File &file) {
                                           return UploadSurvey::below(file.path, folder);
                                       }) ||
                           std::any_of(survey.folders.cbegin(), survey.folders.cend(),
                                       [&folder](const UploadSurvey::Folder &inside) {
                                           return UploadSurvey::below(inside.path, folder);
                                       });
        if (holds)
            made.leftOut.append({folder, unknownFolder()});
    }

    SFTPBatch folderLines;
    QList<SFTPBatch> units;
    SFTPBatch renames;
    // Each new folder by the outermost new folder it lies in (itself, for that one).
    QHash<QString, QString> topOf;
    if (newInPlace) {
        for (const UploadSurvey::Folder &folder : survey.folders) {
            if (folder.there || isClosed(folder.path))
                continue;
            SFTPBatch line;
            line.mkdir(folder.path);
            if (line.refused()) {
                made.leftOut.append({folder.path, *line.refusal()});
                closed.append(folder.path);
                continue;
            }
            folderLines.append(line);
        }
    } else {
        QStringList tops;
        QHash<QString, QList<qsizetype>> treeFolders;
        QHash<QString, QList<qsizetype>> treeFiles;
        for (qsizetype index = 0; index < survey.folders.size(); ++index) {
            const UploadSurvey::Folder &folder = survey.folders.at(index);
            if (folder.there || isClosed(folder.path))
                continue;
            QString top = topOf.value(parentOf(folder.path));
            if (top.isEmpty()) {
                top = folder.path;
                tops.append(top);
            } else {
                treeFolders[top].append(index);
            }
            topOf.insert(folder.path, top);
        }
        for (qsizetype index = 0; index < survey.files.size(); ++index) {
            const QString top = topOf.value(parentOf(survey.files.at(index).path));
            if (!top.isEmpty())
                treeFiles[top].append(index);
        }
        SFTPBatch::Options whole = options;
        whole.recursive = true;
        QHash<QString, QString> localOf;
        for (const UploadSurvey::Folder &folder : survey.folders)
            localOf.insert(folder.path, folder.local);
        for (const QString &top : std::as_const(tops)) {
            const QString temp = SFTP::tempName(top);
            const QString local = localOf.value(top);
            const auto relocated = [&](const QString &path) { return temp + path.mid(top.size()); };
            // Made in its hidden folder file by file, so that its files go side by side with
            // the others; the hidden folder takes the folder's name once all arrived.
            SFTPBatch tree;
            tree.mkdir(temp);
            for (const qsizetype index : treeFolders.value(top))
                tree.mkdir(relocated(survey.folders.at(index).path));
            QList<SFTPBatch> files;
            bool carried = !tree.refused();
            for (const qsizetype index : treeFiles.value(top)) {
                const UploadSurvey::File &file = survey.files.at(index);
                SFTPBatch put;
                put.put(file.local, relocated(file.path), options);
                carried = carried && !put.refused();
                if (!carried)
                    break;
                files.append(put);
            }
            SFTPBatch rename;
            rename.rename(temp, top, SFTPBatch::Rename::Plain);
            if (carried && !rename.refused()) {
                folderLines.append(tree);
                units.append(files);
                renames.append(rename);
                made.temporaries.append({temp, local, true});
                continue;
            }
            // A name in it that no line carries: sftp walks the folder itself and sends it
            // whole, whatever names it holds.
            SFTPBatch sent;
            sent.put(local, temp, whole).rename(temp, top, SFTPBatch::Rename::Plain);
            if (sent.refused()) {
                made.leftOut.append({top, *sent.refusal()});
                continue;
            }
            units.append(sent);
            made.temporaries.append({temp, local, true});
        }
    }

    QList<SFTPBatch> sent;
    for (qsizetype index = 0; index < survey.files.size(); ++index) {
        const UploadSurvey::File &file = survey.files.at(index);
        if (topOf.contains(parentOf(file.path)) || isClosed(file.path))
            continue;
        const SFTPBatch lines = fileLines(sends.at(index), file, made.temporaries);
        if (lines.refused())
            made.leftOut.append({file.path, *lines.refusal()});
        else if (!lines.isEmpty())
            sent.append(lines);
    }
    made.batch.append(folderLines);
    // Many files go in several sessions at once, each file (or folder sent whole) a unit of
    // its own; the new folders take their names once every unit has ended.
    sent.append(units);
    made.batch.appendUnits(sent).append(renames);
    return made;
}

UploadLines::Made UploadLines::merge(const UploadSurvey &survey, ExistingFile choice) const
{
    QList<Send> sends;
    sends.reserve(survey.files.size());
    for (const UploadSurvey::File &file : survey.files)
        sends.append(chosen(file.there, localStamp(file), choice));
    return batch(survey, sends, removesLeftovers);
}

UploadLines::Made UploadLines::resumed(const UploadSurvey &fresh,
                                       const std::optional<UploadSurvey> &first,
                                       ExistingFile choice) const
{
    QHash<QString, const UploadSurvey::File *> earlier;
    if (first) {
        earlier.reserve(first->files.size());
        for (const UploadSurvey::File &file : first->files) {
            if (!earlier.contains(file.path))
                earlier.insert(file.path, &file);
        }
    }
    QList<Send> sends;
    sends.reserve(fresh.files.size());
    for (const UploadSurvey::File &file : fresh.files) {
        const UploadSurvey::File *then = earlier.value(file.path);
        const std::optional<RemoteFile> was = then ? then->there : std::nullopt;
        const std::optional<RemoteFile> &cur = file.there;
        const std::optional<QueuedTransfer::Stamp> now = localStamp(file);
        const bool unchanged = then && now && localStamp(*then) == now;
        Send how = Send::Replace;
        if (was && chosen(was, now, choice) == Send::Not) {
            how = Send::Not;
        } else if (!cur || !cur->isRegularFile()) {
            how = chosen(cur, now, choice);
        } else if (was && cur->modified == was->modified && cur->size == was->size) {
            // The server file the first survey saw is still there, untouched.
            how = Send::Replace;
        } else if (unchanged && cur->size == file.size) {
            // What the earlier run sent arrived whole.
            how = Send::Not;
        } else if (newInPlace) {
            // What stands there now is what the earlier run wrote: appended to only while the
            // local file is the one that run sent. Over a file the server had before, that run
            // wrote to a temporary name: a shorter file there now is someone else's, and the
            // local one goes whole.
            if (unchanged && cur->size < file.size && !was)
                how = Send::Append;
        } else {
            // The earlier run wrote nothing partial under a file's name: what stands there is
            // someone else's, and the policy decides.
            how = chosen(cur, now, choice);
        }
        sends.append(how);
    }
    // What the cut-off run left at temporary names goes first: the files beside them are
    // still whole, and are replaced anew.
    return batch(fresh, sends, true);
}

QString UploadLines::unknownFolder()
{
    return tr("Quillmere couldn't tell for sure what the server has there.");
}

QString UploadLines::leftOutMessage(const QList<LeftOut> &leftOut, const QString &folder)
{
    QStringList sentences;
    for (qsizetype index = 0; index < leftOut.size() && index < NamedLeftOut; ++index) {
        const LeftOut &item = leftOut.at(index);
        const QString shown = UploadSurvey::below(item.path, folder)
                                  ? item.path.mid(folder.size() + (folder.endsWith(u'/') ? 0 : 1))
                                  : item.path;
        sentences.append(tr("“%1” was left out: %2").arg(LocalName::coded(shown), item.why));
    }
    if (leftOut.size() > NamedLeftOut)
        sentences.append(
            tr("%n more item(s) were left out.", "", int(leftOut.size() - NamedLeftOut)));
    return sentences.join(QLatin1Char(' '));
}
