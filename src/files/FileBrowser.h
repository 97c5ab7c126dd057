#pragma once

#include "files/FileSource.h"
#include "files/FolderHistory.h"
#include "files/FolderNames.h"
#include "files/RemoteFile.h"
#include "files/SFTPListing.h"
#include "files/TransferSlots.h"
#include "model/Host.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Cancellation;
class Defaults;
class Failure;
class SFTPConnection;
class SocketRelease;

namespace QCoro {
template <typename T> class Task;
}

// The server side of a terminal window's file panel, one per window and server: it owns the
// file side's connection, knows the current remote folder and its rows, the expanded
// subfolders and their rows, the state of the login and a problem line. Every change of a
// shown property is announced by its signal. Main thread only.
class FileBrowser : public FileSource {
    Q_OBJECT
public:
    // The state of the login.
    class Status {
    public:
        enum class Kind { Failed, Connecting, Ready };

        static Status failed(const QString &message) { return Status(Kind::Failed, message); }
        static Status connecting() { return Status(Kind::Connecting, {}); }
        static Status ready() { return Status(Kind::Ready, {}); }

        Kind kind() const { return m_kind; }
        // The text to show for a failed login; empty otherwise.
        QString message() const { return m_message; }

        friend bool operator==(const Status &, const Status &) = default;

    private:
        Status(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}
        Kind m_kind;
        QString m_message;
    };

    // Yields the folder to show, or none. Called on the main thread.
    using FolderFunction = std::function<std::optional<QString>()>;

    // How often, and how far apart, start-up asks again for the terminal's folder.
    static constexpr int FolderAskings = 20;
    static constexpr int FolderAskingIntervalMs = 100;
    // At most this many paths of a search are listed.
    static constexpr int SearchLimit = 1000;

    // Starts nothing; enters the browser in panels().
    FileBrowser(const Host &host, const QString &socket, const Defaults &settings,
                QObject *parent = nullptr);
    ~FileBrowser() override;

    // The live browsers by panel identifier, held weakly.
    static const QHash<QUuid, QPointer<FileBrowser>> &panels();
    // The live browser registered under id, or none.
    static FileBrowser *panel(const QUuid &id);

    const Host &host() const { return m_host; }
    // An edited record of the same server, over the same connection, from now on.
    void setHost(const Host &host);
    // Before connecting, start() waits for this release of the socket: the browser this one
    // replaces on it must have closed and the master there stopped listening.
    void setReleased(std::shared_ptr<SocketRelease> released);
    QUuid id() const { return m_id; }
    QString path() const { return m_path; }
    const FolderHistory<QString> &history() const { return m_history; }
    // The current folder's rows as shown: listed() without what the name filters hide.
    const QList<RemoteFile> &files() const { return m_files; }
    // Row identifiers of the expanded subfolders.
    const QSet<QString> &opened() const { return m_opened; }
    // The rows of each expanded subfolder as shown, by the subfolder's row identifier.
    const QHash<QString, QList<RemoteFile>> &children() const { return m_children; }
    const QList<RemoteFile> &listed() const { return m_listed; }
    const QHash<QString, QList<RemoteFile>> &listedChildren() const { return m_listedChildren; }
    Status status() const { return m_status; }
    std::optional<QString> user() const { return m_user; }
    bool loading() const { return m_loading; }
    std::optional<QString> problem() const { return m_problem; }
    // The panel clears the line when the user dismisses it. A problem replaces the notice.
    void setProblem(const std::optional<QString> &problem);
    // What the last download that ended well says in the same line, where the problem line
    // goes first; the panel clears it when the user dismisses it.
    std::optional<QString> notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    QString home() const { return m_home; }
    SFTPConnection &connection() const { return *m_connection; }
    const TransferSlots &slots() const { return m_slots; }
    int downloaded() const { return m_downloaded; }
    const QStringList &highlighted() const { return m_highlighted; }
    // The current folder as the user reached it; differs from path() below a link.
    QString asked() const { return m_asked; }

    // As the source of its file list (FileBrowserSource.cpp): the current folder, its shown
    // rows, the expanded subfolders and their shown rows.
    FileListing listing() const override;
    void setExpanded(const RemoteFile &folder, bool expanded) override;

    // Starts the browser the first time; later calls return at once. A start cancelled while
    // still connecting lets the next call start again.
    QCoro::Task<void> startOnce(FolderFunction folder, const Cancellation *cancellation = nullptr);
    // (Re)starts the browser: connects, learns the home folder and the user, opens the
    // folder's answer (quietly) or else home, then while the home folder stays shown asks
    // the folder function again, up to FolderAskings times, FolderAskingIntervalMs apart.
    QCoro::Task<void> start(FolderFunction folder, const Cancellation *cancellation = nullptr);
    // When the ssh master has gone: starts again at the current folder. One at a time.
    QCoro::Task<void> reconnect();
    // Leaves panels(), waits for the pending clean-ups and closes the connection. Never
    // throws.
    QCoro::Task<void> close();

