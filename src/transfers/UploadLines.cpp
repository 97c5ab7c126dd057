#include "transfers/UploadLines.h"

#include "remote/Replacement.h"
#include "remote/SFTPText.h"
#include "transfers/FolderSpread.h"

#include <QHash>

namespace {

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

// A refused batch: the refusal, and no lines.
UploadLines::Made refused(UploadLines::Made &made)
{
    UploadLines::Made none;
    none.refusal = std::move(made.refusal);
    return none;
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
    // Under Replace the file must go, and a folder stands in its way: the put fails with
    // sftp's own message rather than the upload ending as done without the file.
    if (there->kind == RemoteFile::Kind::Folder && choice == ExistingFile::Replace)
        return Send::New;
    return Send::Not;
}

bool UploadLines::line(Made &made, Send how, const UploadSurvey::File &file,
                       QList<QStringList> &sent) const
{
    if (how == Send::Not)
        return true;
    SFTPBatch::Options options;
    options.keepDates = keepDates;
    SFTPBatch lines;
    switch (how) {
    case Send::Not:
        break;
    case Send::New:
        lines.put(file.local, file.path, options);
        break;
    case Send::Append:
        options.append = true;
        lines.put(file.local, file.path, options);
        break;
    case Send::Replace:
    case Send::OverLink: {
        Replacement replacement;
        replacement.local = file.local;
        replacement.options = options;
        replacement.temp = SFTP::tempName(file.path);
        replacement.target = file.path;
        // A link is replaced itself: nothing of what it leads to is taken over.
        if (how == Send::Replace && file.there) {
            replacement.owner = numberOf(file.there->owner);
            replacement.group = numberOf(file.there->group);
            if (!keepDates)
                replacement.mode = SFTP::permissions(file.there->mode);
        }
        if (!posixRename)
            replacement.aside = SFTP::tempName(file.path);
        lines = replacement.commands();
        if (!lines.refused())
            made.temporaries.append(replacement.temp);
        break;
    }
    }
    if (lines.refused()) {
        made.refusal = lines.refusal();
        return false;
    }
    sent.append(lines.lines());
    return true;
}

bool UploadLines::add(Made &made, const SFTPBatch &lines)
{
    if (lines.refused()) {
        made.refusal = lines.refusal();
        return false;
    }
    made.lines.append(lines.lines());
    return true;
}

bool UploadLines::leftovers(Made &made, const UploadSurvey &survey)
{
    SFTPBatch lines;
    for (const QString &leftover : survey.leftovers)
        lines.rm(leftover, SFTPBatch::OnFailure::GoOn);
    return add(made, lines);
}

bool UploadLines::folders(Made &made, const UploadSurvey &survey)
{
    SFTPBatch lines;
    for (const UploadSurvey::Folder &folder : survey.folders) {
        if (!folder.there)
            lines.mkdir(folder.path);
    }
    return add(made, lines);
}

UploadLines::Made UploadLines::merge(const UploadSurvey &survey, ExistingFile choice) const
{
    Made made;
    made.lines.reserve(survey.leftovers.size() + survey.folders.size() + survey.files.size() + 1);
    made.lines.append(SFTPBatch().progress().lines());
    if (removesLeftovers && !leftovers(made, survey))
        return refused(made);
    if (!folders(made, survey))
        return refused(made);
    QList<Send> sends;
    sends.reserve(survey.files.size());
    for (const UploadSurvey::File &file : survey.files)
        sends.append(chosen(file.there, localStamp(file), choice));
    if (!files(made, survey, sends))
        return refused(made);
    return made;
}

bool UploadLines::files(Made &made, const UploadSurvey &survey, const QList<Send> &sends) const
{
    QList<QStringList> sent;
    for (qsizetype index = 0; index < survey.files.size(); ++index) {
        if (!line(made, sends.at(index), survey.files.at(index), sent))
            return false;
    }
    // Many files go in several sessions at once, each file a unit of its own.
    made.lines.append(SFTPBatch::units(sent));
    return true;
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
    Made made;
    made.lines.reserve(fresh.leftovers.size() + fresh.folders.size() + fresh.files.size() + 1);
    made.lines.append(SFTPBatch().progress().lines());
    // What the cut-off run left at temporary names goes first: the files beside them are
    // still whole, and are replaced anew.
    if (!leftovers(made, fresh) || !folders(made, fresh))
        return refused(made);
    QList<Send> sends;
    sends.reserve(fresh.files.size());
    for (const UploadSurvey::File &file : fresh.files) {
        const UploadSurvey::File *then = earlier.value(file.path);
        const std::optional<RemoteFile> was = then ? then->there : std::nullopt;
        const std::optional<RemoteFile> &cur = file.there;
        const std::optional<QueuedTransfer::Stamp> now = localStamp(file);
        Send how = Send::Replace;
        if (was && chosen(was, now, choice) == Send::Not) {
            how = Send::Not;
        } else if (!cur || !cur->isRegularFile()) {
            how = chosen(cur, now, choice);
        } else if (was && cur->modified == was->modified && cur->size == was->size) {
            // The server file the first survey saw is still there, untouched.
            how = Send::Replace;
        } else {
            // What stands there now is what the earlier run wrote: appended to only while the
            // local file is the one that run sent. Over a file the server had before, that run
            // wrote to a temporary name: a shorter file there now is someone else's, and the
            // local one goes whole.
            const bool unchanged = then && now && localStamp(*then) == now;
            if (unchanged && cur->size == file.size)
                how = Send::Not;
            else if (unchanged && cur->size < file.size && !was)
                how = Send::Append;
        }
        sends.append(how);
    }
    if (!files(made, fresh, sends))
        return refused(made);
    return made;
}
