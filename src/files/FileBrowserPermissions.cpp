/*
 * Changes mode, owner and group of server items, and walks folder trees for that and for deleting.
 * setPermissions collects the quoted paths, adds what lies inside the folders when asked, looks up
 * the owner and group numbers, and only then hands all commands to change as one batch. A failure
 * in any step before that leaves the items as they were. tree does the walking, and everything
 * drops the links from its result.
 */
#include "files/FileBrowser.h"
#include "files/SFTPConnection.h"
#include "files/SFTPListing.h"
#include "files/SFTPText.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"

#include <QCoroTask>

namespace {

// The largest id sftp passes on: 4294967295 means "no change" to the server.
constexpr qint64 LargestId = 4294967294;

// One item to change, with its path already quoted for a command line.
struct Changed {
    QString quoted;
    // A link is changed itself: chown and chgrp with -h, and no mode (a link has none).
    bool link = false;
};

} // namespace

// An absent mode, owner or group adds no commands of its kind. The browser may go during any wait,
// so self is tested after each one before a member is used.
QCoro::Task<void> FileBrowser::setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                              std::optional<QString> owner,
                                              std::optional<QString> group, bool inside)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    const QString lineBreak = tr("Quillmere can't open names with a line break.");
    QList<Changed> changed;
    QStringList chmods;
    std::optional<QString> unquotable;
    // Paths are taken now: the user may open another folder while the folders are walked.
    QStringList folders;
    for (const RemoteFile &row : std::as_const(rows)) {
        if (row.kind == RemoteFile::Kind::Folder)
            folders.append(remotePath(row));
        const std::optional<QString> quoted = SFTP::escape(remotePath(row));
        if (!quoted) {
            // A chosen row that can't be quoted is left out and named at the end, while the other
            // rows are still changed. Inside a folder such a name stops the whole change instead.
            unquotable = row.name;
            continue;
        }
        const bool link = row.kind == RemoteFile::Kind::Link;
        changed.append({*quoted, link});
        if (mode && !link) {
            const int bits = row.kind == RemoteFile::Kind::Folder ? SFTP::folderMode(*mode) : *mode;
            // sftp reads the mode as octal: 420 is written as "644".
            chmods.append(QStringLiteral("chmod ") + QString::number(bits, 8) + QLatin1Char(' ') +
                          *quoted);
        }
    }

    if (inside) {
        setLoading(true);
        for (const QString &folder : std::as_const(folders)) {
            QList<std::pair<QString, bool>> entries;
            std::exception_ptr error;
            try {
                entries = co_await everything(folder);
            } catch (const Failure &) {
                // Kept until self has been tested, since fail uses the browser.
                error = std::current_exception();
            }
            if (!self)
                co_return;
            if (error) {
                setLoading(false);
                try {
                    std::rethrow_exception(error);
                } catch (const Failure &failure) {
                    fail(failure);
                }
                co_return;
            }
            for (const auto &[path, isFolder] : std::as_const(entries)) {
                const std::optional<QString> quoted = SFTP::escape(path);
                if (!quoted) {
                    setLoading(false);
                    fail(SFTPConnection::Failure(lineBreak));
                    co_return;
                }
                // Never a link, because everything leaves links out.
                changed.append({*quoted, false});
                if (mode) {
                    const int bits = isFolder ? SFTP::folderMode(*mode) : *mode;
                    chmods.append(QStringLiteral("chmod ") + QString::number(bits, 8) +
                                  QLatin1Char(' ') + *quoted);
                }
            }
        }
        setLoading(false);
    }

    // Owner and group as numbers; one out of range would reach sftp as an option or as
    // "leave unchanged".
    const auto checked = [](qint64 number, const QString &name) {
        // 4294967294 still passes; -1 and 4294967295 are refused. The throw lands in the catch
        // below, before any command has been sent.
        if (number < 0 || number > LargestId)
            throw SFTPConnection::Failure(
                tr("Quillmere couldn't look up “%1” on the server. Type its number instead.")
                    .arg(name));
        return number;
    };
    // Writes one line per collected item, so it must run after the walk has filled changed. Number
    // 1000 gives "chown 1000 " and the quoted path, or "chown -h 1000 " for a link.
    const auto ownership = [&changed](const QString &command, qint64 number) {
        QStringList lines;
        for (const Changed &item : std::as_const(changed))
            lines.append(command + (item.link ? QStringLiteral(" -h ") : QStringLiteral(" ")) +
                         QString::number(number) + QLatin1Char(' ') + item.quoted);
        return lines;
    };
    QStringList chowns;
    QStringList chgrps;
    std::exception_ptr error;
    try {
        if (owner) {
            const qint64 uid = co_await number(*owner, false);
            if (!self)
                co_return;
            chowns = ownership(QStringLiteral("chown"), checked(uid, *owner));
        }
        if (group) {
            const qint64 gid = co_await number(*group, true);
            if (!self)
                co_return;
            chgrps = ownership(QStringLiteral("chgrp"), checked(gid, *group));
        }
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const Failure &failure) {
            fail(failure);
        }
        co_return;
    }

    // Modes go first: once an item belongs to someone else, an ordinary user may no longer change
    // its mode.
    const QStringList batch = chmods + chowns + chgrps;
    const std::optional<QString> none;
    co_await change(batch, none);
    if (self && unquotable)
        setProblem(tr("“%1” stays as it was: Quillmere can't change names with a line break.")
                       .arg(*unquotable));
}

QCoro::Task<QList<std::pair<QString, bool>>> FileBrowser::everything(QString folder)
{
    const QList<TreeEntry> found = co_await tree(folder);
    QList<std::pair<QString, bool>> entries;
    for (const TreeEntry &entry : found) {
        if (entry.kind != RemoteFile::Kind::Link)
            entries.append({entry.path, entry.kind == RemoteFile::Kind::Folder});
    }
    co_return entries;
}

// Lists a tree level by level, with one sftp run for each depth. If "/a" holds folder "b" and file
// "c", the first run finds "/a/b" and "/a/c", and the second lists only "/a/b". The root is not in
// the result, so callers handle it themselves. Parents come before what they hold.
QCoro::Task<QList<FileBrowser::TreeEntry>> FileBrowser::tree(QString root)
{
    QPointer<FileBrowser> self(this);
    const QString lineBreak = tr("Quillmere can't open names with a line break.");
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
        const QString output = co_await m_connection->run(commands);
        // There is no list to return once the browser is gone, so the wait ends in a throw.
        if (!self)
            throw Cancelled();
        const QList<SFTP::Listing> listings = SFTP::listings(output, commands);
        QStringList next;
        // Listing i answers command i, which was made from folder i of this level; that index
        // gives each row its parent path.
        for (qsizetype i = 0; i < level.size() && i < listings.size(); ++i) {
            // A listing broken by a name's own line breaks can't be trusted to name the
            // items that are there.
            if (listings.at(i).broken)
                throw SFTPConnection::Failure(lineBreak);
            for (const RemoteFile &row : listings.at(i).files) {
                // Following "." would list the same folder without end, and ".." would lead out of
                // the tree.
                if (row.name == QLatin1String(".") || row.name == QLatin1String(".."))
                    continue;
                const QString path = joined(level.at(i), row.name);
                found.append({path, row.kind});
                // Links are recorded but not entered, so a link back to a parent can't make the
                // walk circle.
                if (row.kind == RemoteFile::Kind::Folder)
                    next.append(path);
            }
        }
        level = next;
    }
    co_return found;
}
