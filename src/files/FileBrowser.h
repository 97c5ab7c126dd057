#pragma once

#include "files/BrowserServices.h"
#include "files/DragFolders.h"
#include "files/FileSource.h"
#include "files/FolderHistory.h"
#include "model/Host.h"
#include "platform/AwaitGuard.h"
#include "remote/FolderNames.h"
#include "remote/RemoteFile.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPListing.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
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
class FileEdits;
class FileTransfers;
class FileSync;
class PreviewCopies;
class ServerSession;
class SocketRelease;

namespace QCoro {
template <typename T> class Task;
}

// The server side of a terminal window's file panel, one per window and server: it holds the
// server's session (ServerSession, the connection and the remote operations, which the
// window's file composition made and hands to the server's services too), and only what the
// views show: the current remote folder and its rows, the history, the expanded subfolders and
// their rows, the state of the login and a problem line. Every change of a shown property is
// announced by its signal. An operation still waiting when the browser goes ends with
// AwaitGuard::Gone. Main thread only.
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
    static constexpr int SearchLimit = RemoteOperations::SearchLimit;

    // Starts nothing; enters the browser in BrowserPanels. session is the server's, made by the
    // window's file composition; the browser lists and changes the server through it.
    // services makes what the libraries above this one do for the browser (its transfers,
    // sync listing, single files and editing in other applications); without them the
    // browser only browses and changes the server.
    FileBrowser(std::unique_ptr<ServerSession> session, const Defaults &settings,
                BrowserServices services, QObject *parent = nullptr);
    ~FileBrowser() override;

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
    // How many folder opens were asked for so far: a listing that lands is the latest's.
    quint64 openings() const { return m_opening; }
    std::optional<QString> problem() const { return m_problem; }
    // The panel clears the line when the user dismisses it. A problem replaces the notice.
    void setProblem(const std::optional<QString> &problem);
    // What the last download that ended well says in the same line, where the problem line
    // goes first; the panel clears it when the user dismisses it, and it goes when the list
    // shows another folder.
    std::optional<QString> notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    QString home() const { return m_home; }
    // The server's session, which every service of this server is handed too.
    ServerSession &session() const { return *m_session; }
    const Defaults &settings() const { return m_settings; }
    // How this server's services are made and found again: what works over the browser asks
    // them for the browser's sync listing, single files or editing elsewhere (each none when
    // the browser was made without it) and calls them.
    const BrowserServices &services() const { return m_services; }
    int downloaded() const { return m_downloaded; }
    const QStringList &highlighted() const { return m_highlighted; }
    // Row identifiers of the current folder to highlight (what arrived or was made).
    void setHighlighted(const QStringList &ids);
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
    // the folder function again, up to FolderAskings times, FolderAskingIntervalMs apart, until
    // another folder is asked for.
    QCoro::Task<void> start(FolderFunction folder, const Cancellation *cancellation = nullptr);
    // When the ssh master has gone: starts again at the current folder. One at a time.
    QCoro::Task<void> reconnect();
    // Leaves BrowserPanels, stops the watchers of files edited in other applications, announces
    // closing() (what works over the browser ends its tasks and may add clean-ups to the
    // session), waits for the session's clean-ups, sends the edited copies that hold unsent
    // changes one after another, closes the connection and waits for its master to end.
    // Throws no failure.
    QCoro::Task<void> close();

    // Lists folder and makes it the current folder. True when listed, false when listing
    // failed, none when a later opening started before this one finished (its answer is
    // dropped). quiet keeps a failure off the problem line; remembered records the folder
    // left in the history.
    QCoro::Task<std::optional<bool>> open(QString folder, bool quiet, bool remembered);
    // Reports the error of a remote operation: in the problem line while the ssh master
    // runs, else as the failed status. A cancellation is ignored.
    void fail(const Failure &error);
    // The same for a failure's message, a cancellation already left out.
    void fail(const QString &message);
    // Lists the current folder again; expanded subfolders stay expanded.
    void refresh();
    // Back (true) or Forward (false).
    void go(bool back);
    // Expands or collapses a folder row (or a link to a folder); other rows are left alone.
    void toggle(const RemoteFile &file);
    // The primary action on a row: a folder opens; a link opens quietly when it leads to a
    // folder; a file (or a link that does not) downloads into the destination's answer
    // (none cancels) through the browser's transfers, refused when it has none
    // (transfersOrRefuse()).
    void open(const RemoteFile &file, std::function<std::optional<QString>()> destination);
    // Shows what the transfers report: a problem on the problem line, a download in the count
    // and the notice, and what arrived by upload highlighted once the current folder was
    // listed again. Called once, by what makes the browser's transfers.
    void showReports(FileTransfers &transfers);

    // Shows what sync runs report on the problem line (a failure as fail() does), and lists
    // the folder again after each.
    // Called once, by what makes the browser's sync.
    void showReports(FileSync &sync);

    // Shows what the editing in other applications reports on the problem line (a failure as
    // fail() does), and lists the folder again after a copy went back; close() stops its
    // watchers and sends what they kept. Called once, by what makes the browser's editing.
    void showReports(FileEdits &edits);
    // Opens the row's file in another application, app a desktop entry's file (none: the
    // default application): a path already being edited opens its copy again, else the file
    // is downloaded into a private copy first (FileEdits::edit). Returns at once; refuses on
    // the problem line when the browser can't edit in other applications.
    void edit(const RemoteFile &file, const std::optional<QString> &app = std::nullopt);

    // A download arrived at localPath: counts it and, when announced, says so in the notice.
    void addDownloaded(const QString &localPath, bool announce = true);
    // The shown rows whose identifiers are in ids.
    QList<RemoteFile> items(const QSet<QString> &ids) const;
    QString remotePath(const RemoteFile &file) const;
    // The remote folder that holds the row.
    QString folder(const RemoteFile &file) const;

    // The folders the items dragged out of the list were delivered into; close() removes them.
    DragFolders &dragFolders() { return m_dragFolders; }

    // Local copies of the server's files for the preview window; close() removes them.
    PreviewCopies &previews() const { return *m_previews; }

    // What works over the browser (its changes, its search, the delivery of dragged rows)
    // awaits through this guard: it ends with AwaitGuard::Gone when the browser goes.
    const AwaitGuard &guard() const { return m_guard; }
    // Shows the loading state, or ends it.
    void setLoading(bool loading);
    // Collapses id and everything expanded inside it; children follow.
    void collapse(const QString &id);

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
    // close() began: the browser is out of BrowserPanels and its connection is about to close.
    void closing();

