#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"

#include <QCoroTask>
#include <algorithm>

namespace {

// The largest id sftp passes on: 4294967295 means "no change" to the server.
constexpr qint64 LargestId = 4294967294;

struct Changed {
    QString path;
    // A link is changed itself: chown and chgrp with -h, and no mode (a link has none).
    SFTPBatch::Link link = SFTPBatch::Link::Followed;
};

// A path with a line break refuses the whole change at once, before any line of it is looked
// at; a line too long for sftp refuses it only once the batch is run.
void refuseLineBreak(const QString &path)
{
    if (!SFTPBatch::carries(path))
        throw RemoteFailure(SFTP::lineBreakRefusal());
}

} // namespace

// Walks ---------------------------------------------------------------------------------------

QCoro::Task<QList<RemoteOperations::TreeEntry>> RemoteOperations::tree(QString root)
{
    QList<TreeEntry> found;
    QStringList level{root};
    while (!level.isEmpty()) {
        SFTPBatch listings;
        for (const QString &folder : std::as_const(level)) {
            refuseLineBreak(folder);
            listings.ls(QStringLiteral("-lan"), folder);
        }
        const QStringList commands = listings.runnable();
        const QList<SFTP::Listing> listed = co_await m_guard(m_connection.listings(commands));
        QStringList next;
        for (qsizetype i = 0; i < level.size() && i < listed.size(); ++i) {
            // A listing broken by a name's own line breaks can't be trusted to name the
            // items that are there.
            if (listed.at(i).broken)
                throw RemoteFailure(SFTP::lineBreakRefusal());
            for (const RemoteFile &row : listed.at(i).files) {
                if (row.name == QLatin1String(".") || row.name == QLatin1String(".."))
                    continue;
                const QString path = Paths::joined(level.at(i), row.name);
                found.append({path, row.kind});
                if (row.kind == RemoteFile::Kind::Folder)
                    next.append(path);
            }
        }
        level = next;
    }
    co_return found;
}

QCoro::Task<QStringList> RemoteOperations::below(QString folder)
{
    // Each path ends in a NUL, which no name holds, so a name's line breaks stay in it.
    const QString script = QStringLiteral("cd -- ") + Shell::quoted(folder) +
                           QStringLiteral(" || exit\nfind . ! -path . -exec printf '%s\\0' {} +");
    QString output;
    try {
        output = co_await m_guard(m_connection.shell(asFilesUser(script)));
    } catch (const RemoteFailure &) {
        // No shell for this login, no find, or a folder it could not read: sftp tells.
    }
    QStringList paths;
    for (const QStringView record : QStringView(output).split(QChar(0), Qt::SkipEmptyParts)) {
        if (record.startsWith(QLatin1String("./")))
            paths.append(record.mid(2).toString());
    }
    // Nothing listed is also what a shell that ran nothing prints.
    if (!paths.isEmpty())
        co_return paths;
    const QString prefix = Paths::joined(folder, QString());
    const QList<TreeEntry> found = co_await tree(folder);
    for (const TreeEntry &entry : found)
        paths.append(entry.path.mid(prefix.size()));
    co_return paths;
}

QCoro::Task<QList<std::pair<QString, bool>>> RemoteOperations::everything(QString folder)
{
    const QList<TreeEntry> found = co_await tree(folder);
    QList<std::pair<QString, bool>> entries;
    for (const TreeEntry &entry : found) {
        if (entry.kind != RemoteFile::Kind::Link)
            entries.append({entry.path, entry.kind == RemoteFile::Kind::Folder});
    }
    co_return entries;
}

// Deletion ------------------------------------------------------------------------------------

QStringList RemoteOperations::removalLines(const QString &folder, const QList<TreeEntry> &below)
{
    return removalBatch(folder, below).runnable();
}

