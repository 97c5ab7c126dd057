/*
 * Decides what a transfer does when a name is already taken at its destination. Uploads go through
 * leftOut(), which sorts out the clashing names and asks replaces() about each one that is not a
 * folder; downloads go through downloadReplaces(), whose third answer, none, means neither replace
 * nor skip. The overloads taking a path read the local stamp at the time of the call and pass it
 * on.
 */
#include "transfers/ExistingFile.h"

#include "remote/RemoteFile.h"
#include "remote/RemoteOperations.h"

#include <QFileInfo>

namespace {

// Whether later is at least the policy's margin after earlier: a minute, or a day when the
// listing gave the server date without its time of day (it then holds that day's midnight).
bool laterByMargin(const QDateTime &later, const QDateTime &earlier, bool dayOnly)
{
    constexpr qint64 Minute = 60 * 1000;
    constexpr qint64 Day = 86400 * 1000;
    // The difference is signed, so an earlier date fails, while exactly 60000 ms passes. With
    // day-only dates, a local file of 15:00 against a server date of the same day is 54000000 ms
    // later, short of the 86400000 needed: the server file may have changed later that day.
    return earlier.msecsTo(later) >= (dayOnly ? Day : Minute);
}

} // namespace

QString ExistingFiles::title(ExistingFile policy)
{
    switch (policy) {
    case ExistingFile::Ask:
        return tr("Ask");
    case ExistingFile::Replace:
        return tr("Replace");
    case ExistingFile::Newer:
        return tr("Replace if newer");
    case ExistingFile::Size:
        return tr("Replace if the size differs");
    case ExistingFile::Skip:
        return tr("Skip");
    }
    return {};
}

QHash<QString, RemoteFile> ExistingFiles::byName(const QList<RemoteFile> &listing)
{
    QHash<QString, RemoteFile> map;
    map.reserve(listing.size());
    for (const RemoteFile &row : listing) {
        if (!map.contains(row.name))
            map.insert(row.name, row);
    }
    return map;
}

bool ExistingFiles::replaces(const std::optional<QueuedTransfer::Stamp> &local,
                             const RemoteFile &entry, ExistingFile policy)
{
    if (!entry.isRegularFile())
        return false;
    switch (policy) {
    // Ask counts as a yes here; leftOut() returns before it would call this with Ask.
    case ExistingFile::Ask:
    case ExistingFile::Replace:
        return true;
    case ExistingFile::Newer:
        return laterByMargin(local ? local->modified : RemoteFile::distantPast(), entry.modified,
                             entry.dayOnly);
    case ExistingFile::Size:
        return (local ? local->size : 0) != entry.size;
    case ExistingFile::Skip:
        return false;
    }
    return false;
}

bool ExistingFiles::replaces(const QString &localPath, const RemoteFile &entry, ExistingFile policy)
{
    return replaces(QueuedTransfer::Stamp::of(localPath), entry, policy);
}

std::optional<QSet<QString>> ExistingFiles::leftOut(const QStringList &localPaths,
                                                    const QHash<QString, RemoteFile> &there,
                                                    ExistingFile policy)
{
    QStringList clashing;
    for (const QString &path : localPaths) {
        if (there.contains(RemoteOperations::lastComponent(path)))
            clashing.append(path);
    }
    // Tested before Ask, so that the user is not asked when no name clashes.
    if (clashing.isEmpty() || policy == ExistingFile::Replace)
        return QSet<QString>();
    if (policy == ExistingFile::Ask)
        return std::nullopt;
    QSet<QString> left;
    for (const QString &path : std::as_const(clashing)) {
        const QString name = RemoteOperations::lastComponent(path);
        // The set holds names, not paths. Under Size, a local file of 10 bytes is left out against
        // an entry of 10 and sent against one of 12.
        if (QFileInfo(path).isDir() || !replaces(path, there.value(name), policy))
            left.insert(name);
    }
    return left;
}

std::optional<bool>
ExistingFiles::downloadReplaces(const std::optional<RemoteFile> &row,
                                const std::optional<QueuedTransfer::Stamp> &local,
                                ExistingFile policy)
{
    switch (policy) {
    case ExistingFile::Ask:
        return std::nullopt;
    case ExistingFile::Replace:
        return true;
    case ExistingFile::Skip:
        return false;
    case ExistingFile::Newer:
    case ExistingFile::Size:
        break;
    }
    // Only Newer and Size get here, and both need two regular files to compare.
    if (!row || !row->isRegularFile() || !local)
        return std::nullopt;
    if (policy == ExistingFile::Size)
        return local->size != row->size;
    // The server file is the later one here, the reverse of an upload. A row 30 seconds newer
    // gives 30000 ms, under the minute, so the answer is false and the item is skipped.
    return laterByMargin(row->modified, local->modified, row->dayOnly);
}

std::optional<bool> ExistingFiles::downloadReplaces(const std::optional<RemoteFile> &row,
                                                    const QString &localPath, ExistingFile policy)
{
    return downloadReplaces(row, QueuedTransfer::Stamp::of(localPath), policy);
}
