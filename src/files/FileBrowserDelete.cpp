/*
 * Deletes server items in two stages. remove first gathers every sftp command, with removal and
 * removalLines turning each chosen folder into commands from a walk of its tree, and then runs
 * them as one batch. No deleting command goes out until all are built, so a name that can't be
 * quoted or a failed listing leaves the server unchanged. Either way the folder is reloaded, with
 * the error if there was one.
 */
#include "files/FileBrowser.h"
#include "files/FileTree.h"
#include "files/SFTPConnection.h"
#include "files/SFTPText.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"

#include <QCoroTask>
#include <algorithm>

namespace {

QString quotedOrThrow(const QString &path)
{
    const std::optional<QString> quoted = SFTP::escape(path);
    if (!quoted)
        throw SFTPConnection::Failure(
            FileBrowser::tr("Quillmere can't open names with a line break."));
    return *quoted;
}

} // namespace

QStringList FileBrowser::removalLines(const QString &folder, const QList<TreeEntry> &below)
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
        // With "/a/b" and "/a/b/c" below "/a", the sizes 4 and 6 put "/a/b/c" first; "/a" itself
        // follows after the loop.
        return a.path.size() > b.path.size();
    });
    for (const TreeEntry &entry : std::as_const(folders))
        lines.append(QStringLiteral("rmdir ") + quotedOrThrow(entry.path));
    lines.append(QStringLiteral("rmdir ") + root);
    return lines;
}

QCoro::Task<QStringList> FileBrowser::removal(QString path, bool folder)
{
    const QString quoted = quotedOrThrow(path);
    // A link counts as no folder here, so rm takes the link and leaves what it points to.
    if (!folder)
        co_return QStringList{QStringLiteral("rm ") + quoted};
    const QList<TreeEntry> below = co_await tree(path);
    co_return removalLines(path, below);
}

QCoro::Task<void> FileBrowser::remove(QList<RemoteFile> rows)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    setLoading(true);
    QStringList paths;
    for (const RemoteFile &row : std::as_const(rows))
        paths.append(remotePath(row));
    // A row inside another selected folder goes with that folder.
    const QStringList kept = FileTree::outermost(paths);
    QSet<QString> pending(kept.cbegin(), kept.cend());

    const std::optional<QString> none;
    QStringList lines;
    std::exception_ptr error;
    try {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Taking the path out as it is met skips rows inside another chosen folder and makes a
            // row given twice count once; a second rm would fail.
            if (!pending.remove(paths.at(i)))
                continue;
            const QString path = paths.at(i);
            const bool folder = rows.at(i).kind == RemoteFile::Kind::Folder;
            lines += co_await removal(path, folder);
            if (!self)
                co_return;
        }
    } catch (const Failure &) {
        // Kept for later because C++ allows no co_await inside a catch block.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        setLoading(false);
        co_await reloadReporting(error, none);
        co_return;
    }

    try {
        co_await m_connection->run(lines);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    co_await reloadReporting(error, none);
}
