#pragma once

#include "panel/PanelInputs.h"
#include "panel/PanelSide.h"
#include "panel/SyncPairing.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "sync/SyncRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <memory>
#include <optional>

class Cancellation;
class Defaults;
class FileBrowser;
class FileListModel;
struct Host;
class LocalBrowser;
class PanelCoupling;
class PanelMarks;
class PanelSearch;
class QModelIndex;
class QTimer;
namespace Settings {
enum class LocalFiles;
}

// What one file panel holds and how it reacts, without a window: its lists' models, where the
// local list goes, the start of its browser, which list has the keyboard focus, each list's
// filter line and subfolder search, the window-wide requests to filter and to synchronize,
// the rows and local URLs of a selection, the server preview, and the reactions to its
// lists' changes: a list whose rows get selected takes the focus, a new folder closes its
// list's filter line and is passed on to the other list while they browse together, a
// closed filter line ends its search, changed server rows search again, and the rows a list
// highlights are selected. The panel's widgets show it and report to it. Main thread only.
class FilePanelState : public QObject {
    Q_OBJECT
public:
    using Side = PanelSide;

    FilePanelState(PanelInputs inputs, Defaults &settings, QObject *parent = nullptr);
    ~FilePanelState() override;

    const PanelInputs &inputs() const { return m_inputs; }
    // The server list's browser; none once it has gone.
    FileBrowser *browser() const;
    // The server that browser shows; none once it has gone.
    const Host *serverHost() const;
    // That browser is connected and ready.
    bool serverReady() const;
    // The window's local list; none for a panel that may not show it.
    LocalBrowser *local() const;
    FileListModel *serverModel() const { return m_serverModel; }
    // None for a panel that may not show the local list.
    FileListModel *localModel() const { return m_localModel; }
    PanelCoupling &coupling() const { return *m_coupling; }
    PanelMarks &marks() const { return *m_marks; }
    PanelSearch &search() const { return *m_search; }

    // Where the local list goes: "filesLocal" for a panel that may show it, else off.
    Settings::LocalFiles placement() const;
    bool localShown() const;

    // The folder the server list opens first: the start folder, else the terminal's under
    // "filesStart" "terminal", else none (the home folder).
    std::optional<QString> firstFolder() const;
    // The panel appeared (each time it does): the session's local folder opens (once per
    // local list), the browser starts (once), and after a moment the server list takes the
    // focus unless a list has it or the user acted meanwhile.
    void start();
    // Whether that moment is still to come.
    bool focusSettling() const;
    // The user pressed a key or a mouse button in the panel's window: the keyboard stays where
    // they put it (a filter line they opened, the path field they type in), and the server
    // list does not take it when the moment ends.
    void userActed();
    // Starts the browser again after a failed login.
    void tryAgain();

    // The list with the keyboard focus, as the widgets report it.
    std::optional<Side> focus() const { return m_focus; }
    void setFocus(std::optional<Side> focus);

    // A list's filter line: none while closed, else its text (possibly empty).
    std::optional<QString> filter(Side side) const;
    void setFilter(Side side, const std::optional<QString> &filter);
    // Typed text: taken only while the line is open.
    void typeFilter(Side side, const QString &text);
    // The filter line searches subfolders. Switched on with text in the line, it searches at
    // once; switched off, its results go and the list filters its own rows.
    bool deep(Side side) const;
    void setDeep(Side side, bool deep);
    // Return in the filter line: a subfolder search with deep on, else the list takes the
    // focus.
    void filterDone(Side side);
    // The filter line's close button or Escape.
    void closeFilter(Side side);
    // Find in the menu bar for window: opens the filter line of the focused list, keeping its
    // text, when window is this panel's own.
    void filterRequested(QObject *window);
    // The panel shows the two folders "Synchronize…" pairs (SyncPairing): its local list's
    // and its server list's, in a folder.
    bool canSync() const;
    // "Synchronize…" for window: asks for the synchronize sheet, with the two folders shown,
    // when window is this panel's own and the panel can synchronize.
    void syncRequested(QObject *window);
    const std::optional<SyncRequest> &syncing() const { return m_syncing; }
    void setSyncing(const std::optional<SyncRequest> &request);

