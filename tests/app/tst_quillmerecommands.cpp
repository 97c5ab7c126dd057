/*
 * Drives the menu commands of real application windows and checks each command's text, keys,
 * enabled and checked state and effect. The fixture supplies the application, its commands,
 * settings and updates; a test brings a window to the front with showHosts() or openTerminal(),
 * looks up an action with item(), then sends keys or triggers it and reads the result from the
 * window, the host store or a signal spy. NotificationHub, SettingsRequest and the list of
 * terminal windows are process-wide, so tests share them. The private bus starts first, and the
 * closed port must be chosen before a test builds a host with server().
 */
#include "AppCommandsFixture.h"
#include "HttpResponder.h"
#include "PrivateBus.h"
#include "ScreenText.h"
#include "TempSettings.h"
#include "app/MenuState.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuillmereApp.h"
#include "app/ui/QuillmereCommands.h"
#include "app/ui/ServerListView.h"
#include "editor/EditedServer.h"
#include "editor/ui/FileEditor.h"
#include "files/FilesSettings.h"
#include "files/ui/FileTable.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/IntroWindow.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/FileSide.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "remote/ServerSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TerminalFindBar.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// Lets a MenuCommand travel in a QVariant, which QTest::addColumn and QFETCH need for the command
// columns below. It has to stand outside any namespace and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(MenuCommand)

namespace {
using C = MenuCommand;

// Commands that make sense with a terminal window in front. serverListInFront() walks this list
// and expects all of them to be disabled in the server list's bar.
const QList<MenuCommand> TerminalItems = {
    C::SplitSideBySide, C::SplitTopAndBottom,    C::ClosePane,  C::TypeInAllPanes,
    C::ShowFiles,       C::ShowTerminalAndFiles, C::Synchronize};

// Any application-modal window that shows while it watches is noted and closed, so that a
// dialog that should not appear fails the test instead of waiting for a person.
class ModalWatch : public QObject {
public:
    ModalWatch()
    {
        // An interval of zero fires whenever the event loop has nothing else waiting. That
        // includes the nested loop of a dialog's exec(), so the watch still gets its turn while
        // the test's own call is blocked inside such a dialog.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // One modal window is handled per tick. If another lies beneath it, that one becomes
            // the active modal widget once the first is closed, and a later tick notes it.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // The title is read before close(), which may be the end of the widget.
                m_seen << modal->windowTitle();
                modal->close();
            }
        });
        m_timer.start();
    }
    // Titles in the order the dialogs were met. Tests compare this with an empty QStringList
    // rather than checking isEmpty(), so a failure prints which dialog appeared; a dialog without
    // a title still adds an entry.
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};
} // namespace

// The menu bar of real windows on the offscreen platform: the server list window and
// terminal windows whose ssh finds nothing listening.
class TestQuillmereCommands : public QObject, AppCommandsFixture {
    Q_OBJECT
    PrivateBus m_bus; // before anything touches the session bus
    // Loopback port on which nothing listens. It is 0 until initTestCase() fills it in, and
    // server() copies it into the hosts it builds.
    quint16 m_closedPort = 0;

    QuillmereCommands &commands() { return *m_commands; }

    // Builds a host that ssh can try without leaving the machine: the address is loopback and the
    // port refuses connections. A terminal opened on it therefore ends with an error message from
    // ssh, which editItemsActOnTheFocusWidget() uses as text to select.
    Host server(const QString &name, const QString &group = {}) const
    {
        Host host;
        host.name = name;
        host.address = QStringLiteral("127.0.0.1");
        host.port = m_closedPort;
        host.group = group;
        return host;
    }

    // Brings the server list to the front and waits for it to become active, since shortcuts are
    // matched against the active window. The result is false when activation times out, so callers
    // wrap the call in QVERIFY.
    bool showHosts()
    {
        m_app->showHosts();
        QApplication::setActiveWindow(&m_app->hosts());
        return QTest::qWaitForWindowActive(&m_app->hosts());
    }

    // A terminal window in front, in its own frame.
    TerminalWindow *openTerminal(const QString &view = QStringLiteral("terminal"))
    {
        Session session;
        session.host = server(QStringLiteral("web"));
        session.view = view;
        // With Settings::OpenIn at "tab", a second call adds its terminal to the first one's frame
        // instead of opening a new one; the two tab tests rely on that.
        TerminalWindow *window = m_app->openTerminal(session);
        if (!window)
            return nullptr;
        TerminalFrame *frame = TerminalFrames::frameOf(window);
        QApplication::setActiveWindow(frame);
        // Null covers three failures: no terminal, no frame around it, or a frame that did not
        // become active in time. Callers verify the pointer before they use it.
        if (!frame || !QTest::qWaitForWindowActive(frame))
            return nullptr;
        return window;
    }

    // The top-level window of a terminal is its frame, and the menu bar belongs to the frame. Bars
    // and actions are therefore looked up by frame and not by the TerminalWindow inside it.
    static TerminalFrame *frameOf(TerminalWindow *window)
    {
        return TerminalFrames::frameOf(window);
    }

