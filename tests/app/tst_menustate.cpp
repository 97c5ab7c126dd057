/*
 * Checks the pure functions that turn the state of the front window into the state of the menus,
 * without building any menu or window. Each row gives a command and a set of inputs, and the test
 * compares the title, whether the item is enabled and its check mark, or who owns the shortcut.
 * Inputs start from one of two bases, the server list or a terminal, and a row changes only the
 * fields it is about. The last test takes servers through a store's grouping into the list of
 * numbered menu entries.
 */
#include "TempSettings.h"
#include "TestHosts.h"
#include "app/MenuState.h"
#include "model/HostStore.h"

#include <QTest>

// Both types are used as columns of test data, and QTest can only store types known to the
// meta-type system.
Q_DECLARE_METATYPE(MenuCommand)
Q_DECLARE_METATYPE(MenuInputs)

namespace {
// Default values stand for the server list in front: no terminal, and nothing that can be edited,
// compared or synchronized.
MenuInputs serverList()
{
    return {};
}

// The file panel counts as having answered, so in rows built on this Synchronize depends only on
// the view and on whether two folders are shown.
MenuInputs terminal(int panes, const QString &view = QStringLiteral("terminal"))
{
    MenuInputs in;
    in.terminal = true;
    in.panes = panes;
    in.view = view;
    in.syncAnswered = true;
    return in;
}

// Takes the inputs by value and changes that copy, so a row can state its difference from the base
// within a single expression.
template <typename Change> MenuInputs with(MenuInputs in, Change change)
{
    change(in);
    return in;
}

using TestHosts::server;
} // namespace

class TestMenuState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void items_data();
    void items();
    void terminalKeys_data();
    void terminalKeys();
    void viewFor_data();
    void viewFor();
    void servers_data();
    void servers();
};

