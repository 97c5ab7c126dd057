/*
 * Each attached window has a menu bar with actions of its own, kept together in a Bar. attach()
 * makes it, build() fills it from the table in description(), and refresh() sets titles, marks and
 * keys from MenuState, using the values that inputs() collects. A triggered item reaches perform()
 * with its window, where the focused terminal is looked up again before the command is carried
 * out. Signals from the terminals, settings and updates lead to refreshAll(), while a change of
 * the stored servers rebuilds just their items through fillServers(). Actions that a window brings
 * itself are shown but left alone.
 */
#include "app/ui/QuillmereCommands.h"

#include "app/ui/AboutWindow.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/MenuFileActions.h"
#include "app/ui/QuickOpenWindow.h"
#include "app/ui/QuillmereApp.h"
#include "app/ui/QuillmereIntro.h"
#include "editor/EditorEvents.h"
#include "editor/ui/FileEditor.h"
#include "files/FilesSettings.h"
#include "kit/AppSettings.h"
#include "kit/SettingsPane.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/EditTarget.h"
#include "kit/ui/MainMenu.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "panel/FocusedLists.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/NotificationHub.h"
#include "platform/Shortcuts.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "terminal/ui/TerminalView.h"
#include "window/ui/FocusedTerminal.h"
#include "window/ui/TerminalWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
using C = MenuCommand;

// The description: the menus in order, each with its items; nullopt is a separator. The
// Servers menu's servers follow its items.
struct MenuDescription {
    // Marked for translation here but kept in the source language; build() translates it when it
    // makes the menu.
    const char *title;
    std::vector<std::optional<MenuCommand>> items;
};

// The place of two commands matters beyond the order shown: build() takes the menu with Quick Open
// as the one for the servers, and the menu with Cut as the one whose edits it follows. Moving
// either command moves that behaviour with it.
const std::vector<MenuDescription> &description()
{
    // The context in QT_TRANSLATE_NOOP has to be the class's name, because tr() in build() looks
    // the titles up under it.
    static const std::vector<MenuDescription> menus = {
        {QT_TRANSLATE_NOOP("QuillmereCommands", "File"),
         {C::Save, std::nullopt, C::ImportSSHConfig, std::nullopt, C::ExportServers,
          C::ImportServers, std::nullopt, C::CloseWindow, std::nullopt, C::Quit}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "Edit"),
         {C::Undo, C::Redo, std::nullopt, C::Cut, C::Copy, C::Paste, C::Delete, C::SelectAll,
          std::nullopt, C::Find, C::FindNext, C::FindPrevious, std::nullopt, C::Settings}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "View"), {C::CompareFolders, C::BrowseTogether}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "Terminal"),
         {C::SplitSideBySide, C::SplitTopAndBottom, C::ClosePane, std::nullopt, C::TypeInAllPanes,
          std::nullopt, C::ShowFiles, C::ShowTerminalAndFiles, C::Synchronize}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "Servers"), {C::QuickOpen, std::nullopt}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "Window"),
         {C::Minimize, std::nullopt, C::ShowServers}},
        {QT_TRANSLATE_NOOP("QuillmereCommands", "Help"),
         {C::Welcome, std::nullopt, C::CheckForUpdates, C::About}},
    };
    return menus;
}