    // The selected rows' identifiers of a list.
    QSet<QString> selection(Side side) const;
    // The rows of a list's identifiers: its search results' first, in their order, then its
    // folder's; with all false only the outermost of them.
    QList<RemoteFile> serverItems(const QSet<QString> &ids, bool all) const;
    QList<RemoteFile> localItems(const QSet<QString> &ids, bool all) const;
    // The rows without those inside another of them (by identifier) unless all.
    static QList<RemoteFile> outermost(const QList<RemoteFile> &rows, bool all);
    // The local files of local rows.
    QList<QUrl> urls(const QSet<QString> &ids, bool all) const;
    // The same, for opening: the system has no aliases to resolve, and links stay links for
    // the previewer to follow.
    QList<QUrl> targets(const QSet<QString> &ids, bool all) const;
    // The line saying that the terminal and the files are another user's; none while they
    // agree, while either is unknown, or once dismissed (for the panel's life).
    std::optional<QString> userNotice() const;
    // The terminal's user changed (su, sudo -i, exit, another pane focused): the notice
    // follows it.
    void setTerminalUser(const std::optional<QString> &user);
    void dismissUserNotice();
    // The terminal reported something (its folder, a title) or another pane took the focus:
    // what terminalFolder answers may be other now.
    void terminalChanged();

    // Fetches local copies of server rows and offers them (previewReady) unless a newer
    // preview began meanwhile.
    void previewServer(const QList<RemoteFile> &rows);

Q_SIGNALS:
    void placementChanged();
    // The list of side should take the keyboard focus.
    void focusRequested(Side side);
    // A moment after the panel appeared no list has the focus: the server list takes it
    // unless the keyboard is busy elsewhere in the window (a terminal beside the panel).
    void focusSettled();
    // That moment ended, or the user acted before it did.
    void focusMomentOver();
    void filterChanged(Side side);
    void deepChanged(Side side);
    void syncingChanged();
    void canSyncChanged();
    // Rows of side were selected (the preview window may want to show them).
    void selected(Side side);
    // Rows a list highlighted were selected: current is the first of them.
    void highlightedSelected(Side side, const QModelIndex &current);
    void userNoticeChanged();
    // What the terminal's folder is may have changed (terminalChanged()).
    void terminalFolderChanged();
    // Local copies of the latest server preview.
    void previewReady(const QList<QUrl> &urls);

private:
    void react();
    // A new folder of side closes its filter line, unless the line was opened after that
    // folder was asked for.
    void folderChanged(Side side);
    void selectHighlighted(Side side);
    QCoro::Task<void> preview(QList<RemoteFile> rows, quint64 generation);
    void startBrowser();
    // The folders the panel shows, as SyncPairing judges them.
    SyncPairing::Panel shownFolders() const;
    void updateCanSync();

    PanelInputs m_inputs;
    Defaults &m_settings;
    QPointer<FileBrowser> m_browser;
    FileListModel *m_serverModel;
    FileListModel *m_localModel = nullptr;
    PanelCoupling *m_coupling;
    PanelMarks *m_marks;
    PanelSearch *m_search;
    std::optional<Side> m_focus;
    std::optional<QString> m_serverFilter;
    std::optional<QString> m_localFilter;
    // By side: the list's count of folder opens when its filter line opened while one was
    // under way. The folder that open lands in is the one the user asked for before opening
    // the line, which goes on filtering it.
    std::optional<quint64> m_serverFilterAfter;
    std::optional<quint64> m_localFilterAfter;
    bool m_serverDeep = false;
    bool m_localDeep = false;
    std::optional<SyncRequest> m_syncing;
    bool m_canSync = false;
    bool m_userNoticeDismissed = false;
    // Lists whose rows changed in this turn of the event loop.
    QSet<Side> m_settling;
    QTimer *m_focusTimer;
    // Shared by every panel that started the same browser; cancelled when the last goes.
    std::shared_ptr<Cancellation> m_startCancellation;
    quint64 m_previews = 0;
    // Last: goes first.
    AwaitGuard m_guard;
};