    // Finds the action that stands for a command in one window's bar. Windows have actions of
    // their own, so the same command can be enabled or checked in one window and not in another;
    // for a terminal, pass its frame.
    QAction *item(QWidget *window, MenuCommand command)
    {
        return commands().action(window, command);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
        // Listening without naming a port makes the system pick a free one. The server is a local
        // variable, so it stops listening when this function returns, and later connections to the
        // noted port find nobody there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
    }

    // Qt Test calls this before each test function, and again for each data row, so a row does not
    // build on windows that an earlier row opened.
    void init()
    {
        // Only the application's own windows: the intro has its own test.
        startApp();
    }

    // Runs after a failed test as well. An intro window left open, as
    // welcomeOpensTheIntroAfterItWasSeen() leaves one, is closed before the application is taken
    // down.
    void cleanup()
    {
        if (QWidget *intro = IntroWindow::window())
            intro->close();
        endApp();
    }

    void serverListInFront()
    {
        QVERIFY(showHosts());
        HostListWindow &hosts = m_app->hosts();
        QVERIFY(commands().bar(&hosts));
        // The bar that the commands keep for the window must be the very one the window shows, not
        // a second QMenuBar beside it.
        QCOMPARE(hosts.menuBar(), commands().bar(&hosts));
        QStringList menus;
        for (QAction *menu : hosts.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus,
                 QStringList({"File", "Edit", "View", "Terminal", "Servers", "Window", "Help"}));

        // The title of Save depends on the window: plain "Save" here, "Save Output…" in a terminal
        // window, as panes() checks.
        QCOMPARE(item(&hosts, C::Save)->text(), QStringLiteral("Save"));
        QVERIFY(item(&hosts, C::Save)->isEnabled());
        for (MenuCommand command : TerminalItems)
            QVERIFY2(!item(&hosts, command)->isEnabled(),
                     qPrintable(item(&hosts, command)->text()));
        QVERIFY(!item(&hosts, C::CompareFolders)->isEnabled());
        QVERIFY(!item(&hosts, C::BrowseTogether)->isEnabled());

        // Ctrl+Shift+S reaches Save, which has nothing to save here.
        QSignalSpy saved(item(&hosts, C::Save), &QAction::triggered);
        // The spy and the watch both have to exist before the key is sent, or a trigger or dialog
        // that comes at once would be missed.
        ModalWatch watch;
        QTest::keyClick(hosts.list(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(saved.size(), 1);
        // Gives the watch's timer a turn, so that a dialog opened without blocking is noted before
        // the list of titles is compared.
        QCoreApplication::processEvents();
        QCOMPARE(watch.seen(), QStringList());
        QCOMPARE(TerminalWindow::all().size(), 0);
    }

    // An editor window gets its bar as it appears; the bar's Save is the editor's own, with
    // Ctrl+S beside the menu's key, and Find shows the editor's find bar.
    void editorWindowGetsItsBar()
    {
        // A server composed without single files: the editor opens and then refuses to read.
        ServerSession session(server(QStringLiteral("web")), QString(), settings());
        RemoteFile file;
        file.name = QStringLiteral("notes.txt");
        file.mode = QStringLiteral("-rw-r--r--");
        // The editor is handed a pointer to the session on this function's stack, so the editor
        // has to be gone before the function ends; the last lines see to that.
        FileEditor *editor = FileEditor::open(file, QStringLiteral("/srv"),
                                              EditedServer{&session, nullptr, &settings()})
                                 .editor;
        QVERIFY(editor);
        QMainWindow *window = editor->window();
        QVERIFY(commands().bar(window));
        QCOMPARE(window->menuBar(), commands().bar(window));
        // Compares pointers: the bar holds the editor's own action, not a copy with the same text.
        // Whatever enables or triggers the one does so for the other.
        QCOMPARE(item(window, C::Save), editor->saveAction());
        // The order counts, because a menu shows the first shortcut of an action. Ctrl+S is thus
        // the key on display and Ctrl+Shift+S works beside it.
        QCOMPARE(editor->saveAction()->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}));
        QVERIFY(commands().inputs(window).editor);
        QVERIFY(!commands().inputs(&m_app->hosts()).editor);
        // The failed read is reported on a later turn of the event loop, hence the retrying
        // compare.
        QTRY_COMPARE(editor->state(), FileEditor::State::Failed);
        FileEditor::closeAll();
        QTRY_VERIFY(FileEditor::editors().isEmpty());
        // Carries out pending deleteLater() calls now. Left to a later event loop, they would run
        // after the session on this stack has been destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void undoIsTheListsOwn()
    {
        QVERIFY(showHosts());
        HostListWindow &hosts = m_app->hosts();
        m_app->store().setHosts({server(QStringLiteral("gone"))});
        // Again a comparison of pointers: the Undo in the bar is the action that the server list
        // made for its own undo stack.
        QCOMPARE(item(&hosts, C::Undo), hosts.undoAction());
        QVERIFY(!item(&hosts, C::Undo)->isEnabled());
        // Passing the window's undo stack is what makes the deletion something that Undo can take
        // back. The item becomes enabled and its text grows from "Undo" to "Undo " and a
        // description of the step.
        m_app->store().deleteHosts({m_app->store().hosts().first().id}, hosts.undoStack());
        QVERIFY(item(&hosts, C::Undo)->isEnabled());
        QVERIFY(item(&hosts, C::Undo)->text().startsWith(QLatin1String("Undo ")));
        QTest::keyClick(hosts.list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_app->store().hosts().size(), 1);
        // A terminal window has no undo stack.
        TerminalWindow *terminal = openTerminal();
        QVERIFY(terminal);
        QVERIFY(!item(frameOf(terminal), C::Undo)->isEnabled());
    }

    // Qt Test pairs a function with the one of the same name ending in _data, calls that first,
    // and then runs the test once per row. The other _data functions here work the same way.
    void panes_data()
    {
        QTest::addColumn<bool>("twoPanes");
        QTest::newRow("one pane") << false;
        QTest::newRow("two panes") << true;
    }

    void panes()
    {
        QFETCH(bool, twoPanes);
        TerminalWindow *terminal = openTerminal();
        QVERIFY(terminal);
        TerminalFrame *frame = frameOf(terminal);
        QVERIFY(commands().bar(frame));
        QCOMPARE(frame->menuBar(), commands().bar(frame));
        QCOMPARE(item(frame, C::Save)->text(), QStringLiteral("Save Output…"));
        if (twoPanes) {
            // The split is made with its key, sent to the frame itself, so the shortcut is tested
            // along with the action.
            QTest::keyClick(frame, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_COMPARE(terminal->panes().panes().size(), 2);
        }
        QVERIFY(item(frame, C::SplitSideBySide)->isEnabled());
        QVERIFY(item(frame, C::SplitTopAndBottom)->isEnabled());
        // Closing a pane and typing in all panes need at least two panes. With a single pane both
        // are disabled, so twoPanes is also the expected enabled state.
        QCOMPARE(item(frame, C::ClosePane)->isEnabled(), twoPanes);
        QCOMPARE(item(frame, C::TypeInAllPanes)->isEnabled(), twoPanes);
        QVERIFY(!item(frame, C::TypeInAllPanes)->isChecked());

        // The keys of a disabled item do nothing; they reach the items from a terminal too.
        QuillmereTerminalView *view = terminal->findChildren<PaneView *>().first()->terminalView();
        QVERIFY(view);
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(terminal->panes().broadcast(), twoPanes);
        QCOMPARE(item(frame, C::TypeInAllPanes)->isChecked(), twoPanes);

        // In the two-pane row this closes a pane and leaves one. In the one-pane row the item is
        // disabled and the count is already 1, so the point there is the next check: the key must
        // not close the last pane and its window with it.
        QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QTRY_COMPARE(terminal->panes().panes().size(), 1);
        QVERIFY(TerminalWindow::all().contains(terminal));
        QVERIFY(!item(frame, C::ClosePane)->isEnabled());
        // Broadcast was on in the two-pane row, and the check mark must be gone now that one pane
        // is left.
        QVERIFY(!item(frame, C::TypeInAllPanes)->isChecked());
    }

    // Each row names the view to start in, the item to choose and the view expected after it.
    // Choosing the item of the current view turns that view off, and both "files" and "both" then
    // fall back to "terminal".
    void viewModes_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<MenuCommand>("chosen");
        QTest::addColumn<QString>("after");
        QTest::newRow("terminal: show files") << "terminal" << C::ShowFiles << "files";
        QTest::newRow("files: show files off") << "files" << C::ShowFiles << "terminal";
        QTest::newRow("files: terminal and files on")
            << "files" << C::ShowTerminalAndFiles << "both";
        QTest::newRow("both: terminal and files off")
            << "both" << C::ShowTerminalAndFiles << "terminal";
    }

    void viewModes()
    {
        QFETCH(QString, view);
        QFETCH(MenuCommand, chosen);
        QFETCH(QString, after);
        TerminalWindow *terminal = openTerminal(view);
        QVERIFY(terminal);
        TerminalFrame *frame = frameOf(terminal);
        QCOMPARE(viewModeText(terminal->state().view()), view);
        QCOMPARE(item(frame, C::ShowFiles)->isChecked(), view == QLatin1String("files"));
        QCOMPARE(item(frame, C::ShowTerminalAndFiles)->isChecked(), view == QLatin1String("both"));
        // The server here never shows a folder: nothing to synchronize in any view.
        QVERIFY(!item(frame, C::Synchronize)->isEnabled());

        // trigger() acts as a click on the menu item does, without opening the menu. The checks
        // after it look at both view items, since turning one view on must not leave the other one
        // checked.
        item(frame, chosen)->trigger();
        QCOMPARE(viewModeText(terminal->state().view()), after);
        QCOMPARE(item(frame, C::ShowFiles)->isChecked(), after == QLatin1String("files"));
        QCOMPARE(item(frame, C::ShowTerminalAndFiles)->isChecked(), after == QLatin1String("both"));
        QVERIFY(!item(frame, C::Synchronize)->isEnabled());
    }

    // "Compare Folders" and "Browse Together" are for a window whose file panel shows two
    // lists: the local list beside the server's while "filesLocal" places it.
    void fileListItems_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("lists");
        QTest::newRow("files, local beside") << "files"
                                             << "side" << true;
        QTest::newRow("files, local above") << "files"
                                            << "above" << true;
        QTest::newRow("files, local off") << "files"
                                          << "off" << false;
        // A place that is not known counts as no local list, just like "off". The row after it
        // shows that "side" gives no second list either while the files share the window with the
        // terminal.
        QTest::newRow("files, unknown place") << "files"
                                              << "below" << false;
        QTest::newRow("terminal and files") << "both"
                                            << "side" << false;
    }
    void fileListItems()
    {
        QFETCH(QString, view);
        QFETCH(QString, place);
        QFETCH(bool, lists);
        // Written before the window opens, so the file panel is built with this place and the
        // first checks need no waiting.
        settings().set(QStringLiteral("filesLocal"), place);
        TerminalWindow *terminal = openTerminal(view);
        QVERIFY(terminal);
        TerminalFrame *frame = frameOf(terminal);
        QCOMPARE(item(frame, C::CompareFolders)->isEnabled(), lists);
        QCOMPARE(item(frame, C::BrowseTogether)->isEnabled(), lists);
        QVERIFY(!item(frame, C::BrowseTogether)->isChecked());
        // The rest triggers the two items, which are disabled when there are not two lists.
        if (!lists)
            return;
        item(frame, C::CompareFolders)->trigger();
        // The choice is kept in the settings and not just in the window, and the check mark must
        // agree with it.
        QVERIFY(settings().get(Settings::FilesCompare));
        QVERIFY(item(frame, C::CompareFolders)->isChecked());
        // The server list shows no folder yet: nothing to browse together.
        item(frame, C::BrowseTogether)->trigger();
        QVERIFY(!terminal->fileLayer()->panel()->state().coupling().together());
        QVERIFY(!item(frame, C::BrowseTogether)->isChecked());
        // The place changes while the window shows.
        settings().set(QStringLiteral("filesLocal"), QStringLiteral("off"));
        // The window learns of the changed setting while it is open, possibly on a later turn of
        // the event loop, so the check is retried.
        QTRY_VERIFY(!item(frame, C::BrowseTogether)->isEnabled());
    }