// The keys of an item; the first is the one the menu shows. A focused terminal keeps the
// standard editing keys for its program and offers its own form instead, or none where it
// has none: the menu shows that form while a terminal has the keyboard and the standard key
// elsewhere (a list, a field, an editor), and both act wherever they reach the item.
QList<QKeySequence> keys(MenuCommand command, bool terminalKey)
{
    // Both forms are kept and only their order changes. Copy gives {EditCopy, Copy} outside a
    // terminal and {Copy, EditCopy} inside one. Undo has no terminal form, so inside a terminal an
    // empty sequence comes first and the menu shows no key.
    auto standard = [terminalKey](const QKeySequence &key,
                                  const QKeySequence &inTerminal = QKeySequence()) {
        return terminalKey ? QList<QKeySequence>{inTerminal, key}
                           : QList<QKeySequence>{key, inTerminal};
    };
    switch (command) {
    // The key for saving a terminal's output. In an editor window the editor's own action stands
    // in this place and keeps its own keys.
    case C::Save:
        return {Shortcuts::SaveOutput};
    case C::CloseWindow:
        return {Shortcuts::CloseWindow};
    case C::Quit:
        return {Shortcuts::Quit};
    case C::Undo:
        return standard(Shortcuts::Undo);
    case C::Redo:
        return standard(Shortcuts::Redo);
    case C::Cut:
        return standard(Shortcuts::Cut);
    case C::Copy:
        return standard(Shortcuts::EditCopy, Shortcuts::Copy);
    case C::Paste:
        return standard(Shortcuts::EditPaste, Shortcuts::Paste);
    case C::Delete:
        return standard(Shortcuts::Delete);
    case C::SelectAll:
        return standard(Shortcuts::SelectAll, Shortcuts::TerminalSelectAll);
    case C::Find:
        return standard(Shortcuts::Find, Shortcuts::TerminalFind);
    case C::FindNext:
        return standard(Shortcuts::FindNext, Shortcuts::TerminalFindNext);
    case C::FindPrevious:
        return standard(Shortcuts::FindPrevious, Shortcuts::TerminalFindPrevious);
    case C::Settings:
        return {Shortcuts::Settings};
    case C::CompareFolders:
        return {Shortcuts::CompareFolders};
    case C::BrowseTogether:
        return {Shortcuts::BrowseTogether};
    case C::SplitSideBySide:
        return {Shortcuts::SplitSideBySide};
    case C::SplitTopAndBottom:
        return {Shortcuts::SplitTopAndBottom};
    case C::ClosePane:
        return {Shortcuts::ClosePane};
    case C::TypeInAllPanes:
        return {Shortcuts::TypeInAllPanes};
    case C::ShowFiles:
        return {Shortcuts::ShowFiles};
    case C::ShowTerminalAndFiles:
        return {Shortcuts::ShowTerminalAndFiles};
    case C::QuickOpen:
        return {Shortcuts::QuickOpen};
    case C::Minimize:
        return {Shortcuts::Minimize};
    // The remaining items have no key here. The servers' keys are set in fillServers().
    default:
        return {};
    }
}

// The Edit items, and what each asks of the focus widget.
const QList<std::pair<MenuCommand, EditTarget::Action>> &editItems()
{
    using A = EditTarget::Action;
    // One table serves both directions: inputs() goes through it to find which items the focus
    // widget can take, and perform() uses it to turn a command into the action. A command missing
    // here would never be reported as editable.
    static const QList<std::pair<MenuCommand, EditTarget::Action>> items = {
        {C::Undo, A::Undo},          {C::Redo, A::Redo},   {C::Cut, A::Cut},
        {C::Copy, A::Copy},          {C::Paste, A::Paste}, {C::Delete, A::Delete},
        {C::SelectAll, A::SelectAll}};
    return items;
}

// Gives nullopt for a command that is no Edit item of the table, such as Find or Settings.
std::optional<EditTarget::Action> editAction(MenuCommand command)
{
    for (const auto &[item, action] : editItems()) {
        if (item == command)
            return action;
    }
    return std::nullopt;
}