    // Lists folder and makes it the current folder. True when listed, false when listing
    // failed, none when a later opening started before this one finished (its answer is
    // dropped). quiet keeps a failure off the problem line; remembered records the folder
    // left in the history.
    QCoro::Task<std::optional<bool>> open(QString folder, bool quiet, bool remembered);
    // Reports the error of a remote operation: in the problem line while the ssh master
    // runs, else as the failed status. A cancellation is ignored.
    void fail(const Failure &error);
    // Lists the current folder again; expanded subfolders stay expanded.
    void refresh();
    // Back (true) or Forward (false).
    void go(bool back);
    // Expands or collapses a folder row (or a link to a folder); other rows are left alone.
    void toggle(const RemoteFile &file);
    // The primary action on a row: a folder opens; a link opens quietly when it leads to a
    // folder; a file (or a link that does not) downloads into the destination's answer
    // (none cancels).
    void open(const RemoteFile &file, std::function<std::optional<QString>()> destination);
    // Downloads the rows into a local folder, each with one plain get under the first free
    // name there (see SFTP::unused), one after the other; a failed transfer leaves nothing
    // under that name. The folder is made when it is missing. reveal shows what arrived in
    // the file manager. A download that ends well says so in the notice and takes away the
    // problem line an earlier download left.
    void download(const QList<RemoteFile> &rows, const QString &folder, bool reveal);
    // The shown rows whose identifiers are in ids.
    QList<RemoteFile> items(const QSet<QString> &ids) const;
    QString remotePath(const RemoteFile &file) const;
    // The remote folder that holds the row.
    QString folder(const RemoteFile &file) const;

    // The rows of an absolute remote folder under their exact names, as the list shows them,
    // or none; reports nothing.
    QCoro::Task<std::optional<QList<RemoteFile>>> listedOrNil(QString folder);
    // The uid (or gid when group) of an owner or group name; a decimal text is its own
    // number. Throws SFTPConnection::Failure when the server can't tell.
    QCoro::Task<qint64> number(QString name, bool group);
    // The items below the current folder whose names contain text, ignoring case; none when
    // the text is blank or the server can't search.
    QCoro::Task<std::optional<QList<RemoteFile>>> search(QString text);

    // Joins a folder and a relative part with one "/".
    static QString joined(const QString &base, const QString &part);

    // Changes on the server: new items, renames, moves, copies, permissions and deletion.
    // None throws: a failure ends on the problem line after the current folder was listed
    // again. Nothing on the server is replaced: a new item is made under a temporary name
    // and then given its name by sftp's plain rename ("rename -l"), which refuses a name
    // that is taken.

    // An item found below a folder.
    struct TreeEntry {
        QString path;
        RemoteFile::Kind kind = RemoteFile::Kind::File;
        friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
    };

    // A new folder or empty file in the current folder, under the typed name (trimmed of
    // spaces and tabs); highlighted once listed.
    QCoro::Task<void> makeFolder(QString name);
    QCoro::Task<void> makeFile(QString name);
    // Gives the row a new name in its folder; an expanded folder is collapsed first. An item
    // whose name has a line break, which no sftp batch line can carry, is renamed through the
    // server's shell.
    QCoro::Task<void> rename(RemoteFile file, QString name);
    // Moves absolute remote paths into an absolute folder in one batch. An item already
    // there, or moved into itself, is skipped; a taken name is refused per item.
    QCoro::Task<void> move(QStringList paths, QString folder);
    // Copies absolute remote paths into an absolute folder on the server, each under a free
    // name ("name copy.ext" when its own is taken). The copies under the current folder are
    // highlighted.
    QCoro::Task<void> copy(QStringList paths, QString folder);
    // Applies permission bits (folders also get execute where they may be read), an owner
    // and a group (names or decimal numbers) to the rows, and with inside to everything
    // below the selected folders. Links are changed themselves, never what they lead to:
    // a link row gets no mode.
    QCoro::Task<void> setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                     std::optional<QString> owner, std::optional<QString> group,
                                     bool inside);
    // Deletes the rows on the server (no trash): a folder with everything inside it.
    QCoro::Task<void> remove(QList<RemoteFile> rows);

    // The batch lines that remove a folder and the entries found below it: every file and
    // link in the order found, then every folder below it, longest path first (equal
    // lengths in the order found), then the folder. Throws SFTPConnection::Failure when a
    // path holds a line break.
    static QStringList removalLines(const QString &folder, const QList<TreeEntry> &below);
    // The batch line that succeeds only when an item of that absolute path exists; nothing
    // when the path holds a line break.
    static std::optional<QString> existenceCheck(const QString &path);
    // Runs that line: whether an item of that path exists (a failed run counts as no); none
    // when the path holds a line break.
    QCoro::Task<std::optional<bool>> nameTaken(QString path);

Q_SIGNALS:
    void pathChanged();
    void filesChanged();
    void openedChanged();
    void childrenChanged();
    void statusChanged();
    void userChanged();
    void loadingChanged();
    void problemChanged();
    void noticeChanged();
    void downloadedChanged();
    void highlightedChanged();
    // A reconnection ended.
    void reconnected();

