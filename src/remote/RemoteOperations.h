#pragma once

#include "platform/AwaitGuard.h"
#include "remote/FolderNames.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class Cancellation;
class SFTPConnection;

namespace QCoro {
template <typename T> class Task;
}

// Every change and query on the server that the file side makes, over one SFTPConnection:
// new items, renames, moves, copies, permissions and owners, deletion, walks, searches and
// user and group numbers. Each returns its value or throws RemoteFailure; none
// holds or shows any view's state, so the browser, the transfer queue, sync and the editor
// all call it alike. Paths are absolute remote paths.
//
// Nothing on the server is replaced: a new item is made under a temporary name and then
// given its name by sftp's plain rename ("rename -l"), which refuses a name that is taken.
// A name with a line break, which no sftp batch line can carry, is refused, or renamed by
// the server's shell with each path one quoted word. Main thread only.
class RemoteOperations {
    Q_DECLARE_TR_FUNCTIONS(RemoteOperations)
public:
    // Nothing was tried on the server: the operation refused before it began (a name that
    // can't name an item, a name already taken, a folder that can't be read).
    class Refused : public RemoteFailure {
    public:
        using RemoteFailure::RemoteFailure;
    };

    // An item found below a folder.
    struct TreeEntry {
        QString path;
        RemoteFile::Kind kind = RemoteFile::Kind::File;
        friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
    };

    // An item to change.
    struct Item {
        QString path;
        RemoteFile::Kind kind = RemoteFile::Kind::File;
    };

    // What a change did.
    struct Change {
        // The items it made or gave a new name.
        QStringList made;
        // What it left as it was while the rest went through; none when nothing was left.
        std::optional<QString> skipped;
    };

    // A listing's rows as they may be shown.
    struct Checked {
        QList<RemoteFile> rows;
        // Without the folder's names from its shell, some lines did not read as rows.
        bool incomplete = false;
        // With them: how many of its names no row could be told for.
        qsizetype unshown = 0;
        // Without them: how many rows sftp printed alike with another name's, and nothing
        // settled which name they stand for.
        qsizetype unsure = 0;
    };

    // At most this many paths of a search are listed.
    static constexpr int SearchLimit = 1000;

    explicit RemoteOperations(SFTPConnection &connection);
    RemoteOperations(const RemoteOperations &) = delete;
    RemoteOperations &operator=(const RemoteOperations &) = delete;

    // Forgets the user and group numbers learnt so far: a new login may know others.
    void forgetNumbers() { m_numbers.clear(); }

    // A new folder or empty file in folder under the typed name (trimmed of spaces and
    // tabs); the path made, or none when nothing could be tried (the folder's path has a line
    // break; the empty file could not be staged locally).
    QCoro::Task<std::optional<QString>> makeFolder(QString folder, QString name);
    QCoro::Task<std::optional<QString>> makeFile(QString folder, QString name);
    // Gives the item a new name in its folder; the new path, or none when the typed name is
    // the item's own.
    QCoro::Task<std::optional<QString>> rename(QString path, QString name);
    // Moves items into a folder in one batch. An item already there, or moved into itself,
    // is skipped silently; a taken name or a line break is skipped and said so.
    QCoro::Task<Change> move(QStringList paths, QString folder);
    // Copies items into a folder, each under a free name ("name copy.ext" when its own is
    // taken); an item that can't be copied is skipped and the last reason said.
    QCoro::Task<Change> copy(QStringList paths, QString folder);
    // Applies permission bits (folders also get execute where they may be read), an owner
    // and a group (names or decimal numbers) to the items, and with inside to everything
    // below the folders among them. Links are changed themselves, never what they lead to:
    // a link gets no mode. An item with a line break in its path is skipped and said so.
    QCoro::Task<Change> setPermissions(QList<Item> items, std::optional<int> mode,
                                       std::optional<QString> owner, std::optional<QString> group,
                                       bool inside);
    // Deletes the items (no trash): a folder with everything inside it, in one batch. An
    // item inside another folder of the list goes with that folder.
    QCoro::Task<void> remove(QList<Item> items);

    // Every item below root, one sftp run per level, breadth first; links are listed, never
    // entered.
    QCoro::Task<QList<TreeEntry>> tree(QString root);
    // The paths of every item below folder, relative to it, under their exact names (line
    // breaks and all): one find on the server's shell, or tree() where that can't list them.
    // Throws when neither can.
    QCoro::Task<QStringList> below(QString folder);
    // The items below folder whose names contain the words, ignoring case, at most
    // SearchLimit; throws when the login has no shell to search with.
    QCoro::Task<QList<RemoteFile>> search(QString folder, QString words);
    // The uid (or gid when group) of an owner or group name; a decimal text is its own
    // number. Throws when the server can't tell.
    QCoro::Task<qint64> accountNumber(QString name, bool group);
    // Whether an item of that path exists (a failed run counts as no); none when the path
    // holds a line break.
    QCoro::Task<std::optional<bool>> nameTaken(QString path);
    // The rows of a folder under their exact names, as a list shows them, or none.
    QCoro::Task<std::optional<QList<RemoteFile>>> folderRows(QString folder);
    // What the folder's shell tells of its names (FolderNames), to run beside its sftp
    // listing; none without a shell. Never throws a failure.
    QCoro::Task<std::optional<FolderNames>> folderNames(QString folder);
    // The same for many folders, in one run of the shell (more only when their paths fill a
    // command line); none for a folder it could not enter, and for each without a shell.
    QCoro::Task<QList<std::optional<FolderNames>>> folderNames(QStringList folders);
    // The rows of a listing of the absolute folder: names read back from sftp's escapes
    // settled, then checked against the folder's names (links to folders marked). When a name
    // has a line feed, whose lines sftp prints as if they were rows, the rows come from the
    // folder's shell instead, one NUL-ended record per entry.
    QCoro::Task<Checked> checked(SFTP::Listing listing, QString folder,
                                 std::optional<FolderNames> names);
    // The rows of the listings of the absolute folders (one each, in order), each under its
    // exact name as checked() tells them, given their names (folderNames()); none for a folder
    // whose rows can't all be told for sure: a name sftp printed like another's that nothing
    // settled, a name no row stands for, lines that read as no row without names to tell
    // them by.
    QCoro::Task<QList<std::optional<QList<RemoteFile>>>>
    exactRows(QList<SFTP::Listing> listings, QStringList folders,
              QList<std::optional<FolderNames>> names);