// A server's name as a menu item shows it: '&' is no keyboard mark there.
QString itemText(const QString &title)
{
    // "R&D" becomes "R&&D", which the menu draws as "R&D"; with a single '&' the D would be
    // underlined as a mnemonic.
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// Looks at the widget itself first and then at its parents; a null widget gives nullptr.
TerminalWindow *terminalAround(QWidget *widget)
{
    for (QWidget *each = widget; each; each = each->parentWidget()) {
        if (auto *window = qobject_cast<TerminalWindow *>(each))
            return window;
    }
    return nullptr;
}

// The keyboard is in a terminal of the window.
bool terminalHasFocus(const QWidget *window)
{
    // The window's own focus widget is remembered while another window is active, so a bar in the
    // background still describes the terminal it would return to. The walk goes up from there,
    // since the focus may be in a child of the terminal view.
    for (const QWidget *each = window->focusWidget(); each && each != window;
         each = each->parentWidget()) {
        if (qobject_cast<const TerminalView *>(each))
            return true;
    }
    return false;
}
} // namespace

// What belongs to one menu bar. It owns none of the Qt objects it points to: the QMenuBar belongs
// to the window, the actions made here to their menus, and adopted actions come from the window.
struct QuillmereCommands::Bar {
    // Becomes null when the window goes, and refresh() then leaves the bar alone.
    QPointer<QWidget> window;
    QMenuBar *bar = nullptr;
    // Holds the actions made by build() and the adopted ones. build() looks here first, so
    // whatever is put in beforehand is used as it is.
    QHash<MenuCommand, QAction *> actions;
    // Items the window gives itself (its undo stack's, its Quick Open), shown as they are.
    QList<MenuCommand> adopted;
    QMenu *servers = nullptr;
    // The items below the Servers menu's fixed ones, made anew as a whole by fillServers(); with
    // no server stored, the disabled placeholder is among them.
    QList<QAction *> serverItems;
};

QuillmereCommands::QuillmereCommands(QuillmereApp &app, Defaults &settings, QObject *parent)
    : QuillmereCommands(app, settings, Updates::shared(), parent)
{
}

QuillmereCommands::QuillmereCommands(QuillmereApp &app, Defaults &settings, Updates &updates,
                                     QObject *parent)
    : QObject(parent), m_app(app), m_settings(settings), m_updates(updates)
{
    QM_ASSERT_MAIN_THREAD();
    connect(&FocusedTerminals::instance(), &FocusedTerminals::changed, this,
            &QuillmereCommands::refreshAll);
    // Asking for the store makes it if nothing has done so yet. The server items are rebuilt
    // rather than refreshed, because their number and order can change.
    connect(&m_app.store(), &HostStore::hostsChanged, this, [this] {
        for (const auto &bar : m_bars)
            fillServers(*bar);
    });
    m_settings.onChange(Settings::FilesCompare, this, [this] { refreshAll(); });
    connect(&m_updates, &Updates::canCheckChanged, this, &QuillmereCommands::refreshAll);
    connect(&SettingsRequest::instance(), &SettingsRequest::answeredChanged, this,
            &QuillmereCommands::refreshAll);
    connect(&NotificationHub::instance(), &NotificationHub::receiversChanged, this,
            &QuillmereCommands::refreshAll);
    // Signals are connected before the existing windows are gone through. A window met twice is
    // harmless, because attach() returns the bar it already has.
    followFrames();
    // Each editor window gets its bar as it appears.
    connect(&EditorEvents::instance(), &EditorEvents::windowShown, this,
            [this](QObject *window) { attach(qobject_cast<QWidget *>(window)); });
    for (FileEditor *editor : FileEditor::editors())
        attach(editor->window());
    // This also makes the server list window if it doesn't exist yet; it isn't shown by that.
    attach(&m_app.hosts());
}

// The bars stay with their windows but act no more.
QuillmereCommands::~QuillmereCommands() = default;

void QuillmereCommands::followFrames()
{
    TerminalFrames &frames = TerminalFrames::instance();
    // The signal names the content, not the frame, so the frame is looked up. The refresh comes in
    // either case, because the other bars may depend on what changed.
    auto attachFrameOf = [this](QWidget *content) {
        if (TerminalFrame *frame = TerminalFrames::frameOf(content))
            attach(frame);
        refreshAll();
    };
    connect(&frames, &TerminalFrames::contentAdded, this, attachFrameOf);
    // A move can end in a frame that has no bar yet, and it changes the current terminal of the
    // frame it left as well, hence the refresh of all bars.
    connect(&frames, &TerminalFrames::contentMoved, this, [this](QWidget *, TerminalFrame *frame) {
        attach(frame);
        refreshAll();
    });
    connect(&frames, &TerminalFrames::contentRemoved, this, &QuillmereCommands::refreshAll);
    for (TerminalFrame *frame : TerminalFrames::frames())
        attach(frame);
}

