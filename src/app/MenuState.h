#pragma once

#include "model/HostStore.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The menu bar's commands, each one item.
enum class MenuCommand {
    Save,
    ImportSSHConfig,
    ExportServers,
    ImportServers,
    CloseWindow,
    Quit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
    Find,
    FindNext,
    FindPrevious,
    Settings,
    CompareFolders,
    BrowseTogether,
    SplitSideBySide,
    SplitTopAndBottom,
    ClosePane,
    TypeInAllPanes,
    ShowFiles,
    ShowTerminalAndFiles,
    Synchronize,
    QuickOpen,
    NoServers,
    Minimize,
    ShowServers,
    Welcome,
    CheckForUpdates,
    About,
};

// What one window's menu bar follows.
struct MenuInputs {
    // A terminal window is the window's focused one, with its panes, typing into all panes
    // and view mode ("terminal", "files" or "both").
    bool terminal = false;
    int panes = 0;
    bool broadcasting = false;
    QString view;
    // The window is a file editor's (its Save writes the file).
    bool editor = false;
    // Two file lists are focused, and whether they browse together.
    bool fileLists = false;
    bool together = false;
    // The Edit items (Undo, Redo, Cut, Copy, Paste, Delete, Select All) that the window's
    // focus widget takes now.
    QList<MenuCommand> editable;
    // The window's keyboard focus is in a terminal, which keeps the standard editing keys for
    // its program.
    bool terminalFocus = false;
    // The "filesCompare" setting.
    bool compareFolders = false;
    // The update module may check now.
    bool canCheck = false;
    // The terminal window shows a local folder and a server folder to synchronize.
    bool canSync = false;
    // Something answers a request for the settings window, and for a synchronization.
    bool settingsWindow = false;
    bool syncAnswered = false;

    bool operator==(const MenuInputs &) const = default;
};

// An item as it shows: its title, whether it can be chosen, its check mark, and which of its
// keys it shows.
struct MenuItemState {
    QString title;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // The item shows the focused terminal's own form of its key (none where the terminal has
    // none) rather than the standard key; both keys act either way.
    bool terminalKey = false;

    bool operator==(const MenuItemState &) const = default;
};

// One server of the Servers menu.
struct MenuServer {
    Host host;
    QString title; // one line, shown as it is
    int digit = 0; // its shortcut's digit, 1 to 9
};

// The menu bar's decisions, from its inputs alone. Undo and Redo here are the focus widget's;
// a window with an undo stack shows the stack's own instead.
class MenuState {
    Q_DECLARE_TR_FUNCTIONS(MenuState)
public:
    static constexpr int MaxServers = 9;

    static MenuItemState item(MenuCommand command, const MenuInputs &inputs);
    // The view mode that turning a view check box on (or off) asks for; empty for other
    // items.
    static QString viewFor(MenuCommand command, bool on);
    // The first nine servers, group after group as the store groups them.
    static QList<MenuServer> servers(const QList<HostStore::Group> &grouped);

private:
    // The item's title, enabled state and check mark.
    static MenuItemState describe(MenuCommand command, const MenuInputs &inputs);
};