    // The row of the item at an absolute path, named by the path (a link as itself); none
    // when there is none, the path can't be asked for, or the server can't be asked.
    QCoro::Task<std::optional<RemoteFile>> rowAt(QString path);
    // Puts the local file back in place of the file at path, which a list showed as like,
    // without ever writing into it: the new content goes to a hidden temporary name beside
    // it, takes the old file's owner, group and mode (Replacement), and only then takes its
    // place. A link is written through, and a file without a mode to keep is written
    // straight; never into a folder, a device, a pipe or a socket there. Where the safe way
    // can't work (a folder that refuses new files, a rename the server refuses), the file is
    // written straight onto the target while it still is a regular file.
    QCoro::Task<void> putBack(QString local, QString path, RemoteFile like);
    // Removes what an unfinished operation left at a temporary name of ours, a folder (with
    // everything in it) too: a link there goes itself, never what it leads to. Failures are
    // ignored: it may be gone already. False when the server could not be asked (the
    // connection is down), so that nothing was removed.
    QCoro::Task<bool> discard(QString temporary, bool folder);

    // The batch lines that remove a folder and the entries found below it: every file and
    // link in the order found, then every folder below it, longest path first (equal
    // lengths in the order found), then the folder. Throws when a path holds a line break or
    // makes a line too long.
    static QStringList removalLines(const QString &folder, const QList<TreeEntry> &below);
    // The batch line that succeeds only when an item of that absolute path exists, alone in
    // its batch (refused when the path holds a line break or makes the line too long).
    static SFTPBatch existenceCheck(const QString &path,
                                    SFTPBatch::OnFailure onFailure = SFTPBatch::OnFailure::Stop);
    // A typed name without the spaces and tabs around it.
    static QString trimmedName(const QString &name);
    // The last component of an absolute path ("/" for the root).
    static QString lastComponent(const QString &path);
    // The folder that holds the item at an absolute path: "/" for an item of the root folder.
    static QString parentFolder(const QString &path);

private:
    bool filesAsRoot() const;
    // A shell script as the user the files are shown as: the login user, or root through sudo
    // for files as root, as sftp sees them.
    QString asFilesUser(const QString &script) const;
    // The trimmed typed name, or Refused saying why it can't name an item.
    static QString checkedName(const QString &name);
    // Gives the finished temporary the target path without replacing anything: false when
    // the target's name is taken. Throws any other failure.
    QCoro::Task<bool> settle(QString temporary, QString target);
    // The same through the server's shell, for a path that sftp can't be given (it has a line
    // break).
    QCoro::Task<bool> settleByShell(QString item, QString target);
    QCoro::Task<void> copyFolder(QString source, QString target);
    QCoro::Task<void> copyFile(QString source, QString target);
    // The folder's rows as its shell lists them (SFTP::folderScript), links to folders marked
    // from names; none when the shell could not list them.
    QCoro::Task<std::optional<Checked>> listedByShell(QString folder, FolderNames names);
    // The names in folder, or Refused when it can't be read.
    QCoro::Task<QSet<QString>> takenNames(QString folder);
    // tree() without links: each path with whether it is a folder.
    QCoro::Task<QList<std::pair<QString, bool>>> everything(QString folder);
    // What is at the target of a put now: sftp puts a file into a folder at the path, and
    // writes through a link into what it leads to.
    enum class Target { Missing, Regular, Other };
    QCoro::Task<Target> target(QString path);
    // The number of a listed owner (or group) name; none for an empty column or a name the
    // server can't tell.
    QCoro::Task<std::optional<qint64>> listedNumber(QString name, bool group);
    // The batch that removes the item at the absolute path; throws when a path holds a line
    // break, and is refused when a line is too long.
    QCoro::Task<SFTPBatch> removal(QString path, bool folder);
    // The same for a folder and what was found below it (removalLines).
    static SFTPBatch removalBatch(const QString &folder, const QList<TreeEntry> &below);

    SFTPConnection &m_connection;
    // User and group numbers by "u:" or "g:" and the name; none for a name the server
    // doesn't know.
    QHash<QString, std::optional<qint64>> m_numbers;
    // Last: goes first.
    AwaitGuard m_guard;
};