// Gives the window its bar, or returns the one it has, so callers may ask as often as they like.
// The kind of window decides how the bar is installed and which of the window's own actions are
// adopted.
QMenuBar *QuillmereCommands::attach(QWidget *window)
{
    QM_ASSERT_MAIN_THREAD();
    if (!window)
        return nullptr;
    if (Bar *existing = barOf(window))
        return existing->bar;
    auto bar = std::make_unique<Bar>();
    bar->window = window;
    bar->bar = new QMenuBar(window);
    bar->bar->setObjectName(QStringLiteral("menuBar"));
    // Stays valid after the move into m_bars: the list holds pointers, so the Bar keeps its
    // address when the list grows.
    Bar *made = bar.get();
    if (auto *frame = qobject_cast<TerminalFrame *>(window)) {
        frame->setMenuBar(made->bar);
        // Another tab brings another terminal with its own state. The Bar is looked up at each
        // signal instead of being captured, because it can go before the frame does.
        connect(frame, &TerminalFrame::currentContentChanged, this, [this, frame] {
            if (Bar *shown = barOf(frame))
                refresh(*shown);
        });
    } else if (auto *hosts = qobject_cast<HostListWindow *>(window)) {
        hosts->setMenuBar(made->bar);
        // The window's actions have to be in place before build() runs, or it would make its own
        // beside them and two actions would claim the same keys.
        made->actions.insert(C::Undo, hosts->undoAction());
        made->actions.insert(C::Redo, hosts->redoAction());
        made->actions.insert(C::QuickOpen, hosts->quickOpenAction());
        made->adopted = {C::Undo, C::Redo, C::QuickOpen};
    } else if (FileEditor *editor = FileEditor::of(window)) {
        // The editor's own Save (Ctrl+S, and the menu's key beside it) is the bar's.
        editor->window()->setMenuBar(made->bar);
        made->actions.insert(C::Save, editor->saveAction());
        made->adopted = {C::Save};
    }
    // The Bar leaves the list with its QMenuBar, whether the window was destroyed or only the menu
    // bar was. Only the address is compared, as the QMenuBar is already being destroyed.
    connect(made->bar, &QObject::destroyed, this, [this, made] {
        std::erase_if(m_bars, [made](const auto &each) { return each.get() == made; });
    });
    m_bars.push_back(std::move(bar));
    build(*made);
    return made->bar;
}

// Fills an empty bar once. Items are made in table order, each with standard keys at first; the
// refresh at the end gives them their titles and state, and the servers go below the finished
// menu.
void QuillmereCommands::build(Bar &bar)
{
    // A plain pointer is enough for the lambdas below that belong to the items: the actions made
    // here are children of the window's menus and go with it.
    QWidget *window = bar.window;
    for (const MenuDescription &description : description()) {
        QMenu *menu = bar.bar->addMenu(tr(description.title));
        for (const std::optional<MenuCommand> &item : description.items) {
            if (!item) {
                menu->addSeparator();
                continue;
            }
            const MenuCommand command = *item;
            QAction *action = bar.actions.value(command);
            // An adopted action gets no connection to perform(), since the window already acts on
            // it; a second one would carry the command out twice.
            if (!action) {
                action = new QAction(menu);
                action->setShortcuts(keys(command, false));
                // Menus show the keys; the items act on their own window only.
                action->setShortcutContext(Qt::WindowShortcut);
                // Qt has already switched a checkable item when triggered arrives, so `checked` is
                // the new mark, not the one the user saw before the click.
                connect(action, &QAction::triggered, this, [this, window, command](bool checked) {
                    perform(window, command, checked);
                });
                bar.actions.insert(command, action);
            }
            menu->addAction(action);
        }
        // Found by its command, because the title is translated and can't be compared.
        if (bar.actions.contains(C::QuickOpen) &&
            menu->actions().contains(bar.actions[C::QuickOpen]))
            bar.servers = menu;
        // The callback refreshes this one bar, whose Edit items depend on its own focus widget. It
        // looks the Bar up again and does nothing once that is gone.
        if (menu->actions().contains(bar.actions.value(C::Cut)))
            MainMenu::followEdits(menu, this, [this, window] {
                if (Bar *shown = barOf(window))
                    refresh(*shown);
            });
    }
    refresh(bar);
    fillServers(bar);
}