    // The application opens the synchronize sheet, so a window's own file panel answers;
    // beside the terminal it shows no local folder, so there is nothing to pair.
    void synchronizeAnsweredByTheWindowsPanel()
    {
        TerminalWindow *terminal = openTerminal(QStringLiteral("both"));
        QVERIFY(terminal);
        // Two conditions are told apart here: something is ready to answer a synchronize request,
        // and yet the item stays disabled, because this view offers no pair of folders.
        QVERIFY(NotificationHub::instance().syncAnswered());
        QVERIFY(!item(frameOf(terminal), C::Synchronize)->isEnabled());
    }

    void serversMenu_data()
    {
        QTest::addColumn<QList<Host>>("hosts");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("keys");

        QList<Host> twelve;
        // Hosts s1 to s6 are in the group "Second" and s7 to s12 in none. The menu lists those
        // without a group first, so it starts with s7 to s12 and goes on with s1 to s3. That makes
        // nine servers, one for each of Ctrl+Shift+1 to Ctrl+Shift+9, and s4 to s6 are left out.
        for (int i = 1; i <= 12; ++i) {
            Host host;
            host.name = QStringLiteral("s%1").arg(i);
            host.address = QStringLiteral("10.0.0.%1").arg(i);
            host.group = i <= 6 ? QStringLiteral("Second") : QString();
            twelve << host;
        }
        QTest::newRow("twelve in two groups")
            << twelve << QStringList{"Quick Open…", "",    "s7", "s8", "s9", "s10",
                                     "s11",         "s12", "s1", "s2", "s3"}
            << QStringList{"Ctrl+Shift+K", "",
                           "Ctrl+Shift+1", "Ctrl+Shift+2",
                           "Ctrl+Shift+3", "Ctrl+Shift+4",
                           "Ctrl+Shift+5", "Ctrl+Shift+6",
                           "Ctrl+Shift+7", "Ctrl+Shift+8",
                           "Ctrl+Shift+9"};
        // A host without a name is listed by its address. In the second host the ampersand has to
        // be doubled in the action's text, since a single one would mark the next letter as a
        // mnemonic and not be shown.
        Host unnamed;
        unnamed.address = QStringLiteral("db.example");
        Host ampersand;
        ampersand.name = QStringLiteral("R&D");
        ampersand.address = QStringLiteral("rd.example");
        QTest::newRow("no name: the address; & as itself")
            << QList<Host>{unnamed, ampersand}
            << QStringList{"Quick Open…", "", "db.example", "R&&D"}
            << QStringList{"Ctrl+Shift+K", "", "Ctrl+Shift+1", "Ctrl+Shift+2"};
        QTest::newRow("no servers")
            << QList<Host>{} << QStringList{"Quick Open…", "", "No Servers Yet"}
            << QStringList{"Ctrl+Shift+K", "", ""};
    }

