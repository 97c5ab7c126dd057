#include "platform/MainThread.h"
#include "platform/Shell.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPText.h"

#include <QCoroTask>
#include <algorithm>

namespace {

// The largest id sftp passes on: 4294967295 means "no change" to the server.
constexpr qint64 LargestId = 4294967294;

struct Changed {
    QString quoted;
    // A link is changed itself: chown and chgrp with -h, and no mode (a link has none).
    bool link = false;
};

QString quotedOrThrow(const QString &path)
{
    const std::optional<QString> quoted = SFTP::escape(path);
    if (!quoted)
        throw SFTPConnection::Failure(SFTP::lineBreakRefusal());
    return *quoted;
}

} // namespace

// Walks ---------------------------------------------------------------------------------------

QCoro::Task<QList<RemoteOperations::TreeEntry>> RemoteOperations::tree(QString root)
{
    const QString lineBreak = SFTP::lineBreakRefusal();
    QList<TreeEntry> found;
    QStringList level{root};
    while (!level.isEmpty()) {
        QStringList commands;
        for (const QString &folder : std::as_const(level)) {
            const std::optional<QString> quoted = SFTP::escapeForListing(folder);
            if (!quoted)
                throw SFTPConnection::Failure(lineBreak);
            commands.append(QStringLiteral("ls -lan ") + *quoted);
        }
        const QString output = co_await m_guard(m_connection.run(commands));
        const QList<SFTP::Listing> listings = SFTP::listings(output, commands);
        QStringList next;
        for (qsizetype i = 0; i < level.size() && i < listings.size(); ++i) {
            // A listing broken by a name's own line breaks can't be trusted to name the
            // items that are there.
            if (listings.at(i).broken)
                throw SFTPConnection::Failure(lineBreak);
            for (const RemoteFile &row : listings.at(i).files) {
                if (row.name == QLatin1String(".") || row.name == QLatin1String(".."))
                    continue;
                const QString path = joined(level.at(i), row.name);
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
    } catch (const SFTPConnection::Failure &) {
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
    const QString prefix = joined(folder, QString());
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
    const QString root = quotedOrThrow(folder);
    QStringList lines;
    QList<TreeEntry> folders;
    for (const TreeEntry &entry : below) {
        if (entry.kind == RemoteFile::Kind::Folder)
            folders.append(entry);
        else
            lines.append(QStringLiteral("rm ") + quotedOrThrow(entry.path));
    }
    // A folder's path is longer than its parent's, so each folder is emptied before the one
    // that holds it.
    std::stable_sort(folders.begin(), folders.end(), [](const TreeEntry &a, const TreeEntry &b) {
        return a.path.size() > b.path.size();
    });
    for (const TreeEntry &entry : std::as_const(folders))
        lines.append(QStringLiteral("rmdir ") + quotedOrThrow(entry.path));
    lines.append(QStringLiteral("rmdir ") + root);
    return lines;
}

QCoro::Task<QStringList> RemoteOperations::removal(QString path, bool folder)
{
    const QString quoted = quotedOrThrow(path);
    if (!folder)
        co_return QStringList{QStringLiteral("rm ") + quoted};
    const QList<TreeEntry> below = co_await tree(path);
    co_return removalLines(path, below);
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
    QStringList lines;
    for (const Item &item : std::as_const(items)) {
        if (pending.remove(item.path))
            lines += co_await removal(item.path, item.kind == RemoteFile::Kind::Folder);
    }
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
    QStringList chmods;
    QStringList folders;
    for (const Item &item : std::as_const(items)) {
        if (item.kind == RemoteFile::Kind::Folder)
            folders.append(item.path);
        const std::optional<QString> quoted = SFTP::escape(item.path);
        if (!quoted) {
            change.skipped =
                tr("“%1” stays as it was: Quillmere can't change names with a line break.")
                    .arg(lastComponent(item.path));
            continue;
        }
        const bool link = item.kind == RemoteFile::Kind::Link;
        changed.append({*quoted, link});
        if (mode && !link) {
            const int bits =
                item.kind == RemoteFile::Kind::Folder ? SFTP::folderMode(*mode) : *mode;
            chmods.append(QStringLiteral("chmod ") + QString::number(bits, 8) + QLatin1Char(' ') +
                          *quoted);
        }
    }

    if (inside) {
        for (const QString &folder : std::as_const(folders)) {
            const QList<std::pair<QString, bool>> entries = co_await everything(folder);
            for (const auto &[path, isFolder] : std::as_const(entries)) {
                const QString quoted = quotedOrThrow(path);
                changed.append({quoted, false});
                if (mode) {
                    const int bits = isFolder ? SFTP::folderMode(*mode) : *mode;
                    chmods.append(QStringLiteral("chmod ") + QString::number(bits, 8) +
                                  QLatin1Char(' ') + quoted);
                }
            }
        }
    }

    // Owner and group as numbers; one out of range would reach sftp as an option or as
    // "leave unchanged".
    const auto checked = [](qint64 number, const QString &name) {
        if (number < 0 || number > LargestId)
            throw SFTPConnection::Failure(
                tr("Quillmere couldn't look up “%1” on the server. Type its number instead.")
                    .arg(name));
        return number;
    };
    const auto ownership = [&changed](const QString &command, qint64 number) {
        QStringList lines;
        for (const Changed &item : std::as_const(changed))
            lines.append(command + (item.link ? QStringLiteral(" -h ") : QStringLiteral(" ")) +
                         QString::number(number) + QLatin1Char(' ') + item.quoted);
        return lines;
    };
    QStringList chowns;
    QStringList chgrps;
    if (owner) {
        const qint64 uid = co_await number(*owner, false);
        chowns = ownership(QStringLiteral("chown"), checked(uid, *owner));
    }
    if (group) {
        const qint64 gid = co_await number(*group, true);
        chgrps = ownership(QStringLiteral("chgrp"), checked(gid, *group));
    }

    const QStringList batch = chmods + chowns + chgrps;
    co_await m_guard(m_connection.run(batch));
    co_return change;
}