// Every row gives the full expected state. A title is checked even when the item is off, and an
// item can be checkable without being checked.
void TestMenuState::items_data()
{
    QTest::addColumn<MenuCommand>("command");
    QTest::addColumn<MenuInputs>("inputs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    using C = MenuCommand;
    const QString none;

    // The server list in front: "Save", every Terminal item off, no file lists.
    QTest::newRow("list: save") << C::Save << serverList() << "Save" << true << false << false;
    QTest::newRow("list: split side")
        << C::SplitSideBySide << serverList() << "Split Side by Side" << false << false << false;
    QTest::newRow("list: split below") << C::SplitTopAndBottom << serverList()
                                       << "Split Top and Bottom" << false << false << false;
    QTest::newRow("list: close pane")
        << C::ClosePane << serverList() << "Close Pane" << false << false << false;
    QTest::newRow("list: type in all")
        << C::TypeInAllPanes << serverList() << "Type in All Panes" << false << true << false;
    QTest::newRow("list: show files")
        << C::ShowFiles << serverList() << "Show Files" << false << true << false;
    QTest::newRow("list: both") << C::ShowTerminalAndFiles << serverList()
                                << "Show Terminal and Files" << false << true << false;
    QTest::newRow("list: synchronize") << C::Synchronize
                                       << with(serverList(),
                                               [](MenuInputs &in) {
                                                   // Both conditions for synchronizing are met, yet the
                                                   // item stays off, because no terminal window is in
                                                   // front.
                                                   in.syncAnswered = true;
                                                   in.canSync = true;
                                               })
                                       << "Synchronize…" << false << false << false;
    QTest::newRow("list: compare")
        << C::CompareFolders << serverList() << "Compare Folders" << false << true << false;
    QTest::newRow("list: together")
        << C::BrowseTogether << serverList() << "Browse Together" << false << true << false;
    // Stale state of a window that is no longer in front shows nothing.
    QTest::newRow("list: broadcasting left over") << C::TypeInAllPanes
                                                  << with(serverList(),
                                                          [](MenuInputs &in) {
                                                              // With a terminal in front, two panes that broadcast
                                                              // give an enabled and checked item, as a later row
                                                              // shows. Over the server list the same values must
                                                              // give neither.
                                                              in.broadcasting = true;
                                                              in.panes = 2;
                                                              in.view = QStringLiteral("files");
                                                          })
                                                  << "Type in All Panes" << false << true << false;
    QTest::newRow("list: files view left over")
        << C::ShowFiles
        << with(serverList(), [](MenuInputs &in) { in.view = QStringLiteral("files"); })
        << "Show Files" << false << true << false;

    // One pane against two.
    QTest::newRow("terminal: save output")
        << C::Save << terminal(1) << "Save Output…" << true << false << false;
    QTest::newRow("one pane: split side")
        << C::SplitSideBySide << terminal(1) << "Split Side by Side" << true << false << false;
    QTest::newRow("one pane: split below")
        << C::SplitTopAndBottom << terminal(1) << "Split Top and Bottom" << true << false << false;
    QTest::newRow("one pane: close pane")
        << C::ClosePane << terminal(1) << "Close Pane" << false << false << false;
    QTest::newRow("one pane: type in all")
        << C::TypeInAllPanes << terminal(1) << "Type in All Panes" << false << true << false;
    // A pane can be closed only while another one remains, so the item turns on with the second
    // pane. Typing in all panes follows the same rule.
    QTest::newRow("two panes: close pane")
        << C::ClosePane << terminal(2) << "Close Pane" << true << false << false;
    QTest::newRow("two panes: type in all")
        << C::TypeInAllPanes << terminal(2) << "Type in All Panes" << true << true << false;
    QTest::newRow("two panes broadcasting")
        << C::TypeInAllPanes << with(terminal(2), [](MenuInputs &in) { in.broadcasting = true; })
        << "Type in All Panes" << true << true << true;

    // The view modes.
    QTest::newRow("terminal view: synchronize")
        << C::Synchronize << terminal(1) << "Synchronize…" << false << false << false;
    // The two view items are separate check marks for one value: "terminal" checks neither,
    // "files" only the first and "both" only the second.
    QTest::newRow("terminal view: files")
        << C::ShowFiles << terminal(1) << "Show Files" << true << true << false;
    QTest::newRow("terminal view: both") << C::ShowTerminalAndFiles << terminal(1)
                                         << "Show Terminal and Files" << true << true << false;
    // Synchronize pairs the two folders the window's file panel shows.
    const auto pairing = [](const QString &view) {
        // Adds the two shown folders to a terminal window in the given view. With the answer
        // already set by the base, this meets every condition for Synchronize in the files view.
        return with(terminal(1, view), [](MenuInputs &in) { in.canSync = true; });
    };
    QTest::newRow("files view: synchronize")
        << C::Synchronize << pairing("files") << "Synchronize…" << true << false << false;
    // The same view without the two folders: the view alone is not enough.
    QTest::newRow("files view, no two folders shown: synchronize")
        << C::Synchronize << terminal(1, "files") << "Synchronize…" << false << false << false;
    QTest::newRow("files view: files")
        << C::ShowFiles << terminal(1, "files") << "Show Files" << true << true << true;
    QTest::newRow("files view: both") << C::ShowTerminalAndFiles << terminal(1, "files")
                                      << "Show Terminal and Files" << true << true << false;
    // Beside the terminal the panel shows no local folder.
    QTest::newRow("both view: synchronize")
        << C::Synchronize << terminal(1, "both") << "Synchronize…" << false << false << false;
    QTest::newRow("both view: files")
        << C::ShowFiles << terminal(1, "both") << "Show Files" << true << true << false;
    QTest::newRow("both view: both") << C::ShowTerminalAndFiles << terminal(1, "both")
                                     << "Show Terminal and Files" << true << true << true;
    // Until a file panel answers, there is nothing to synchronize with.
    QTest::newRow("files view, no file panel")
        << C::Synchronize << with(pairing("files"), [](MenuInputs &in) { in.syncAnswered = false; })
        << "Synchronize…" << false << false << false;

    // Two file lists.
    QTest::newRow("compare, no lists, setting on")
        << C::CompareFolders << with(serverList(), [](MenuInputs &in) { in.compareFolders = true; })
        << "Compare Folders" << false << true << true;
    // For comparing, the lists decide only whether the item is on; the check mark follows the
    // setting. So the row above is checked though disabled, and this one is enabled but not
    // checked.
    QTest::newRow("compare, lists")
        << C::CompareFolders
        << with(terminal(1, "files"), [](MenuInputs &in) { in.fileLists = true; })
        << "Compare Folders" << true << true << false;
    QTest::newRow("together, lists together") << C::BrowseTogether
                                              << with(terminal(1, "files"),
                                                      [](MenuInputs &in) {
                                                          in.fileLists = true;
                                                          in.together = true;
                                                      })
                                              << "Browse Together" << true << true << true;
    // Unlike comparing, browsing together is no lasting setting: without two lists the mark goes
    // off even if the input still says together.
    QTest::newRow("together, no lists")
        << C::BrowseTogether
        << with(terminal(1, "files"), [](MenuInputs &in) { in.together = true; })
        << "Browse Together" << false << true << false;

    // The update module and the settings window.
    QTest::newRow("updates: cannot check")
        << C::CheckForUpdates << serverList() << "Check for Updates…" << false << false << false;
    // Only the update module's answer matters here, so the item works with the server list in
    // front.
    QTest::newRow("updates: can check")
        << C::CheckForUpdates << with(serverList(), [](MenuInputs &in) { in.canCheck = true; })
        << "Check for Updates…" << true << false << false;
    QTest::newRow("settings: no window")
        << C::Settings << serverList() << "Settings…" << false << false << false;
    QTest::newRow("settings: a window answers")
        << C::Settings << with(serverList(), [](MenuInputs &in) { in.settingsWindow = true; })
        << "Settings…" << true << false << false;

    // Items that are always there.
    QTest::newRow("no servers") << C::NoServers << terminal(2) << "No Servers Yet" << false << false
                                << false;
    // The base lists no editing commands, so Undo is off even with a terminal in front.
    QTest::newRow("undo without a stack")
        << C::Undo << terminal(1) << "Undo" << false << false << false;

    // The Edit items follow what the focus widget takes now.
    const auto editable = [](const QList<MenuCommand> &commands) {
        // The list names the commands the focus widget would accept at this moment; whatever is
        // not in it is off.
        return with(terminal(1), [commands](MenuInputs &in) { in.editable = commands; });
    };
    QTest::newRow("undo, the focus can undo")
        << C::Undo << editable({C::Undo}) << "Undo" << true << false << false;
    // Each command is looked up by itself: being able to undo does not turn Redo on.
    QTest::newRow("redo, the focus can undo")
        << C::Redo << editable({C::Undo}) << "Redo" << false << false << false;
    // Text that can be copied need not be open to cutting, so Cut stays off while Copy and Paste
    // are on.
    QTest::newRow("cut, the focus can't")
        << C::Cut << editable({C::Copy, C::Paste}) << "Cut" << false << false << false;
    QTest::newRow("copy, the focus can")
        << C::Copy << editable({C::Copy, C::Paste}) << "Copy" << true << false << false;
    QTest::newRow("paste, the focus can")
        << C::Paste << editable({C::Copy, C::Paste}) << "Paste" << true << false << false;
    QTest::newRow("delete, the focus can't")
        << C::Delete << editable({C::Copy, C::SelectAll}) << "Delete" << false << false << false;
    QTest::newRow("delete, the focus can")
        << C::Delete << editable({C::Delete}) << "Delete" << true << false << false;
    QTest::newRow("select all, the focus can")
        << C::SelectAll << editable({C::SelectAll}) << "Select All" << true << false << false;
    QTest::newRow("select all, nothing focused")
        << C::SelectAll << serverList() << "Select All" << false << false << false;
    // On although the list of editing commands is empty: Find does not depend on it as Cut or
    // Select All do.
    QTest::newRow("find") << C::Find << serverList() << "Find…" << true << false << false;
    QTest::newRow("quick open") << C::QuickOpen << serverList() << "Quick Open…" << true << false
                                << false;
    QTest::newRow("welcome") << C::Welcome << serverList() << "Welcome to Quillmere" << true
                             << false << false;
    // The item that shows the server list carries the application's name as its title.
    QTest::newRow("server list") << C::ShowServers << terminal(1) << "Quillmere" << true << false
                                 << false;
    QTest::newRow("quit") << C::Quit << terminal(1) << "Quit Quillmere" << true << false << false;
    QTest::newRow("import config") << C::ImportSSHConfig << serverList()
                                   << "Import from ~/.ssh/config" << true << false << false;
}

void TestMenuState::items()
{
    QFETCH(MenuCommand, command);
    QFETCH(MenuInputs, inputs);
    QFETCH(QString, title);
    QFETCH(bool, enabled);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    // One call gives the complete state of an item, so the fields compared below all come from the
    // same inputs.
    const MenuItemState state = MenuState::item(command, inputs);
    QCOMPARE(state.title, title);
    QCOMPARE(state.enabled, enabled);
    QCOMPARE(state.checkable, checkable);
    QCOMPARE(state.checked, checked);
}

void TestMenuState::terminalKeys_data()
{
    QTest::addColumn<MenuCommand>("command");
    QTest::addColumn<bool>("terminalFocus");
    QTest::addColumn<bool>("terminalKey");
    using C = MenuCommand;
    // The editing items show the terminal's forms while a terminal has the keyboard.
    for (MenuCommand command : {C::Undo, C::Redo, C::Cut, C::Copy, C::Paste, C::Delete,
                                C::SelectAll, C::Find, C::FindNext, C::FindPrevious}) {
        // The title only names the row, so default inputs will do. Ten commands with two rows each
        // and four with one make 24 rows.
        const QString title = MenuState::item(command, {}).title;
        QTest::addRow("%s, terminal focused", qPrintable(title)) << command << true << true;
        QTest::addRow("%s, elsewhere", qPrintable(title)) << command << false << false;
    }
    // The application's own commands have one key wherever the keyboard is.
    for (MenuCommand command : {C::Save, C::SplitSideBySide, C::QuickOpen, C::Settings})
        QTest::addRow("%s, terminal focused", qPrintable(MenuState::item(command, {}).title))
            << command << true << false;
}

void TestMenuState::terminalKeys()
{
    QFETCH(MenuCommand, command);
    QFETCH(bool, terminalFocus);
    QFETCH(bool, terminalKey);
    // A terminal window is in front in every row; only the keyboard focus changes. This keeps the
    // shortcut's owner apart from the question of which window is active.
    MenuInputs in = terminal(1);
    in.terminalFocus = terminalFocus;
    QCOMPARE(MenuState::item(command, in).terminalKey, terminalKey);
}

void TestMenuState::viewFor_data()
{
    QTest::addColumn<MenuCommand>("command");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("view");
    // Turning "Show Files" off in "files" gives "terminal"; turning "Show Terminal and Files"
    // on from "files" gives "both" (and "Show Files" goes off with it).
    QTest::newRow("files off") << MenuCommand::ShowFiles << false << "terminal";
    // The function gets only the command and its new state, not the view shown now. Turning either
    // item off therefore leads to "terminal", whichever view was open.
    QTest::newRow("files on") << MenuCommand::ShowFiles << true << "files";
    QTest::newRow("both on") << MenuCommand::ShowTerminalAndFiles << true << "both";
    QTest::newRow("both off") << MenuCommand::ShowTerminalAndFiles << false << "terminal";
    // An empty string means that the command does not change the view.
    QTest::newRow("not a view item") << MenuCommand::TypeInAllPanes << true << "";
}

void TestMenuState::viewFor()
{
    QFETCH(MenuCommand, command);
    QFETCH(bool, on);
    QFETCH(QString, view);
    QCOMPARE(MenuState::viewFor(command, on), view);
}

void TestMenuState::servers_data()
{
    QTest::addColumn<QList<Host>>("hosts");
    QTest::addColumn<QStringList>("titles");

    // Twelve servers in two groups, stored mixed: the unnamed group first, nine in all.
    QList<Host> twelve;
    // Odd numbers go to "Work" and even ones to no group, so the two groups alternate in the
    // stored list.
    for (int i = 1; i <= 12; ++i) {
        const QString group = i % 2 ? QStringLiteral("Work") : QString();
        twelve.append(
            server(QStringLiteral("s%1").arg(i), QStringLiteral("10.0.0.%1").arg(i), group));
    }
    // The six servers without a group take the first places, which leaves three of the nine for
    // "Work": s1, s3 and s5. Within a group the stored order counts; sorting by name would put
    // "s10" before "s2".
    QTest::newRow("twelve in two groups")
        << twelve << QStringList{"s2", "s4", "s6", "s8", "s10", "s12", "s1", "s3", "s5"};
    QTest::newRow("empty name: the address")
        << QList<Host>{server({}, "db.example", {}), server("web", "web.example", {})}
        << QStringList{"db.example", "web"};
    // A menu entry has a single line, so the line feed in the name becomes a blank.
    QTest::newRow("a name on two lines: one line")
        << QList<Host>{server("two\nlines", "x.example", {})} << QStringList{"two lines"};
    // The title is the plain name. Qt reads a single "&" in a menu text as the mark of a shortcut
    // letter, so doubling it is left to whoever sets the text.
    QTest::newRow("an ampersand stays")
        << QList<Host>{server("R&D", "x.example", {})} << QStringList{"R&D"};
    QTest::newRow("no servers") << QList<Host>{} << QStringList{};
}

void TestMenuState::servers()
{
    QFETCH(QList<Host>, hosts);
    QFETCH(QStringList, titles);
    TempSettings settings;
    // The store is built on the temporary settings, which are declared first and so outlive it.
    HostStore store(settings.defaults());
    store.setHosts(hosts);

    const QList<MenuServer> servers = MenuState::servers(store.grouped());
    QStringList shown;
    for (qsizetype i = 0; i < servers.size(); ++i) {
        shown.append(servers.at(i).title);
        // The digits count on from 1 across the groups and do not start again with each one. With
        // at most nine entries in the rows here, they run from 1 to 9.
        QCOMPARE(servers.at(i).digit, i + 1);
        // The item opens the very server it names.
        const auto stored = std::find_if(hosts.cbegin(), hosts.cend(), [&](const Host &host) {
            return host.id == servers.at(i).host.id;
        });
        // The entry is matched by ID against the list given to the store, because names may repeat
        // or be empty and the title may differ from the stored name.
        QVERIFY(stored != hosts.cend());
    }
    QCOMPARE(shown, titles);
}

// Runs with a core application only, so the functions under test must not need a display or any
// widget.
QTEST_GUILESS_MAIN(TestMenuState)
#include "tst_menustate.moc"