    void serversMenu()
    {
        QFETCH(QList<Host>, hosts);
        QFETCH(QStringList, items);
        QFETCH(QStringList, keys);
        QVERIFY(showHosts());
        TerminalWindow *terminal = openTerminal();
        QVERIFY(terminal);
        // The store changes after the bars were made: both follow.
        m_app->store().setHosts(hosts);
        // The casts give both list entries the same type, which the braced list needs. The
        // terminal window is represented by its frame, as the bar belongs to that.
        for (QWidget *window :
             {static_cast<QWidget *>(&m_app->hosts()), static_cast<QWidget *>(frameOf(terminal))}) {
            QMenu *menu = commands().serversMenu(window);
            QVERIFY(menu);
            QStringList texts;
            QStringList shortcuts;
            for (QAction *action : menu->actions()) {
                texts << action->text();
                // toString() uses the portable form by default, so the expected keys do not depend
                // on the language of the system. A separator gives an empty text and an empty key,
                // which is the second entry in each row.
                shortcuts << action->shortcut().toString();
            }
            QCOMPARE(texts, items);
            QCOMPARE(shortcuts, keys);
            // "No Servers Yet" is an inactive line.
            if (hosts.isEmpty())
                QVERIFY(!menu->actions().last()->isEnabled());
        }
    }

