#pragma once

#include "model/Host.h"
#include "model/Session.h"
#include "terminal/WindowObservers.h"
#include "terminal/WindowState.h"
#include "terminal/ui/TerminalViews.h"
#include "window/ui/FocusedTerminal.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class BroadcastKeys;
class Defaults;
class FilePanel;
class FileSide;
class HostStore;
class OpenWindows;
class PaneArea;
struct Pane;
class PasswordFill;
class PasswordFillView;
class PromptUserWatcher;
class QStackedLayout;
class QTimer;
class QToolBar;
class Split;
class WindowAccessor;
class WindowFiles;
class WindowPanes;

// The content of one terminal window, composed of its parts over the window's state: its
// server's panes (started the first time the terminal is shown), the file side beside or
// instead of them, the toolbar, the password fill-in with its alert and sheet, the title band
// in the server's colour, and the window's entry among the open windows. What lies above it
// (the server editor) it asks for by a signal. It sits as a tab in a TerminalFrame; closing
// it (close()) ends its panes, its control sockets and its entry, in that order. Main thread
// only.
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
    // The view mode, the second server, the prompt users and the server being edited.
    WindowState &state() const { return *m_state; }
    // Reads the focused pane's prompt user into the state while the files show.
    PromptUserWatcher &promptUserWatcher() const { return *m_promptUsers; }
    // The window's file browsers, control sockets and list pairing.
    WindowFiles &windowFiles() const { return *m_files; }
    PasswordFill &fill() const { return *m_fill; }
    // The panes' area: none until the terminal is first shown.
    PaneArea *paneArea() const { return m_area; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The terminal with the file side beside it: none until the terminal is first shown.
    Split *terminalLayer() const { return m_terminalLayer; }
    // The file side in place of the terminal: only in "files".
    FileSide *fileLayer() const { return m_fileLayer; }
    // The file side beside the terminal (shown in "both"): none until the terminal is first
    // shown.
    FileSide *besideSide() const { return m_besideSide; }
    // The file panel beside the terminal; none until the terminal is first shown.
    FilePanel *besidePanel() const;

    // The remote folder of pane's terminal: the folder its shell reported, else the one its
    // title shows; none when neither tells.
    std::optional<QString> folder(const Pane &pane) const;
    // The terminal's user for the file panels: the one the focused pane's prompt showed
    // last, even an empty one; else the one its title shows.
    std::optional<QString> terminalUser() const;

    // The terminal has been shown once (its panes run from then on).
    bool terminalShown() const { return m_terminalShown; }

    // The server of the focused pane as the store has it now.
    Host host() const;
    // The window title: the server's name, or its address; one line of plain text.
    QString title() const;

    // The window's colour scheme is dark (theme, or the application's with "serverColor"
    // "off"), and whether the terminal area's is.
    bool schemeDark() const;
    bool themeDark() const;
    // The title band's colour: the server's tint, or the plain window background.
    QColor bandColor() const;

    FocusedTerminal focusedTerminal();
    // Records the window among the open windows: its server, panes and view mode.
    void remember();
    // Types a snippet's command into the focused pane, or into every pane taking part while
    // typing into all panes is on and the focused one takes part; Return after it with
    // "snippetEnter".
    void typeSnippet(const QString &command);

Q_SIGNALS:
    void titlesChanged();
    // What the menu bar shows of this window may have changed.
    void published();
    // The window asks for the server editor on host, over this window. Whoever answers sets
    // the state's editing host back to none once the editor has closed, or at once when it
    // shows no editor here (one open elsewhere came forward instead).
    void editServer(const Host &host);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewChanged(ViewMode was);
    void showTerminal();
    void placeLayers();
    void applyHidden();
    void applyColors();
    void updateTitles();
    void windowChanged(QWidget *window);
    void focusChanged(QWidget *now);
    void focusCurrent();
    void layoutChanged();
    // Brings the file sides in line with the focused pane's server and the second server.
    void updateFileSides();
    // The file panels take the terminal's user of the moment and ask again for its folder.
    void terminalChanged();
    FileSide *newFileSide(bool besideTerminal);
    // The views of the panes' area (none before the terminal was first shown), for what types
    // into the panes.
    TerminalViews::ViewOfSession areaViews();
    void teardown();

    Session m_session;
    HostStore &m_store;
    Defaults &m_settings;
    OpenWindows &m_openWindows;
    WindowFiles *m_files;
    WindowPanes *m_panes;
    WindowState *m_state;
    PromptUserWatcher *m_promptUsers;
    // Hands the keys typed into one pane to the others while typing into all panes is on.
    BroadcastKeys *m_keys;
    PasswordFill *m_fill;
    PasswordFillView *m_fillView;
    ViewMode m_shownView;
    bool m_terminalShown = false;
    bool m_appDark = false;
    bool m_closed = false;
    bool m_shownOnce = false;
    std::optional<SavedLayout> m_remembered;
    std::optional<Host> m_rememberedHost;
    std::optional<ViewMode> m_rememberedView;

    QToolBar *m_toolBar;
    QWidget *m_layers;
    QStackedLayout *m_stack;
    Split *m_terminalLayer = nullptr;
    QWidget *m_terminalHolder;
    PaneArea *m_area = nullptr;
    FileSide *m_fileLayer = nullptr;
    FileSide *m_besideSide = nullptr;
    WindowAccessor *m_accessor;
    WindowObservers m_observers;
    QPointer<QWidget> m_hostWindow;
    QTimer *m_resizeSettled;
};