void QuillmereCommands::fillServers(Bar &bar)
{
    // Deleted at once, not later: deleting an action takes it out of the menu and releases its
    // shortcut, so the new items can take the same keys without an ambiguous match.
    qDeleteAll(bar.serverItems);
    bar.serverItems.clear();
    if (!bar.servers)
        return;
    QWidget *window = bar.window;
    const HostStore &store = m_app.store();
    for (const MenuServer &server : MenuState::servers(store.grouped())) {
        auto *item = new QAction(itemText(server.title), bar.servers);
        item->setShortcut(Shortcuts::server(server.digit));
        item->setShortcutContext(Qt::WindowShortcut);
        // The id marks the item as a server. action() tells the placeholder apart by its missing
        // data, so each server item needs this.
        item->setData(server.host.id);
        // A copy, because the list being walked is gone when the item is chosen. It doesn't go
        // stale: hostsChanged rebuilds the items.
        const Host host = server.host;
        connect(item, &QAction::triggered, this, [this, host] {
            // A new window each time: a new session on the server as it is stored.
            Session session;
            session.host = host;
            m_app.openTerminal(session);
        });
        bar.servers->addAction(item);
        bar.serverItems.append(item);
    }
    // The placeholder gets its title from MenuState like the other items, but no data and no
    // connection, and it stays disabled.
    if (store.hosts().isEmpty()) {
        const MenuItemState none = MenuState::item(C::NoServers, inputs(window));
        auto *item = new QAction(none.title, bar.servers);
        item->setEnabled(false);
        bar.servers->addAction(item);
        bar.serverItems.append(item);
    }
}

// Brings the items made here in line with the window. The values are collected once for the whole
// bar, so the items can't contradict each other.
void QuillmereCommands::refresh(Bar &bar)
{
    if (!bar.window)
        return;
    const MenuInputs now = inputs(bar.window);
    for (auto it = bar.actions.cbegin(); it != bar.actions.cend(); ++it) {
        // The window keeps the text and state of these itself, as an undo stack does with the name
        // of the next step; setting them here would overwrite that.
        if (bar.adopted.contains(it.key()))
            continue;
        const MenuItemState state = MenuState::item(it.key(), now);
        QAction *action = it.value();
        action->setText(state.title);
        action->setEnabled(state.enabled);
        // Checkable is set before the mark, because only a checkable action can show one.
        action->setCheckable(state.checkable);
        // This emits toggled but not triggered, so setting the mark never carries out the command.
        action->setChecked(state.checked);
        // Only when they change: each change registers the item's keys anew.
        if (const QList<QKeySequence> shown = keys(it.key(), state.terminalKey);
            action->shortcuts() != shown)
            action->setShortcuts(shown);
    }
}

// Goes through all bars, because a setting or the focused terminal can matter to windows other
// than the one in front.
void QuillmereCommands::refreshAll()
{
    for (const auto &bar : m_bars)
        refresh(*bar);
}

