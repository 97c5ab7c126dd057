/*
 * Works out how each menu item looks from a snapshot of the window's state, keeping nothing
 * between calls. item asks describe for the title, enabled state and check mark, then adds which
 * form of the key to show. viewFor goes the other way: it turns a toggled view item into a mode
 * name, and describe compares the view input with the same constants. servers numbers the hosts
 * for their shortcut digits.
 */
#include "app/MenuState.h"

#include "terminal/TerminalTitles.h"

namespace {
const QLatin1StringView Terminal{"terminal"};
const QLatin1StringView Files{"files"};
const QLatin1StringView Both{"both"};

// An item without a check mark: checkable and checked are both false. terminalKey isn't listed, so
// it keeps its default of false until item sets it.
MenuItemState plain(const QString &title, bool enabled = true)
{
    return {title, enabled, false, false};
}

MenuItemState check(const QString &title, bool enabled, bool checked)
{
    return {title, enabled, true, checked};
}

// The items whose standard key a focused terminal keeps for its program.
bool editingKey(MenuCommand command)
{
    switch (command) {
    case MenuCommand::Undo:
    case MenuCommand::Redo:
    case MenuCommand::Cut:
    case MenuCommand::Copy:
    case MenuCommand::Paste:
    case MenuCommand::Delete:
    case MenuCommand::SelectAll:
    case MenuCommand::Find:
    case MenuCommand::FindNext:
    case MenuCommand::FindPrevious:
        return true;
    // A command added to the enum lands here and shows its standard key in a focused terminal
    // unless it is listed above.
    default:
        return false;
    }
}
} // namespace

MenuItemState MenuState::item(MenuCommand command, const MenuInputs &in)
{
    MenuItemState state = describe(command, in);
    // The menu shows the key that works where the keyboard is.
    state.terminalKey = in.terminalFocus && editingKey(command);
    return state;
}

MenuItemState MenuState::describe(MenuCommand command, const MenuInputs &in)
{
    const bool terminal = in.terminal;
    // With a single pane, Close Pane and Type in All Panes can't be chosen; the panes count is
    // ignored when no terminal window is focused.
    const bool panes = terminal && in.panes >= 2;
    // There is no default case, so compilers that warn about unhandled enum values can point out a
    // command missing here.
    switch (command) {
    case MenuCommand::Save:
        return plain(terminal ? tr("Save Output…") : tr("Save"));
    case MenuCommand::ImportSSHConfig:
        return plain(tr("Import from ~/.ssh/config"));
    case MenuCommand::ExportServers:
        return plain(tr("Export Servers…"));
    case MenuCommand::ImportServers:
        return plain(tr("Import Servers…"));
    case MenuCommand::CloseWindow:
        return plain(tr("Close Window"));
    case MenuCommand::Quit:
        return plain(tr("Quit Quillmere"));
    case MenuCommand::Undo:
        return plain(tr("Undo"), in.editable.contains(command));
    case MenuCommand::Redo:
        return plain(tr("Redo"), in.editable.contains(command));
    case MenuCommand::Cut:
        return plain(tr("Cut"), in.editable.contains(command));
    case MenuCommand::Copy:
        return plain(tr("Copy"), in.editable.contains(command));
    case MenuCommand::Paste:
        return plain(tr("Paste"), in.editable.contains(command));
    case MenuCommand::Delete:
        return plain(tr("Delete"), in.editable.contains(command));
    case MenuCommand::SelectAll:
        return plain(tr("Select All"), in.editable.contains(command));
    case MenuCommand::Find:
        return plain(tr("Find…"));
    case MenuCommand::FindNext:
        return plain(tr("Find Next"));
    case MenuCommand::FindPrevious:
        return plain(tr("Find Previous"));
    case MenuCommand::Settings:
        return plain(tr("Settings…"), in.settingsWindow);
    case MenuCommand::CompareFolders:
        // The check mark follows the setting even while the item is disabled; Browse Together
        // below drops its mark when fileLists is false.
        return check(tr("Compare Folders"), in.fileLists, in.compareFolders);
    case MenuCommand::BrowseTogether:
        return check(tr("Browse Together"), in.fileLists, in.fileLists && in.together);
    case MenuCommand::SplitSideBySide:
        return plain(tr("Split Side by Side"), terminal);
    case MenuCommand::SplitTopAndBottom:
        return plain(tr("Split Top and Bottom"), terminal);
    case MenuCommand::ClosePane:
        return plain(tr("Close Pane"), panes);
    case MenuCommand::TypeInAllPanes:
        return check(tr("Type in All Panes"), panes, terminal && in.broadcasting);
    case MenuCommand::ShowFiles:
        // The view "files" checks this item and "both" checks the next one; "terminal" checks
        // neither.
        return check(tr("Show Files"), terminal, terminal && in.view == Files);
    case MenuCommand::ShowTerminalAndFiles:
        return check(tr("Show Terminal and Files"), terminal, terminal && in.view == Both);
    case MenuCommand::Synchronize:
        // Needs both folders to work on and something that answers the request; either one alone
        // leaves the item disabled.
        return plain(tr("Synchronize…"), terminal && in.canSync && in.syncAnswered);
    case MenuCommand::QuickOpen:
        return plain(tr("Quick Open…"));
    case MenuCommand::NoServers:
        return plain(tr("No Servers Yet"), false);
    case MenuCommand::Minimize:
        return plain(tr("Minimize"));
    case MenuCommand::ShowServers:
        return plain(tr("Quillmere"));
    case MenuCommand::Welcome:
        return plain(tr("Welcome to Quillmere"));
    case MenuCommand::CheckForUpdates:
        return plain(tr("Check for Updates…"), in.canCheck);
    case MenuCommand::About:
        return plain(tr("About Quillmere"));
    }
    return {};
}

QString MenuState::viewFor(MenuCommand command, bool on)
{
    // Turning either view item off falls back to the terminal alone, whatever the view was before.
    if (command == MenuCommand::ShowFiles)
        return on ? QString(Files) : QString(Terminal);
    if (command == MenuCommand::ShowTerminalAndFiles)
        return on ? QString(Both) : QString(Terminal);
    return {};
}

QList<MenuServer> MenuState::servers(const QList<HostStore::Group> &grouped)
{
    QList<MenuServer> list;
    for (const HostStore::Group &group : grouped) {
        for (const Host &host : group.hosts) {
            // Tested before each append, so this return leaves both loops with nine entries, and
            // an empty group uses up no digit.
            if (list.size() == MaxServers)
                return list;
            const QString title =
                TerminalTitles::title(host.name.isEmpty() ? host.address : host.name);
            // The size is taken before the append: the first server gets digit 1 and the ninth
            // gets 9.
            list.append({host, title, int(list.size()) + 1});
        }
    }
    return list;
}