private:
    // A listing's rows as they may be shown.
    struct Checked {
        QList<RemoteFile> rows;
        // Without the folder's names from its shell, some lines did not read as rows.
        bool incomplete = false;
        // With them: how many of its names no row could be told for.
        qsizetype unshown = 0;
    };
    // The folder's names from its shell, started beside its sftp listing; none without a
    // shell. Never throws.
    QCoro::Task<std::optional<FolderNames>> folderNames(QString folder);
    // The rows of a listing of the absolute folder: names read back from sftp's escapes
    // settled, then checked against the folder's names (links to folders marked).
    QCoro::Task<Checked> checked(SFTP::Listing listing, QString folder,
                                 std::optional<FolderNames> names);
    // What the problem line says of a checked listing of the folder: none when it is whole.
    static std::optional<QString> listingProblem(const Checked &listed, const QString &folder);
    QCoro::Task<void> downloading(QList<RemoteFile> rows, QString folder, bool reveal);
    QCoro::Task<void> load(QString id);
    std::optional<QString> id(const QString &absolute) const;
    void restoreQueue();
    // Announces each change of what listing() holds as listingChanged().
    void announceListing();
    void filtersChanged();
    void setPath(const QString &path);
    void setFiles(const QList<RemoteFile> &files);
    void setOpened(const QSet<QString> &opened);
    void setChildren(const QHash<QString, QList<RemoteFile>> &children);
    void setStatus(const Status &status);
    void setUser(const std::optional<QString> &user);
    void setLoading(bool loading);
    // Collapses id and everything expanded inside it; children follow.
    void collapse(const QString &id);

    Host m_host;
    std::shared_ptr<SocketRelease> m_released;
    QUuid m_id = QUuid::createUuid();
    QString m_path;
    FolderHistory<QString> m_history;
    QList<RemoteFile> m_files;
    QSet<QString> m_opened;
    QHash<QString, QList<RemoteFile>> m_children;
    QList<RemoteFile> m_listed;
    QHash<QString, QList<RemoteFile>> m_listedChildren;
    Status m_status = Status::connecting();
    std::optional<QString> m_user;
    bool m_loading = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_notice;
    // The problem line a failed download set, which a download that ends well takes away.
    std::optional<QString> m_downloadProblem;
    QString m_home = QStringLiteral("/");
    std::unique_ptr<SFTPConnection> m_connection;
    const Defaults &m_settings;
    TransferSlots m_slots;
    int m_downloaded = 0;
    QStringList m_highlighted;
    bool m_started = false;
    quint64 m_opening = 0;
    QString m_asked;
    bool m_restored = false;
    bool m_reconnecting = false;
    // Clean-up tasks that close() waits for.
    std::vector<QCoro::Task<void>> m_cleanups;
    // User and group numbers by "u:" or "g:" and the name; none for a name the server
    // doesn't know.
    QHash<QString, std::optional<qint64>> m_numbers;

    // Changes on the server: the building blocks.
    // The quoted path of a new item named as typed, in folder or else the current folder;
    // nothing (and the name message) when the name can't name an item.
    std::optional<QString> target(const QString &name, const std::optional<QString> &folder);
    // Whether a trimmed typed name can't name an item; the problem line then says why.
    bool nameRefused(const QString &trimmed);
    // Runs one batch, lists the current folder again, then reports the run's failure or
    // highlights select.
    QCoro::Task<void> change(QStringList commands, std::optional<QString> select);
    // Lists the current folder again, then reports error, or highlights select when listed.
    QCoro::Task<void> reloadReporting(std::exception_ptr error, std::optional<QString> select);
    // Gives the finished temporary the target path without replacing anything: false when
    // the target's name is taken. Throws any other failure.
    QCoro::Task<bool> settle(QString temporary, QString target);
    // The same through the server's shell, for a path that sftp can't be given (it has a line
    // break).
    QCoro::Task<bool> settleByShell(QString item, QString target);
    // Removes what a failed operation left of its temporary; failures are ignored.
    QCoro::Task<void> discard(QString temporary, bool folder);
    QCoro::Task<void> copyFolder(QString source, QString target);
    QCoro::Task<void> copyFile(QString source, QString target);
    // Every item below root, one sftp run per level, breadth first; links are listed, never
    // entered.
    QCoro::Task<QList<TreeEntry>> tree(QString root);
    // tree() without links: each path with whether it is a folder.
    QCoro::Task<QList<std::pair<QString, bool>>> everything(QString folder);
    // The batch lines that remove the item at the absolute path.
    QCoro::Task<QStringList> removal(QString path, bool folder);
    void setHighlighted(const QStringList &ids);
    // A typed name without the spaces and tabs around it.
    static QString trimmedName(const QString &name);
    // The last component of an absolute path ("/" for the root).
    static QString lastComponent(const QString &path);
};