    void serverKeyOpensANewWindowEachTime()
    {
        const QList<Host> hosts{server(QStringLiteral("one")), server(QStringLiteral("two"))};
        m_app->store().setHosts(hosts);
        // The same key is pressed twice, and the second press must open another window rather than
        // bring back the first. The list is shown again before each press because the terminal
        // opened last may have taken the front.
        for (int opened = 1; opened <= 2; ++opened) {
            QVERIFY(showHosts());
            QTest::keyClick(m_app->hosts().list(), Qt::Key_2,
                            Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_COMPARE(TerminalWindow::all().size(), opened);
            for (TerminalWindow *window : TerminalWindow::all())
                QCOMPARE(window->session().host.id, hosts.at(1).id);
        }
        // Both windows are on the same host, so the session id is what tells them apart.
        QVERIFY(TerminalWindow::all().at(0)->session().id !=
                TerminalWindow::all().at(1)->session().id);
    }

    // The column "posted" counts requests to filter a file list. Ctrl+F in the terminal window's
    // list makes one, F3 and Shift+F3 make none, and in the server list Find is triggered without
    // any such request.
    void findInAFileList_data()
    {
        QTest::addColumn<bool>("terminalWindow");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("posted");
        QTest::newRow("Ctrl+F in a terminal window's list")
            << true << QKeySequence(Qt::CTRL | Qt::Key_F) << 1;
        QTest::newRow("F3 there") << true << QKeySequence(Qt::Key_F3) << 0;
        QTest::newRow("Shift+F3 there") << true << QKeySequence(Qt::SHIFT | Qt::Key_F3) << 0;
        QTest::newRow("Ctrl+F in the server list")
            << false << QKeySequence(Qt::CTRL | Qt::Key_F) << 0;
    }

    void findInAFileList()
    {
        QFETCH(bool, terminalWindow);
        QFETCH(QKeySequence, keys);
        QFETCH(int, posted);
        QSignalSpy filter(&NotificationHub::instance(), &NotificationHub::filterFiles);
        QWidget *list = nullptr;
        TerminalWindow *terminal = nullptr;
        if (terminalWindow) {
            terminal = openTerminal(QStringLiteral("both"));
            QVERIFY(terminal);
            // A file list in the window.
            auto *table = new QTableView(terminal);
            table->setGeometry(0, 0, 200, 100);
            table->show();
            table->raise();
            list = table;
        } else {
            QVERIFY(showHosts());
            list = m_app->hosts().list();
        }
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QCOMPARE(commands().bar(list->window()), list->window()->findChild<QMenuBar *>());
        QSignalSpy found(item(list->window(), C::Find), &QAction::triggered);
        // keyClick() takes the key and its modifiers apart, so the first and only chord of the
        // sequence is split up.
        const QKeyCombination combination = keys[0];
        QTest::keyClick(list, combination.key(), combination.keyboardModifiers());
        // Only Ctrl+F belongs to Find. F3 and Shift+F3 are the keys of Find Next and Find
        // Previous, so they must leave this spy at zero.
        QCOMPARE(found.size(), keys == QKeySequence(Qt::CTRL | Qt::Key_F) ? 1 : 0);
        QCOMPARE(filter.size(), posted);
        // The signal carries the terminal window that is meant, which lets one process-wide signal
        // serve several windows.
        if (posted)
            QCOMPARE(filter.first().first().value<QObject *>(), terminal);
    }

    // Ctrl+F (and the terminal's form of it) in the server list goes to its search field.
    void findInTheServerList_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("Ctrl+Shift+F") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    }

