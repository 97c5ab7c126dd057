#include "transfers/UploadLines.h"

#include "remote/SFTPText.h"
#include "transfers/Replacement.h"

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

bool UploadLines::line(Made &made, Send how, const UploadSurvey::File &file) const
{
    if (how == Send::Not)
        return true;
    const std::optional<QString> local = SFTP::escape(file.local);
    const std::optional<QString> path = SFTP::escape(file.path);
    if (!local || !path)
        return false;
    const QString options = keepDates ? QStringLiteral("-p ") : QString();
    switch (how) {
    case Send::Not:
        break;
    case Send::New:
        made.lines.append(QStringLiteral("put ") + options + *local + QLatin1Char(' ') + *path);
        break;
    case Send::Append:
        made.lines.append(QStringLiteral("put -a ") + options + *local + QLatin1Char(' ') + *path);
        break;
    case Send::Replace:
    case Send::OverLink: {
        const QString temp = SFTP::tempName(file.path);
        Replacement replacement;
        replacement.put = options + *local;
        replacement.temp = *SFTP::escape(temp);
        replacement.target = *path;
        // A link is replaced itself: nothing of what it leads to is taken over.
        if (how == Send::Replace && file.there) {
            replacement.owner = numberOf(file.there->owner);
            replacement.group = numberOf(file.there->group);
            if (!keepDates)
                replacement.mode = SFTP::permissions(file.there->mode);
        }
        if (!posixRename)
            replacement.aside = *SFTP::escape(SFTP::tempName(file.path));
        made.lines.append(replacement.commands());
        made.temporaries.append(temp);
        break;
    }
    }
    return true;
}

bool UploadLines::leftovers(Made &made, const UploadSurvey &survey)
{
    for (const QString &leftover : survey.leftovers) {
        const std::optional<QString> path = SFTP::escape(leftover);
        if (!path)
            return false;
        made.lines.append(QStringLiteral("-rm ") + *path);
    }
    return true;
}

bool UploadLines::folders(Made &made, const UploadSurvey &survey)
{
    for (const UploadSurvey::Folder &folder : survey.folders) {
        if (folder.there)
            continue;
        const std::optional<QString> path = SFTP::escape(folder.path);
        if (!path)
            return false;
        made.lines.append(QStringLiteral("mkdir ") + *path);
    }
    return true;
}

std::optional<UploadLines::Made> UploadLines::merge(const UploadSurvey &survey,
                                                    ExistingFile choice) const
{
    Made made;
    made.lines.reserve(survey.leftovers.size() + survey.folders.size() + survey.files.size() + 1);
    made.lines.append(QStringLiteral("progress"));
    if (removesLeftovers && !leftovers(made, survey))
        return std::nullopt;
    if (!folders(made, survey))
        return std::nullopt;
    for (const UploadSurvey::File &file : survey.files) {
        if (!line(made, chosen(file.there, localStamp(file), choice), file))
            return std::nullopt;
    }
    return made;
}

std::optional<UploadLines::Made> UploadLines::resumed(const UploadSurvey &fresh,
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
    made.lines.append(QStringLiteral("progress"));
    // What the cut-off run left at temporary names goes first: the files beside them are
    // still whole, and are replaced anew.
    if (!leftovers(made, fresh) || !folders(made, fresh))
        return std::nullopt;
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
        if (!line(made, how, file))
            return std::nullopt;
    }
    return made;
}