// Windows are compared by address, and one without a bar gives nullptr, which the public lookups
// below pass on.
QuillmereCommands::Bar *QuillmereCommands::barOf(const QWidget *window) const
{
    for (const auto &bar : m_bars) {
        if (bar->window == window)
            return bar.get();
    }
    return nullptr;
}

QMenuBar *QuillmereCommands::bar(const QWidget *window) const
{
    const Bar *found = barOf(window);
    return found ? found->bar : nullptr;
}

QAction *QuillmereCommands::action(const QWidget *window, MenuCommand command) const
{
    const Bar *found = barOf(window);
    if (!found)
        return nullptr;
    // The placeholder isn't in the table of actions. It is the one server item without an id, and
    // exists only while no server is stored.
    if (command == C::NoServers) {
        for (QAction *item : found->serverItems) {
            if (!item->data().isValid())
                return item;
        }
        return nullptr;
    }
    return found->actions.value(command);
}

QMenu *QuillmereCommands::serversMenu(const QWidget *window) const
{
    const Bar *found = barOf(window);
    return found ? found->servers : nullptr;
}

// Only a terminal frame has a current terminal: an editor or the server list gives nullptr, and so
// does a frame whose current content is none.
TerminalWindow *QuillmereCommands::terminalIn(const QWidget *window)
{
    const auto *frame = qobject_cast<const TerminalFrame *>(window);
    return frame ? qobject_cast<TerminalWindow *>(frame->current()) : nullptr;
}

std::optional<FocusedTerminal> QuillmereCommands::focusedIn(const QWidget *window)
{
    if (TerminalWindow *terminal = terminalIn(window))
        return terminal->focusedTerminal();
    return std::nullopt;
}

// Collects what MenuState needs to decide the items of one window. Without a focused terminal the
// terminal values keep their defaults; the values at the end are the same for every window.
MenuInputs QuillmereCommands::inputs(const QWidget *window) const
{
    MenuInputs in;
    in.editor = FileEditor::of(window) != nullptr;
    if (const std::optional<FocusedTerminal> focused = focusedIn(window)) {
        in.terminal = true;
        in.panes = focused->panes;
        in.broadcasting = focused->broadcasting;
        in.view = viewModeText(focused->view);
        in.canSync = focused->canSync;
        if (focused->fileLists) {
            in.fileLists = true;
            in.together = focused->fileLists->together();
        }
    }
    // The window's own focus widget is asked, not the application's, so each bar describes its own
    // window even when another one is active.
    if (window) {
        for (const auto &[command, action] : editItems()) {
            if (EditTarget::available(window->focusWidget(), action))
                in.editable.append(command);
        }
        in.terminalFocus = terminalHasFocus(window);
    }
    in.compareFolders = m_settings.get(Settings::FilesCompare);
    in.canCheck = m_updates.canCheck();
    in.settingsWindow = SettingsRequest::instance().answered();
    in.syncAnswered = NotificationHub::instance().syncAnswered();
    return in;
}

// Works on the widget that has the keyboard now, whichever window's menu was used. With no find
// target around it, nothing happens.
void QuillmereCommands::find(FindTarget::Action action)
{
    QM_ASSERT_MAIN_THREAD();
    QWidget *focus = QApplication::focusWidget();
    // In a list inside a terminal window, Find starts the file filter instead. Next and Previous
    // don't take this way, and neither does a list outside a terminal window.
    if (action == FindTarget::Action::Show && qobject_cast<QAbstractItemView *>(focus)) {
        if (TerminalWindow *window = terminalAround(focus)) {
            NotificationHub::instance().postFilterFiles(window);
            return;
        }
    }
    if (FindTarget *target = FindTarget::around(focus))
        target->performFind(action);
}