    void findInTheServerList()
    {
        QFETCH(QKeySequence, keys);
        QVERIFY(showHosts());
        HostListWindow &hosts = m_app->hosts();
        // Text is put in first so that the last check can tell that Find selects what is there;
        // typing then replaces the old search.
        hosts.searchField()->setText(QStringLiteral("web"));
        hosts.list()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), hosts.list());
        const QKeyCombination combination = keys[0];
        QTest::keyClick(hosts.list(), combination.key(), combination.keyboardModifiers());
        QCOMPARE(QApplication::focusWidget(), hosts.searchField());
        QCOMPARE(hosts.searchField()->selectedText(), QStringLiteral("web"));
    }

    // The keys the Edit items show are the ones that work where the keyboard is: the
    // standard ones in a list or a field, in a terminal window too, and the terminal's own
    // form, or none where the terminal keeps the key for its program, while a terminal has
    // it. Both keys stay the item's.
    void editKeys_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<MenuCommand>("command");
        QTest::addColumn<QKeySequence>("shown");
        QTest::addColumn<QKeySequence>("other");
        // Each entry holds the command, its standard key and the terminal's form of it. An empty
        // second key means that the terminal leaves the standard key to its program and offers no
        // other.
        const QList<std::tuple<MenuCommand, QKeySequence, QKeySequence>> items = {
            {C::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence()},
            {C::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence()},
            {C::Cut, QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence()},
            {C::Copy, QKeySequence(Qt::CTRL | Qt::Key_C),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
            {C::Paste, QKeySequence(Qt::CTRL | Qt::Key_V),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
            {C::Delete, QKeySequence(Qt::Key_Delete), QKeySequence()},
            {C::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
            {C::Find, QKeySequence(Qt::CTRL | Qt::Key_F),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
            {C::FindNext, QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
            {C::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_G)},
        };
        // The order of the last two columns says which key is on display. Copy is expected as
        // Ctrl+C, then Ctrl+Shift+C in a list or field, and the other way round in a terminal; Cut
        // in a terminal shows no key. Ten commands in four places, less Undo and Redo in the
        // server list, make 38 rows.
        for (const auto &[command, standard, terminal] : items) {
            const QString name = MenuState::item(command, {}).title;
            // The server list's own undo stack has Undo and Redo.
            if (command != C::Undo && command != C::Redo)
                QTest::addRow("server list: %s", qPrintable(name))
                    << "server list" << command << standard << terminal;
            QTest::addRow("terminal window's list: %s", qPrintable(name))
                << "file list" << command << standard << terminal;
            QTest::addRow("terminal window's field: %s", qPrintable(name))
                << "field" << command << standard << terminal;
            QTest::addRow("terminal: %s", qPrintable(name))
                << "terminal" << command << terminal << standard;
        }
    }

    void editKeys()
    {
        QFETCH(QString, place);
        QFETCH(MenuCommand, command);
        QFETCH(QKeySequence, shown);
        QFETCH(QKeySequence, other);
        QWidget *window = nullptr;
        QWidget *focus = nullptr;
        if (place == QLatin1String("server list")) {
            QVERIFY(showHosts());
            window = &m_app->hosts();
            focus = m_app->hosts().list();
        } else {
            // The view with terminal and files has all three places in one window, so the rows
            // differ in nothing but the widget that has the keyboard.
            TerminalWindow *terminal = openTerminal(QStringLiteral("both"));
            QVERIFY(terminal);
            window = frameOf(terminal);
            PaneView *pane = terminal->findChildren<PaneView *>().first();
            QTRY_VERIFY(pane->terminalView());
            if (place == QLatin1String("terminal")) {
                focus = pane->terminalView();
            } else if (place == QLatin1String("field")) {
                // The find bar may not exist until it is first asked for, so it is shown before
                // its field is fetched.
                pane->performFind(FindTarget::Action::Show);
                focus = pane->findBar()->field();
            } else {
                focus = terminal->besidePanel()->list();
            }
        }
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(item(window, command)->shortcut(), shown);
        // The whole list is compared, order included. An action shows its first shortcut, so a
        // change of focus swaps the two keys and drops neither.
        QCOMPARE(item(window, command)->shortcuts(), (QList<QKeySequence>{shown, other}));
    }

    // The keys shown follow the keyboard from the terminal to a file list and back.
    void shownKeysFollowTheFocus()
    {
        TerminalWindow *terminal = openTerminal(QStringLiteral("both"));
        QVERIFY(terminal);
        TerminalFrame *frame = frameOf(terminal);
        PaneView *pane = terminal->findChildren<PaneView *>().first();
        QTRY_VERIFY(pane->terminalView());
        QWidget *list = terminal->besidePanel()->list();
        const QKeySequence terminalCopy(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
        const QKeySequence standardCopy(Qt::CTRL | Qt::Key_C);
        // The terminal comes twice on purpose: the first two passes test the change to the list's
        // keys, and the third tests the change back.
        for (QWidget *focus : {static_cast<QWidget *>(pane->terminalView()), list,
                               static_cast<QWidget *>(pane->terminalView())}) {
            focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
            QCOMPARE(item(frame, C::Copy)->shortcut(), focus == list ? standardCopy : terminalCopy);
            QCOMPARE(item(frame, C::Find)->shortcut(),
                     focus == list ? QKeySequence(Qt::CTRL | Qt::Key_F)
                                   : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        }
    }

    // The Edit items act on the focus widget of their window, and only while it takes them.
    void editItemsActOnTheFocusWidget()
    {
        // Paste needs something on the clipboard, or it could be disabled for a reason that has
        // nothing to do with the focus.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QVERIFY(showHosts());
        HostListWindow &hosts = m_app->hosts();
        hosts.list()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), hosts.list());
        for (MenuCommand command : {C::Cut, C::Paste, C::Delete, C::SelectAll})
            QVERIFY(!item(&hosts, command)->isEnabled());

        QLineEdit *search = hosts.searchField();
        search->setText(QStringLiteral("web"));
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        search->selectAll();
        // Sends the signal that a menu gives when it opens, but without a popup on the screen. The
        // items are then checked in the state a person would find on opening the Edit menu.
        for (QMenu *menu : hosts.menuBar()->findChildren<QMenu *>()) {
            if (menu->actions().contains(item(&hosts, C::Cut)))
                Q_EMIT menu->aboutToShow();
        }
        for (MenuCommand command : {C::Cut, C::Copy, C::Paste, C::Delete})
            QVERIFY(item(&hosts, command)->isEnabled());
        QVERIFY(!item(&hosts, C::SelectAll)->isEnabled()); // all of it is selected
        // The whole text is selected, so Delete leaves the field empty, which shows that the item
        // acted on the focused field.
        item(&hosts, C::Delete)->trigger();
        QCOMPARE(search->text(), QString());

        // The terminal takes Select All, and then Copy.
        TerminalWindow *terminal = openTerminal();
        QVERIFY(terminal);
        TerminalFrame *frame = frameOf(terminal);
        PaneView *pane = terminal->findChildren<PaneView *>().first();
        QTRY_VERIFY(pane->terminalView());
        pane->terminalView()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), pane->terminalView());
        QVERIFY(!item(frame, C::Cut)->isEnabled());
        QVERIFY(!item(frame, C::Delete)->isEnabled());
        QVERIFY(item(frame, C::Paste)->isEnabled());
        QVERIFY(item(frame, C::SelectAll)->isEnabled());
        // ssh's complaint about the closed port, to select.
        QTRY_VERIFY(!screenText(*pane->terminalView()->emulator()).trimmed().isEmpty());
        item(frame, C::SelectAll)->trigger();
        QVERIFY(!pane->terminalView()->selectedText().isEmpty());
        // Qt sends a ShortcutOverride to the focus widget before it treats a key as a shortcut.
        // Sending just that event tests that Copy is enabled in time for its key, without pressing
        // the key and copying anything.
        QKeyEvent copyKey(QEvent::ShortcutOverride, Qt::Key_C,
                          Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::sendEvent(pane->terminalView(), &copyKey);
        QVERIFY(item(frame, C::Copy)->isEnabled());
    }

    void findInATerminalPane()
    {
        TerminalWindow *terminal = openTerminal();
        QVERIFY(terminal);
        const QList<PaneView *> panes = terminal->findChildren<PaneView *>();
        QCOMPARE(panes.size(), 1);
        PaneView *pane = panes.first();
        QTRY_VERIFY(pane->terminalView());
        pane->terminalView()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), pane->terminalView());

        // Ctrl+F belongs to the program in the terminal.
        QTest::keyClick(pane->terminalView(), Qt::Key_F, Qt::ControlModifier);
        // Before the first Find the pane may have no find bar at all, so a null pointer counts as
        // not shown.
        QVERIFY(!pane->findBar() || !pane->findBar()->isVisible());

        // The terminal's own Find opens the pane's find bar, with the keyboard in its field;
        // the file panel is not asked to filter.
        QSignalSpy filter(&NotificationHub::instance(), &NotificationHub::filterFiles);
        QTest::keyClick(pane->terminalView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        // Checked without waiting: by the time keyClick() returns, the shortcut has run, and the
        // bar is already open with the keyboard in its field.
        QCOMPARE(filter.size(), 0);
        QVERIFY(pane->findBar());
        QVERIFY(pane->findBar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), pane->findBar()->field());
        // Escape has two effects to check: the bar hides, and the keyboard goes back to the
        // terminal it came from.
        QTest::keyClick(pane->findBar()->field(), Qt::Key_Escape);
        QVERIFY(!pane->findBar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), pane->terminalView());
    }

    // The settings key works while something answers it: the application does while it runs.
    void settingsKeyOnlyWhileAWindowAnswers()
    {
        QVERIFY(showHosts());
        SettingsRequest &request = SettingsRequest::instance();
        QSignalSpy asked(&request, &SettingsRequest::openRequested);
        QVERIFY(request.answered());
        QVERIFY(item(&m_app->hosts(), C::Settings)->isEnabled());
        QTest::keyClick(m_app->hosts().list(), Qt::Key_Comma,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(asked.size(), 1);
        // Taking the answer away disables the item at once. The second key press must then change
        // nothing, so the spy still counts 1 from the first.
        request.setAnswered(false);
        QVERIFY(!item(&m_app->hosts(), C::Settings)->isEnabled());
        QTest::keyClick(m_app->hosts().list(), Qt::Key_Comma,
                        Qt::ControlModifier | Qt::ShiftModifier);
        // The request object outlives this test, so its flag is put back before the last compare,
        // which would leave the function early if it failed.
        request.setAnswered(true);
        QCOMPARE(asked.size(), 1);
    }

    void checkForUpdatesFollowsCanCheck()
    {
        HttpResponder feed;
        QVERIFY(feed.listen());
        Updater::Options options;
        options.feed = feed.url(QStringLiteral("/feed"));
        options.currentVersion = QStringLiteral("1.0");
        // The commands are made anew with an updater that reads the local feed, so the action is
        // looked up after this call and not before.
        makeCommands(options);
        QAction *check = item(&m_app->hosts(), C::CheckForUpdates);
        QVERIFY(!m_updates->canCheck());
        QVERIFY(!check->isEnabled());
        // The updater's first report arrives on a later turn; the item follows at once.
        QSignalSpy changed(m_updates.get(), &Updates::canCheckChanged);
        // wait() runs the event loop until the signal comes and is false if it does not come in
        // time. The item is then checked with no further turn of the loop, so it must have
        // followed the signal directly.
        QVERIFY(changed.wait(QuillmereTryMs));
        QVERIFY(m_updates->canCheck());
        QVERIFY(check->isEnabled());
    }

    void welcomeOpensTheIntroAfterItWasSeen()
    {
        // The intro counts as seen in these settings, and none is open after the server list
        // shows. The window found later must therefore come from the menu item, which opens it
        // regardless.
        QVERIFY(IntroWindow::isSeen(settings()));
        QVERIFY(showHosts());
        QVERIFY(!IntroWindow::window());
        item(&m_app->hosts(), C::Welcome)->trigger();
        QVERIFY(IntroWindow::window());
        QTRY_VERIFY(IntroWindow::window()->isVisible());
        // The intro itself has no menu bar.
        QVERIFY(!commands().bar(IntroWindow::window()));
    }

    void closeWindowClosesTheCurrentTab()
    {
        settings().set(Settings::OpenIn, QStringLiteral("tab"));
        TerminalWindow *first = openTerminal();
        QVERIFY(first);
        TerminalWindow *second = openTerminal();
        QVERIFY(second);
        TerminalFrame *frame = frameOf(second);
        QCOMPARE(frameOf(first), frame);
        QCOMPARE(frame->current(), second);
        // Made after both terminals are open, so it notes just the dialogs that come up while the
        // tab is closing.
        ModalWatch watch;
        // The frame has two tabs with the second one current. The key must close that terminal
        // alone: the list of windows shrinks to the first, which stays in the same frame.
        QTest::keyClick(frame, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(TerminalWindow::all(), QList<TerminalWindow *>({first}));
        QCOMPARE(frameOf(first), frame);
        QCOMPARE(watch.seen(), QStringList());
    }

    void aTabMovedOutGetsABarOfItsOwn()
    {
        settings().set(Settings::OpenIn, QStringLiteral("tab"));
        TerminalWindow *first = openTerminal();
        QVERIFY(first);
        TerminalWindow *second = openTerminal();
        QVERIFY(second);
        TerminalFrame *frame = frameOf(first);
        // The terminal itself is kept and only its frame changes, so "second" remains a good
        // pointer while frameOf(second) now gives another window.
        TerminalFrame *moved = TerminalFrames::moveToNewWindow(second);
        QVERIFY(moved && moved != frame);
        QVERIFY(commands().bar(moved));
        QCOMPARE(moved->menuBar(), commands().bar(moved));
        // Each bar follows its own window's terminal.
        second->state().setView(ViewMode::Files);
        QVERIFY(item(moved, C::ShowFiles)->isChecked());
        QVERIFY(!item(frame, C::ShowFiles)->isChecked());
    }

    // Under X11 with a US layout: the keys as the keyboard sends them (Ctrl+Shift+1 arrives
    // as Ctrl+Shift+!, Ctrl+Shift+Comma as Ctrl+Shift+<) still reach their items.
    void keysUnderX()
    {
        // xdotool sends its keys through an X server, so the test is skipped on any other
        // platform, such as the offscreen one.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("needs xdotool");
        m_app->store().setHosts({server(QStringLiteral("one"))});
        QVERIFY(showHosts());
        m_app->hosts().list()->setFocus();
        // Waits for xdotool to finish and is true when it exits with 0; if it cannot be started
        // the code is negative and the result false. The key reaches the application through the X
        // server some time later, so what it does is checked with retries.
        auto press = [&xdotool](const QString &keys) {
            return QProcess::execute(xdotool, {QStringLiteral("key"), keys}) == 0;
        };
        QVERIFY(press(QStringLiteral("ctrl+shift+1")));
        QTRY_COMPARE(TerminalWindow::all().size(), 1);

        // The key before this opened a terminal window, so the server list has to be made active
        // again to receive the next one.
        QVERIFY(showHosts());
        SettingsRequest &request = SettingsRequest::instance();
        request.setAnswered(true);
        QSignalSpy asked(&request, &SettingsRequest::openRequested);
        QVERIFY(press(QStringLiteral("ctrl+shift+comma")));
        QTRY_COMPARE(asked.size(), 1);
        request.setAnswered(false);
    }
};

// Supplies main(), which creates the QApplication and runs the private slots. The class with
// Q_OBJECT is defined in a .cpp file, so its moc output has to be included after it for the slots
// to be found.
QTEST_MAIN(TestQuillmereCommands)
#include "tst_quillmerecommands.moc"
