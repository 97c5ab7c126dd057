#pragma once

#include "model/Host.h"
#include "model/Session.h"
#include "terminal/WindowObservers.h"
#include "terminal/ui/FocusedTerminal.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class BroadcastKeys;
class Defaults;
class FileBrowser;
class FilePanel;
class HostStore;
class OpenWindows;
class PaneArea;
struct Pane;
class PasswordFill;
class PasswordFillView;
class QStackedLayout;
class QTimer;
class QToolBar;
class Split;
class WindowAccessor;
class WindowFiles;
class WindowPanes;

// The content of one terminal window: its server's panes (started the first time the
// terminal is shown), the file side beside or instead of them, the password fill-in with its
// alert and sheet, the title band in the server's colour, and the window's entry among the
// open windows. It sits as a tab in a TerminalFrame; closing it (close()) ends its panes, its
// control sockets and its entry, in that order. Main thread only.
class TerminalWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window of session: nothing without a server; the window already showing this
    // session comes forward; otherwise a new window, in a frame of its own or (with "openIn"
    // "tab") as a tab of the most recently active terminal frame. The store, the settings and
    // the open-windows record must outlive every window.
    static TerminalWindow *open(const Session &session, HostStore &store, Defaults &settings,
                                OpenWindows &openWindows);
    // Every open terminal window.
    static QList<TerminalWindow *> all();

    TerminalWindow(const Session &session, HostStore &store, Defaults &settings,
                   OpenWindows &openWindows, QWidget *parent = nullptr);
    ~TerminalWindow() override;

    const Session &session() const { return m_session; }
    HostStore &store() const { return m_store; }
    Defaults &settings() const { return m_settings; }
    WindowPanes &panes() const { return *m_panes; }
    // The window's file browsers, control sockets and list pairing.
    WindowFiles &windowFiles() const { return *m_files; }
    PasswordFill &fill() const { return *m_fill; }
    // The panes' area: none until the terminal is first shown.
    PaneArea *paneArea() const { return m_area; }
    QToolBar *toolBar() const { return m_toolBar; }
    Split *terminalLayer() const { return m_terminalLayer; }
    QWidget *fileLayer() const { return m_fileLayer; }
    // The file panel beside the terminal (shown in "both"): none until the terminal is first
    // shown.
    FilePanel *besidePanel() const { return m_besidePanel; }

    // The file panel of host for this window: its browser from the window's registry, the
    // local list beside it when mac (and then the choice of a second server in its place),
    // the session's start folders when host is the session's server, the focused pane's
    // folder and user. beside: the other server list's browser, or none.
    FilePanel *files(const Host &host, bool mac, FileBrowser *beside);
    // The panel of the second server shown in place of the local list, beside the main
    // server's browser; it can give its place back to the local list.
    FilePanel *besideFiles(const Host &host, FileBrowser *beside);
    // The remote folder of pane's terminal: the folder its shell reported, else the one its
    // title shows; none when neither tells.
    std::optional<QString> folder(const Pane &pane) const;
    // Gives the second server's place back to the local list: forgets the second server and
    // the lists' pairing and closes the second server's browser.
    void showMacAgain();

    // "terminal", "files" or "both".
    QString view() const { return m_view; }
    void setView(const QString &view);
    // The terminal has been shown once (its panes run from then on).
    bool terminalShown() const { return m_terminalShown; }

    // The server of the focused pane as the store has it now.
    Host host() const;
    // The window title: the server's name, or its address; one line of plain text.
    QString title() const;
    // The focused pane's terminal title; empty in "files".
    QString subtitle() const;
    // The user name last read from the focused pane's prompt, by pane.
    QHash<QUuid, QString> promptUsers() const { return m_promptUsers; }
    // The second server shown in place of the local list in "files".
    std::optional<Host> besideServer() const { return m_besideServer; }
    void setBesideServer(const std::optional<Host> &host);

    // The server shown in the server editor sheet.
    std::optional<Host> editingHost() const { return m_editingHost; }
    void setEditingHost(const std::optional<Host> &host);

    // The window's colour scheme is dark (theme, or the application's with "serverColor"
    // "off"), and whether the terminal area's is.
    bool schemeDark() const;
    bool themeDark() const;
    // The title band's colour: the server's tint, or the plain window background.
    QColor bandColor() const;

    FocusedTerminal focusedTerminal();
    // Records the window among the open windows: its server, panes and view mode.
    void remember();
    // Reads the focused pane's prompt line (the shared timer's tick).
    void readPromptUser();
    // Types a snippet's command into the focused pane, or into every pane taking part while
    // typing into all panes is on and the focused one takes part; Return after it with
    // "snippetEnter".
    void typeSnippet(const QString &command);

    // The timer every window reads prompts on, once a second.
    static QTimer *tick();

Q_SIGNALS:
    void viewChanged();
    void titlesChanged();
    void editingHostChanged();
    void besideServerChanged();
    void promptUsersChanged();
    // What the menu bar shows of this window may have changed.
    void published();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTerminal();
    void placeLayers();
    void applyHidden();
    void applyColours();
    void updateTitles();
    void windowChanged(QWidget *window);
    void focusChanged(QWidget *now);
    void focusCurrent();
    void layoutChanged();
    // Replaces the panel beside the terminal when the focused pane's server changed.
    void updateBesidePanel();
    // Replaces the file layer when the server it shows changed, or always when forced.
    void rebuildFileLayer(bool force = true);
    void teardown();

    Session m_session;
    HostStore &m_store;
    Defaults &m_settings;
    OpenWindows &m_openWindows;
    WindowFiles *m_files;
    WindowPanes *m_panes;
    // Hands the keys typed into one pane to the others while typing into all panes is on.
    BroadcastKeys *m_keys;
    PasswordFill *m_fill;
    PasswordFillView *m_fillView;
    QString m_view;
    bool m_terminalShown = false;
    bool m_appDark = false;
    bool m_closed = false;
    bool m_shownOnce = false;
    std::optional<Host> m_besideServer;
    std::optional<Host> m_editingHost;
    QHash<QUuid, QString> m_promptUsers;
    std::optional<SavedLayout> m_remembered;
    std::optional<Host> m_rememberedHost;
    QString m_rememberedView;

    QToolBar *m_toolBar;
    QWidget *m_layers;
    QStackedLayout *m_stack;
    Split *m_terminalLayer = nullptr;
    QWidget *m_terminalHolder;
    PaneArea *m_area = nullptr;
    QWidget *m_fileLayer = nullptr;
    // What the file layer was built for: a panel is made anew only for another server value.
    std::optional<Host> m_fileLayerHost;
    std::optional<Host> m_fileLayerBeside;
    // Holds the panel beside the terminal, which changes with the focused pane's server.
    QWidget *m_besideHolder = nullptr;
    FilePanel *m_besidePanel = nullptr;
    std::optional<Host> m_besidePanelHost;
    WindowAccessor *m_accessor;
    WindowObservers m_observers;
    QPointer<QWidget> m_hostWindow;
    QTimer *m_resizeSettled;
};