// Carries out a command for the window whose item was chosen. Commands for a terminal check
// `focused`, because the terminal can have gone since the item was last refreshed; they then do
// nothing.
void QuillmereCommands::perform(QWidget *window, MenuCommand command, bool checked)
{
    QM_ASSERT_MAIN_THREAD();
    // The window and its focused terminal as they are now.
    const std::optional<FocusedTerminal> focused = focusedIn(window);
    Defaults &settings = m_settings;
    switch (command) {
    case C::Save:
        MenuFileActions::saveOutput(focused);
        break;
    case C::ImportSSHConfig:
        MenuFileActions::importSSHConfig(m_app.store());
        break;
    case C::ExportServers:
        MenuFileActions::exportBackup(m_app.store());
        break;
    case C::ImportServers:
        MenuFileActions::importBackup(m_app.store());
        break;
    // In a frame only the current tab closes, and the others stay open.
    case C::CloseWindow:
        // A terminal window is one tab of its frame.
        if (auto *frame = qobject_cast<TerminalFrame *>(window))
            frame->closeContent(frame->current());
        else if (window)
            window->close();
        break;
    case C::Quit:
        m_app.quit();
        break;
    // These seven need an entry in editItems(), because the result of editAction() is dereferenced
    // without a check.
    case C::Undo:
    case C::Redo:
    case C::Cut:
    case C::Copy:
    case C::Paste:
    case C::Delete:
    case C::SelectAll:
        // A window with an undo stack has that stack's own Undo and Redo instead.
        if (window)
            EditTarget::perform(window->focusWidget(), *editAction(command));
        break;
    case C::Find:
        find(FindTarget::Action::Show);
        break;
    case C::FindNext:
        find(FindTarget::Action::Next);
        break;
    case C::FindPrevious:
        find(FindTarget::Action::Previous);
        break;
    case C::Settings:
        // The settings window opens on the pane it showed last.
        SettingsRequest::instance().open(settings, settings.get(Settings::SettingsPane));
        break;
    case C::CompareFolders:
        // Switches the stored value and ignores `checked`, so the setting decides even if the mark
        // was out of date.
        settings.set(Settings::FilesCompare, !settings.get(Settings::FilesCompare));
        break;
    case C::BrowseTogether:
        // Enabled only while the window's file panel shows two lists.
        if (focused && focused->fileLists)
            focused->fileLists->toggleTogether();
        break;
    case C::SplitSideBySide:
    case C::SplitTopAndBottom:
        // True asks for top and bottom, false for side by side.
        if (focused)
            focused->split(command == C::SplitTopAndBottom);
        break;
    case C::ClosePane:
        if (focused)
            focused->closePane();
        break;
    case C::TypeInAllPanes:
        // Switches, whatever the check box would say; its mark follows the window.
        if (focused)
            focused->toggleBroadcast();
        break;
    case C::ShowFiles:
    case C::ShowTerminalAndFiles:
        // The one command pair that reads `checked`: choosing a marked view again can lead to a
        // different view than choosing an unmarked one. A text that names no view leaves the
        // window as it is.
        if (const std::optional<ViewMode> view = viewModeFrom(MenuState::viewFor(command, checked));
            focused && view)
            focused->setView(*view);
        break;
    // Without a focused terminal the request goes out with a null window.
    case C::Synchronize:
        NotificationHub::instance().postSyncFiles(focused ? focused->window.data() : nullptr);
        break;
    case C::QuickOpen:
        QuickOpenWindow::present(m_app.store(), settings, m_app.openWindows());
        break;
    // The placeholder is disabled and has no connection here; the case only completes the switch.
    case C::NoServers:
        break;
    case C::Minimize:
        if (window)
            window->showMinimized();
        break;
    case C::ShowServers:
        m_app.showHosts();
        break;
    case C::Welcome:
        QuillmereIntro::open(m_app.store(), settings);
        break;
    case C::CheckForUpdates:
        m_updates.checkNow();
        break;
    case C::About:
        AboutWindow::open();
        break;
    }
    // Qt has switched the mark of a checkable item by itself, so the marks are set again from the
    // real state, also when the command did nothing. `window` isn't used any more at this point,
    // as the command may have closed it.
    refreshAll();
}