private:
    // What the problem line says of a checked listing of the folder: none when it is whole.
    static std::optional<QString> listingProblem(const RemoteOperations::Checked &listed,
                                                 const QString &folder);
    QCoro::Task<void> load(QString id);
    // The rows without those the user's name filters hide, matched off the main thread.
    QCoro::Task<QList<RemoteFile>> shown(QList<RemoteFile> rows);
    QCoro::Task<void> navigate(bool back);
    QCoro::Task<void> activate(RemoteFile file, QString remote,
                               std::function<std::optional<QString>()> destination);
    std::optional<QString> id(const QString &absolute) const;
    void restoreQueue();
    // Lists the current folder again and highlights those of its shown rows that are at the
    // absolute paths.
    QCoro::Task<void> showArrived(QStringList paths);
    // Lists the current folder again; what the problem line said before or says meanwhile
    // stays, unless the listing has a problem of its own.
    QCoro::Task<void> relistKeepingProblem();
    // Shows the loading state while the task runs.
    QCoro::Task<void> whileLoading(QCoro::Task<void> task);
    // Announces each change of what listing() holds as listingChanged().
    void announceListing();
    void filtersChanged();
    void setPath(const QString &path);
    void setFiles(const QList<RemoteFile> &files);
    void setOpened(const QSet<QString> &opened);
    void setChildren(const QHash<QString, QList<RemoteFile>> &children);
    void setStatus(const Status &status);
    void setUser(const std::optional<QString> &user);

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
    QString m_home = QStringLiteral("/");
    std::unique_ptr<ServerSession> m_session;
    const Defaults &m_settings;
    const BrowserServices m_services;
    int m_downloaded = 0;
    QStringList m_highlighted;
    bool m_started = false;
    quint64 m_opening = 0;
    // The folder of the latest opening, from the moment it is asked for: the start's asking for
    // the terminal's folder ends as soon as the user opens another one, even while that one's
    // listing runs.
    QString m_openedLast;
    QString m_asked;
    bool m_restored = false;
    bool m_reconnecting = false;
    DragFolders m_dragFolders;
    // The editing in other applications once made (showReports()); a child of the browser.
    FileEdits *m_edits = nullptr;
    std::unique_ptr<PreviewCopies> m_previews;
    // Last: goes first, so that nothing of the browser is resumed into once it goes.
    AwaitGuard m_guard;
};