SFTPBatch RemoteOperations::removalBatch(const QString &folder, const QList<TreeEntry> &below)
{
    refuseLineBreak(folder);
    SFTPBatch lines;
    QList<TreeEntry> folders;
    for (const TreeEntry &entry : below) {
        refuseLineBreak(entry.path);
        if (entry.kind == RemoteFile::Kind::Folder)
            folders.append(entry);
        else
            lines.rm(entry.path);
    }
    // A folder's path is longer than its parent's, so each folder is emptied before the one
    // that holds it.
    std::stable_sort(folders.begin(), folders.end(), [](const TreeEntry &a, const TreeEntry &b) {
        return a.path.size() > b.path.size();
    });
    for (const TreeEntry &entry : std::as_const(folders))
        lines.rmdir(entry.path);
    lines.rmdir(folder);
    return lines;
}

QCoro::Task<SFTPBatch> RemoteOperations::removal(QString path, bool folder)
{
    refuseLineBreak(path);
    if (!folder)
        co_return SFTPBatch().rm(path);
    const QList<TreeEntry> below = co_await tree(path);
    co_return removalBatch(path, below);
}

QCoro::Task<void> RemoteOperations::remove(QList<Item> items)
{
    QM_ASSERT_MAIN_THREAD();
    QStringList paths;
    for (const Item &item : std::as_const(items))
        paths.append(item.path);
    // An item inside another folder of the list goes with that folder.
    const QStringList kept = SFTP::outermost(paths);
    QSet<QString> pending(kept.cbegin(), kept.cend());
    SFTPBatch removals;
    for (const Item &item : std::as_const(items)) {
        if (pending.remove(item.path))
            removals.append(co_await removal(item.path, item.kind == RemoteFile::Kind::Folder));
    }
    const QStringList lines = removals.runnable();
    co_await m_guard(m_connection.run(lines));
}

// Permissions and owners ----------------------------------------------------------------------

QCoro::Task<RemoteOperations::Change> RemoteOperations::setPermissions(QList<Item> items,
                                                                       std::optional<int> mode,
                                                                       std::optional<QString> owner,
                                                                       std::optional<QString> group,
                                                                       bool inside)
{
    QM_ASSERT_MAIN_THREAD();
    Change change;
    QList<Changed> changed;
    SFTPBatch chmods;
    QStringList folders;
    for (const Item &item : std::as_const(items)) {
        if (item.kind == RemoteFile::Kind::Folder)
            folders.append(item.path);
        if (!SFTPBatch::carries(item.path)) {
            change.skipped =
                tr("“%1” stays as it was: Quillmere can't change names with a line break.")
                    .arg(lastComponent(item.path));
            continue;
        }
        const bool link = item.kind == RemoteFile::Kind::Link;
        changed.append({item.path, link ? SFTPBatch::Link::Itself : SFTPBatch::Link::Followed});
        if (mode && !link) {
            const int bits =
                item.kind == RemoteFile::Kind::Folder ? SFTP::folderMode(*mode) : *mode;
            chmods.chmod(bits, item.path);
        }
    }

    if (inside) {
        for (const QString &folder : std::as_const(folders)) {
            const QList<std::pair<QString, bool>> entries = co_await everything(folder);
            for (const auto &[path, isFolder] : std::as_const(entries)) {
                refuseLineBreak(path);
                changed.append({path, SFTPBatch::Link::Followed});
                if (mode)
                    chmods.chmod(isFolder ? SFTP::folderMode(*mode) : *mode, path);
            }
        }
    }

    // Owner and group as numbers; one out of range would reach sftp as an option or as
    // "leave unchanged".
    const auto checked = [](qint64 number, const QString &name) {
        if (number < 0 || number > LargestId)
            throw RemoteFailure(
                tr("Quillmere couldn't look up “%1” on the server. Type its number instead.")
                    .arg(name));
    };
    SFTPBatch chowns;
    SFTPBatch chgrps;
    if (owner) {
        const qint64 uid = co_await accountNumber(*owner, false);
        checked(uid, *owner);
        for (const Changed &item : std::as_const(changed))
            chowns.chown(uid, item.path, SFTPBatch::OnFailure::Stop, item.link);
    }
    if (group) {
        const qint64 gid = co_await accountNumber(*group, true);
        checked(gid, *group);
        for (const Changed &item : std::as_const(changed))
            chgrps.chgrp(gid, item.path, SFTPBatch::OnFailure::Stop, item.link);
    }

    const QStringList batch = chmods.append(chowns).append(chgrps).runnable();
    co_await m_guard(m_connection.run(batch));
    co_return change;
}
