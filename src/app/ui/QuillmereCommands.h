#pragma once

#include "app/MenuState.h"
#include "kit/ui/FindTarget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class Defaults;
class QAction;
class QMenu;
class QMenuBar;
class QuillmereApp;
class TerminalWindow;
class Updates;
class QWidget;
struct FocusedTerminal;

// The application's menu bar: one description (File, Edit, View, Terminal, Servers, Window,
// Help) from which each window gets its own QMenuBar: the server list window, and every
// terminal frame as it appears. Each bar follows its own window: the focused terminal of the
// frame's current tab (none for the server list), the "filesCompare" setting, the servers
// of the store, whether updates can be checked, whether a settings window and a file panel
// answer, and which Edit actions the window's focus widget takes (EditTarget). Titles, check
// marks and enabled states are set again whenever one of them changes, so a disabled item's
// key never acts. Main thread only.
class QuillmereCommands : public QObject {
    Q_OBJECT
public:
    // Gives the server list window its bar at once and each terminal frame its own. The
    // application, its settings and the update module must outlive it.
    QuillmereCommands(QuillmereApp &app, Defaults &settings, QObject *parent = nullptr);
    QuillmereCommands(QuillmereApp &app, Defaults &settings, Updates &updates,
                      QObject *parent = nullptr);
    ~QuillmereCommands() override;

    // Gives the window (the server list or a terminal frame) its bar, once; returns it.
    QMenuBar *attach(QWidget *window);

    // The window's bar, its item for a command and its Servers menu; none without a bar.
    QMenuBar *bar(const QWidget *window) const;
    QAction *action(const QWidget *window, MenuCommand command) const;
    QMenu *serversMenu(const QWidget *window) const;
    // What the window's bar follows now.
    MenuInputs inputs(const QWidget *window) const;

    // The Find items: a file list of a terminal window that has the keyboard shows its
    // name filter (Show only); otherwise the focus widget's nearest ancestor that offers find
    // acts, and with none nothing happens.
    static void find(FindTarget::Action action);

private:
    struct Bar;

    Bar *barOf(const QWidget *window) const;
    void build(Bar &bar);
    void refresh(Bar &bar);
    void refreshAll();
    void fillServers(Bar &bar);
    void followFrames();
    void perform(QWidget *window, MenuCommand command, bool checked);
    // The terminal window shown in the window (a frame's current tab).
    static TerminalWindow *terminalIn(const QWidget *window);
    static std::optional<FocusedTerminal> focusedIn(const QWidget *window);

    QuillmereApp &m_app;
    Defaults &m_settings;
    Updates &m_updates;
    std::vector<std::unique_ptr<Bar>> m_bars;
};
