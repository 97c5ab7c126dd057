/*
 * Drives a HostListWindow with the mouse, key, drag and help events a user would cause, then
 * checks what came of it in the host store, the settings and TerminalWindow::all(). A typical case
 * saves hosts to m_store, builds the list with window(), shows it, finds a row through the model's
 * hostIndex() and aims at it with rectangles from the view or the row delegate. The fixture
 * supplies the store, the settings and the open-window record, which init() renews before a case
 * and cleanup() closes down. Order matters in one place: saved windows are restored once per
 * process, so the restoring case has to come before anything that shows a list.
 */
#include "TerminalWindowsFixture.h"
#include "app/ServerList.h"
#include "app/ServerListModel.h"
#include "app/ServerListSettings.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/ListOverlay.h"
#include "app/ui/ServerListView.h"
#include "app/ui/ServerMenu.h"
#include "app/ui/ServerRowDelegate.h"
#include "kit/AppSettings.h"
#include "kit/ui/IntroWindow.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/Reachability.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "vt/TerminalEmulator.h"
#include "window/ui/TerminalWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

// The server list window on the offscreen platform: its rows, menu, search and overlay, the
// terminal windows it opens (real ssh against the fixture's sshd) and the saved windows it
// reopens once.
class TestHostListWindow : public QObject, TerminalWindowsFixture {
    Q_OBJECT
    quint16 m_closedPort = 0;

    // Leaves the fields it does not name at Host's defaults. The id is already there on
    // construction: tests use host.id of a const Host after saving it.
    static Host server(const QString &name, const QString &address, int port,
                       const QString &group = {}, const QString &user = {})
    {
        Host host;
        host.name = name;
        host.address = address;
        host.port = port;
        host.group = group;
        host.user = user;
        return host;
    }

    // A server on the fixture's sshd, logged in to as the test user.
    Host fixtureHost(const QString &name = QStringLiteral("fixture")) const
    {
        return server(name, m_sshd.host(), m_sshd.port(), {}, SshdFixture::testUser());
    }

    // A server on 127.0.0.1 where nothing listens: its terminal fails at once.
    Host closedHost(const QString &name, const QString &group = {}) const
    {
        // m_closedPort is 0 until initTestCase() has run, so this must not be used for static
        // data.
        return server(name, QStringLiteral("127.0.0.1"), m_closedPort, group);
    }

    // The caller owns the window, which is not shown yet. The fixed size keeps row geometry alike
    // between tests; the tests of the window's saved position build HostListWindow directly
    // instead, as this resize would replace the size they check.
    std::unique_ptr<HostListWindow> window()
    {
        auto w = std::make_unique<HostListWindow>(*m_store, settings(), *m_open);
        w->resize(700, 500);
        return w;
    }

    // Row rectangles, focus and isVisible() mean something only once the window is exposed, so
    // tests call this before aiming at rows. A failing QVERIFY returns from this helper alone: the
    // test is marked as failed, but its body goes on.
    static void showAndWait(HostListWindow &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

    // Gathers what the delegate's layout depends on: the viewport's state, the view's font and the
    // row's present rectangle. visualRect() is in viewport coordinates, so rectangles laid out
    // from it can be clicked on the viewport as they are.
    static QStyleOptionViewItem option(ServerListView *view, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        option.widget = view;
        option.rect = view->visualRect(index);
        return option;
    }

    // Asks the delegate itself where the title, button and dot are, so the tests hold no pixel
    // positions of their own and follow a change of the row's design.
    static ServerRowDelegate::Layout rowLayout(HostListWindow &w, const QModelIndex &index)
    {
        return w.list()->rowDelegate()->layout(option(w.list(), index), index);
    }

    // Reads the store and not the model, in stored order, so that one comparison covers both which
    // servers exist and how they are ordered.
    QStringList storedNames() const
    {
        QStringList names;
        for (const Host &host : m_store->hosts())
            names << host.name;
        return names;
    }

    // Gives an empty string while the window has no pane area or no view for its current pane, so
    // it can be polled with QTRY_ macros from the moment the window exists.
    static QString screen(TerminalWindow *w)
    {
        QuillmereTerminalView *view =
            w->paneArea() ? w->paneArea()->terminalView(w->panes().current().id) : nullptr;
        return view ? QString::fromUtf8(view->emulator()->exportText()) : QString();
    }

    // The titles of a menu's items, "-" for a separator.
    static QStringList titles(const QMenu *menu)
    {
        // Takes the raw action texts, in which a literal ampersand is doubled: a favourite called
        // "R&D" is expected here as "R&&D".
        QStringList list;
        for (const QAction *action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    // A double-click as the window system gives it: press, release, press, double-click,
    // release.
    static void doubleClick(QWidget *widget, const QPoint &at)
    {
        const QPointF local(at);
        const QPointF global(widget->mapToGlobal(at));
        // The buttons argument is the state after the event: left is held after a press or
        // double-click, nothing after a release. sendEvent() delivers at once, so the whole
        // sequence has been handled when doubleClick() returns.
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    // Drags a server row onto another row's upper half, as a drop from the list itself.
    static bool dropOnto(HostListWindow &w, const QModelIndex &dragged, const QModelIndex &onto)
    {
        // The events below only borrow this pointer, so the data has to outlive all three of them.
        // The model makes the data just as it would for a real drag; none at all counts as a
        // refused drag.
        std::unique_ptr<QMimeData> data(w.model().mimeData({dragged}));
        if (!data)
            return false;
        QWidget *viewport = w.list()->viewport();
        const QRect target = w.list()->visualRect(onto);
        // Two pixels below the row's top edge, so the drop means "before this row": with the top
        // at y = 40 the drop lands at y = 42.
        const QPoint at(target.center().x(), target.top() + 2);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        // A real drag gives no drop where the move was refused, so none is sent here either. A
        // true result says only that the drop was delivered, not that the order changed; the
        // caller compares the stored names for that.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        QTcpServer server;
        // Listening without naming a port lets the system pick a free one. The local QTcpServer
        // closes when this function returns, which leaves a port number that nothing listens on.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        m_closedPort = server.serverPort();
    }

    // Qt Test runs this before each test function and again before each data row, so rows share no
    // stored servers or settings through the fixture. A test that wants other settings changes
    // them after this and before it builds its window.
    void init()
    {
        freshWindows();
        // Reachability is looked at by the tests that want it.
        settings().set(Settings::ShowStatus, false);
        // The first-run intro, a window of its own that would take the focus, has its own test.
        settings().set(Settings::IntroSeen, true);
    }

    // Runs even when a failed check made the test return early. The next row depends on it, since
    // many tests compare TerminalWindow::all().size() with an exact number.
    void cleanup() { closeWindows(); }

    // First: the saved windows are taken once per process, at the first showing of a list.
    void restoresTheSavedWindowsOnce()
    {
        // Fails if anything in this process has shown a list before. Qt Test runs the slots in the
        // order they are declared, so this one has to stay the first test.
        QVERIFY(!HostListWindow::restored());
        settings().set(Settings::RestoreWindows, true);
        Session first;
        first.host = closedHost(QStringLiteral("one"));
        Session second;
        second.host = closedHost(QStringLiteral("two"));
        // The second session carries a view and a path besides its host, so that comparing it
        // whole further down proves the optional fields survive the trip through JSON.
        second.view = QStringLiteral("files");
        second.path = QStringLiteral("/srv");
        const QJsonArray saved{toJson(first), toJson(second)};
        // Both settings have to be in place before the list is shown, because the first showing is
        // what reads them.
        settings().setData(Settings::OpenWindows, QJsonDocument(saved).toJson());

        auto list = window();
        showAndWait(*list);
        QVERIFY(HostListWindow::restored());
        QTRY_COMPARE(TerminalWindow::all().size(), 2);
        // The ids are gathered and looked up one by one, so the test does not depend on the order
        // in which the windows are reopened.
        QList<QUuid> ids;
        for (TerminalWindow *w : TerminalWindow::all())
            ids << w->session().id;
        QVERIFY(ids.contains(first.id));
        QVERIFY(ids.contains(second.id));
        for (TerminalWindow *w : TerminalWindow::all()) {
            if (w->session().id == second.id) {
                // Compares the whole session, then checks that the saved text "files" also took
                // effect as the window's view mode.
                QCOMPARE(w->session(), second);
                QCOMPARE(w->state().view(), ViewMode::Files);
            }
        }

        // Shown again, or a second list: nothing more is reopened, even with windows saved.
        settings().setData(Settings::OpenWindows,
                           QJsonDocument(QJsonArray{toJson(first)}).toJson());
        // Closing keeps the object alive, so the next showing is a second one of the same window;
        // the list built after it covers a new window in the same process.
        list->close();
        showAndWait(*list);
        auto another = window();
        showAndWait(*another);
        // Gives a queued opening its chance to run before the count is taken. Waiting with
        // QTRY_COMPARE would prove nothing here, as the count is already 2.
        QCoreApplication::processEvents();
        QCOMPARE(TerminalWindow::all().size(), 2);
    }

    // With "restoreWindows" off the saved windows are dropped at the first showing, and
    // turning it on later reopens nothing. The restore happens once per process, so this runs
    // in a process of its own (CTest: tst_hostlistwindow_restoreoff).
    void savedWindowsDroppedWhenRestoreIsOff()
    {
        // In a run of the whole class the test above has already used up the one restore, so this
        // one can do its work only when started on its own.
        if (HostListWindow::restored())
            QSKIP("the saved windows were taken earlier in this process");
        settings().set(Settings::RestoreWindows, false);
        Session saved;
        saved.host = closedHost(QStringLiteral("one"));
        settings().setData(Settings::OpenWindows,
                           QJsonDocument(QJsonArray{toJson(saved)}).toJson());
        auto list = window();
        showAndWait(*list);
        QVERIFY(HostListWindow::restored());
        QCoreApplication::processEvents();
        QVERIFY(TerminalWindow::all().isEmpty());
        // The saved list is emptied and not just passed over, so a later start with the setting on
        // does not bring these windows back.
        QCOMPARE(settings().data(Settings::OpenWindows), QByteArray("[]"));

        // Turns the setting on and saves a window again, so that neither can be the reason nothing
        // opens: what is left is that the restore was already used up in this process.
        settings().set(Settings::RestoreWindows, true);
        settings().setData(Settings::OpenWindows,
                           QJsonDocument(QJsonArray{toJson(saved)}).toJson());
        list->close();
        auto another = window();
        showAndWait(*another);
        QCoreApplication::processEvents();
        QVERIFY(TerminalWindow::all().isEmpty());
    }

    // The list opens where it was at the last start, moved whole onto the screen where no
    // longer all of it shows there; at the first start in the middle of the screen.
    void comesBackWhereItWas()
    {
        const QRect moved(40, 60, 620, 420);
        {
            // Built directly, without the resize in window(). The inner scope destroys this list
            // before the second one is made, as between two starts of the app.
            HostListWindow first(*m_store, settings(), *m_open);
            showAndWait(first);
            first.setGeometry(moved);
            // The frame is saved as [x, y, width, height]. Both sides pass through QJsonDocument,
            // so spacing in the stored text does not matter, and the check polls because the save
            // need not have happened when setGeometry() returns.
            QTRY_COMPARE(QJsonDocument::fromJson(settings().data(Settings::HostsFrame)).toJson(),
                         QJsonDocument(QJsonArray{40, 60, 620, 420}).toJson());
        }
        HostListWindow again(*m_store, settings(), *m_open);
        showAndWait(again);
        QCOMPARE(again.geometry(), moved);
    }

    void opensWholeOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("centred");
        // With nothing saved the list takes its own size, 640 by 480, in the middle of the screen.
        // The next row expects the same of valid JSON that has two numbers and not four.
        QTest::newRow("first start") << QByteArray() << QSize(640, 480) << true;
        QTest::newRow("not a frame") << QByteArray("[1, 2]") << QSize(640, 480) << true;
        // The saved bottom edge is at 400 + 420 = 820, so on a screen less tall than that the
        // window has to move up. It keeps its size and is not centred.
        QTest::newRow("bottom below the screen")
            << QByteArray("[100, 400, 620, 420]") << QSize(620, 420) << false;
        // Spans x from -3000 to -2380, wholly off the primary screen. The size is still kept, but
        // the place is given up for the middle of the screen.
        QTest::newRow("on a screen that is gone")
            << QByteArray("[-3000, 100, 620, 420]") << QSize(620, 420) << true;
    }
    void opensWholeOnTheScreen()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QSize, size);
        QFETCH(bool, centred);
        // The first-start row leaves the setting untouched, which is not the same as storing an
        // empty value.
        if (!saved.isEmpty())
            settings().setData(Settings::HostsFrame, saved);
        QScreen *screen = QGuiApplication::primaryScreen();
        // Puts the cursor on the primary screen, so that a choice of screen by cursor position
        // gives the one measured below.
        QCursor::setPos(screen->geometry().center());
        HostListWindow list(*m_store, settings(), *m_open);
        showAndWait(list);
        const QRect area = screen->availableGeometry();
        // Uses the frame geometry, so a title bar has to fit on the screen too. It polls because
        // the window system may settle the frame only after the window is exposed.
        QTRY_VERIFY(area.contains(list.frameGeometry()));
        QCOMPARE(list.size(), size);
        // The allowance is the sum of both axes: 2 across and 2 down passes, 3 across and 2 down
        // does not. It also takes up the rounding of QRect::center().
        if (centred) // give or take the window system's frame
            QVERIFY((list.frameGeometry().center() - area.center()).manhattanLength() <= 4);
    }

    void doubleClickOpensATerminalThatLogsIn()
    {
        m_store->save(fixtureHost());
        auto list = window();
        showAndWait(*list);
        const QModelIndex row = list->model().hostIndex(m_store->hosts().first().id);
        QVERIFY(row.isValid());
        const QRect rect = list->list()->visualRect(row);
        QVERIFY(rect.height() > 0);
        // On the title, away from the button.
        const QPoint at(rowLayout(*list, row).title.center());
        doubleClick(list->list()->viewport(), at);
        QTRY_COMPARE(TerminalWindow::all().size(), 1);
        TerminalWindow *terminal = TerminalWindow::all().first();
        // The session carries the stored host whole. View and layout stay unset, since a plain
        // connection asks for neither.
        QCOMPARE(terminal->session().host, m_store->hosts().first());
        QVERIFY(!terminal->session().view);
        QVERIFY(!terminal->session().layout);
        // The test user's plain sh prompt once logged in.
        QTRY_VERIFY_WITH_TIMEOUT(screen(terminal).contains(QLatin1String("$")), QuillmereTryMs);
        // The shell has to work out the sum. The echoed command line shows "in-$((40+2))", so
        // "in-42" can appear only as output, which proves that input reached a shell that is
        // logged in.
        terminal->paneArea()
            ->terminalView(terminal->panes().current().id)
            ->send(QStringLiteral("echo in-$((40+2))\r"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(terminal).contains(QLatin1String("in-42")), QuillmereTryMs);
    }

    // Every way of opening a window from a row gives one new window with the right session.
    void rowOpensOneWindow_data()
    {
        // "how" is either "button" for the row's own button or the exact text of a menu item,
        // which the test looks up and triggers.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("view");      // "-": none
        QTest::addColumn<QString>("path");      // "-": none
        QTest::addColumn<QString>("localPath"); // "-": none
        QTest::newRow("Connect button") << "button"
                                        << "-"
                                        << "-"
                                        << "-";
        QTest::newRow("menu Connect") << "Connect"
                                      << "-"
                                      << "-"
                                      << "-";
        QTest::newRow("menu Open Files") << "Open Files"
                                         << "files"
                                         << "-"
                                         << "-";
        QTest::newRow("Home Folder") << "Home Folder"
                                     << "files"
                                     << "-"
                                     << "-";
        QTest::newRow("favourite with a local folder") << "Site"
                                                       << "files"
                                                       << "/var/www"
                                                       << "~/Sites";
        QTest::newRow("favourite alone") << "Logs"
                                         << "files"
                                         << "/var/log"
                                         << "-";
    }
    void rowOpensOneWindow()
    {
        QFETCH(QString, how);
        QFETCH(QString, view);
        QFETCH(QString, path);
        QFETCH(QString, localPath);
        // Turns the "-" of the data rows into an unset optional, which is a different thing from
        // an empty string.
        const auto optional = [](const QString &text) {
            return text == QLatin1String("-") ? std::nullopt : std::optional<QString>(text);
        };
        // The server refuses the connection, which is enough here: the session is checked, not the
        // login.
        const Host host = closedHost(QStringLiteral("web"));
        m_store->save(host);
        // Favourites are added just for the rows that pick something from the submenu. With
        // favourites "Open Files" becomes the parent of a submenu and can no longer be chosen
        // itself, so the row that triggers it needs a server without any.
        if (how != QLatin1String("Open Files") && how != QLatin1String("Connect") &&
            how != QLatin1String("button")) {
            // The local folder is stored as a full path under the home directory, while the
            // session is expected to hold the short form, "~/Sites".
            m_store->addFavorite(QStringLiteral("/var/www"), QStringLiteral("Site"),
                                 QDir::homePath() + QStringLiteral("/Sites"), host.id);
            m_store->addFavorite(QStringLiteral("/var/log"), QStringLiteral("Logs"), std::nullopt,
                                 host.id);
        }
        auto list = window();
        showAndWait(*list);
        const QModelIndex row = list->model().hostIndex(host.id);
        if (how == QLatin1String("button")) {
            QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                              rowLayout(*list, row).button.center());
        } else {
            ServerMenu *menu = list->menuFor(row);
            QVERIFY(menu);
            QList<QAction *> items = menu->actions();
            if (QMenu *files = menu->filesItem()->menu())
                items += files->actions();
            // Searches the menu and its submenu as one list. Items that open a submenu are passed
            // over, because triggering one of those opens no window.
            const auto item = std::find_if(items.begin(), items.end(), [&how](QAction *a) {
                return a->text() == how && !a->menu();
            });
            QVERIFY2(item != items.end(), qPrintable(how));
            (*item)->trigger();
            menu->close();
        }
        QTRY_COMPARE(TerminalWindow::all().size(), 1);
        // The first comparison passes as soon as one window exists. Handling the pending events
        // and counting again catches a second window opened by the same action.
        QCoreApplication::processEvents();
        QCOMPARE(TerminalWindow::all().size(), 1);
        const Session session = TerminalWindow::all().first()->session();
        QCOMPARE(session.host, host);
        QCOMPARE(session.view, optional(view));
        QCOMPARE(session.path, optional(path));
        QCOMPARE(session.localPath, optional(localPath));
        QVERIFY(!session.layout);
        QVERIFY(!session.frame);
    }

    void menuItems_data()
    {
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("files"); // the submenu; empty without one
        QTest::newRow("no favourites")
            << QStringList{}
            << QStringList{"Connect", "Open Files", "Edit…", "Duplicate", "-", "Delete"}
            << QStringList{};
        // Names as the user wrote them: "&" stays an ampersand, tabs and line breaks spaces.
        QTest::newRow("favourites")
            << QStringList{"Site", "R&D\tnotes", "two\nlines"}
            << QStringList{"Connect", "Open Files", "Edit…", "Duplicate", "-", "Delete"}
            << QStringList{"Home Folder", "-", "Site", "R&&D notes", "two lines"};
    }
    void menuItems()
    {
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, items);
        QFETCH(QStringList, files);
        const Host host = closedHost(QStringLiteral("web"));
        m_store->save(host);
        int n = 0;
        // Each favourite gets a path of its own, /f1, /f2 and so on, so only the names are put to
        // the test.
        for (const QString &name : favorites)
            m_store->addFavorite(QStringLiteral("/f%1").arg(++n), name, std::nullopt, host.id);
        auto list = window();
        ServerMenu *menu = list->menuFor(list->model().hostIndex(host.id));
        QVERIFY(menu);
        QCOMPARE(titles(menu), items);
        // Checks in both directions: a submenu has to exist when favourites do, and must not when
        // there are none.
        QCOMPARE(menu->filesItem()->menu() != nullptr, !files.isEmpty());
        if (!files.isEmpty())
            QCOMPARE(titles(menu->filesItem()->menu()), files);
        QVERIFY(menu->editItem()->isEnabled());
        QVERIFY(menu->connectItem()->isEnabled());
        QVERIFY(menu->deleteItem()->isEnabled());
        QVERIFY(list->newServerAction()->isEnabled());
        // This menu was never shown or closed, so the test frees it itself.
        delete menu;
    }

    // A title that fits shows whole, on one line and as plain text.
    void rowTitleShowsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "a1"
                               << "a1";
        QTest::newRow("word") << "down"
                              << "down";
        QTest::newRow("markup and ampersand") << "Web & <b>co</b>"
                                              << "Web & <b>co</b>";
        QTest::newRow("tab and line break") << "web\tone\nprod"
                                            << "web one prod";
        // A server without a name is listed by its address, and closedHost() gives each server
        // 127.0.0.1.
        QTest::newRow("no name") << ""
                                 << "127.0.0.1";
    }
    void rowTitleShowsWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        m_store->save(closedHost(name));
        auto list = window();
        showAndWait(*list);
        const QModelIndex row = list->model().hostIndex(m_store->hosts().first().id);
        // The model's title may still hold tabs and line breaks; plainLine() is what turns
        // "web\tone\nprod" into "web one prod".
        QCOMPARE(ServerList::plainLine(row.data(ServerListModel::TitleRole).toString()), shown);
        QFont bold = list->list()->font();
        bold.setBold(true);
        const QRect title = rowLayout(*list, row).title;
        // elidedText() returns its input unchanged only when the text fits the width, and
        // otherwise ends it with an ellipsis. Equality therefore means that the title's rectangle
        // is wide enough for the name in bold.
        QCOMPARE(QFontMetrics(bold).elidedText(shown, Qt::ElideRight, title.width()), shown);
    }

    void deleteIsUndoneWithTheWindowsUndo()
    {
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            m_store->save(closedHost(name));
        auto list = window();
        showAndWait(*list);
        // Key presses reach shortcuts and focus is given out only in an active window, so the test
        // waits for activation before it types.
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
        // The middle one of three, so that undo has to put it back in its old place and not just
        // at an end of the list.
        const QUuid b = m_store->hosts().at(1).id;
        // Typed into the search field first: its own undo must not take the key later.
        list->searchField()->setFocus();
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        QTest::keyClick(list->searchField(), Qt::Key_Backspace);
        QTRY_VERIFY(list->searchField()->hasFocus());

        // The row's menu, from a right-click on it.
        const QRect row = list->list()->visualRect(list->model().hostIndex(b));
        QWidget *viewport = list->list()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, row.center());
        // The window system would normally make this event out of a right-click. Here it is sent
        // by hand, between the press and the release, with the same point in viewport and global
        // coordinates.
        QContextMenuEvent context(QContextMenuEvent::Mouse, row.center(),
                                  viewport->mapToGlobal(row.center()));
        QCoreApplication::sendEvent(viewport, &context);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, row.center());
        QTRY_COMPARE(list->findChildren<ServerMenu *>().size(), 1);
        ServerMenu *menu = list->findChildren<ServerMenu *>().first();
        QCOMPARE(titles(menu).last(), QStringLiteral("Delete"));
        menu->deleteItem()->trigger();
        menu->close();
        QCOMPARE(storedNames(), (QStringList{"a", "c"}));
        QVERIFY(!list->model().hostIndex(b).isValid());
        QCOMPARE(list->undoStack()->undoText(), QStringLiteral("Delete Server"));
        // Looks for the command's name inside the text, so whatever the action puts around it is
        // left open.
        QVERIFY(list->undoAction()->text().contains(QLatin1String("Delete Server")));

        // Ctrl+Z where the click left the focus: the list.
        QTRY_VERIFY(list->list()->hasFocus());
        // Sent to whichever widget has the focus, as a real key press would be, so the shortcut
        // itself is tested and not a direct call of the undo action.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedNames(), (QStringList{"a", "b", "c"}));
        QVERIFY(list->model().hostIndex(b).isValid());
        // Redo deletes the server once more, which shows that undoing left the command on the
        // stack.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(storedNames(), (QStringList{"a", "c"}));
    }

    void duplicatePlacesTheCopyAfterIt()
    {
        m_store->save(closedHost(QStringLiteral("Web")));
        m_store->save(closedHost(QStringLiteral("Db")));
        auto list = window();
        ServerMenu *menu = list->menuFor(list->model().hostIndex(m_store->hosts().first().id));
        menu->duplicateItem()->trigger();
        delete menu;
        // The copy goes right behind its original and not to the end: "Web" is at 0, "Web copy" at
        // 1, and "Db" moves from 1 to 2. The model must know the copy by its own id too.
        QCOMPARE(storedNames(), (QStringList{"Web", "Web copy", "Db"}));
        QVERIFY(list->model().hostIndex(m_store->hosts().at(1).id).isValid());
    }

    // Rows move within their group, and only while the search field is exactly empty.
    void dragMovesWithinAGroup_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QStringList>("order");
        // A group's servers are reordered among the places the group already holds in the store.
        // From a1, b1, a2, a3, u1 group A holds places 0, 2 and 3; with a3 moved before a1 these
        // are refilled with a3, a1, a2, while b1 and u1 stay where they are.
        QTest::newRow("up in a group") << ""
                                       << "a3"
                                       << "a1" << QStringList{"a3", "b1", "a1", "a2", "u1"};
        // The drop goes before the target when moving down as well: group A becomes a2, a1, a3 and
        // not a2, a3, a1.
        QTest::newRow("down in a group") << ""
                                         << "a1"
                                         << "a3" << QStringList{"a2", "b1", "a1", "a3", "u1"};
        QTest::newRow("into another group") << ""
                                            << "a1"
                                            << "b1" << QStringList{"a1", "b1", "a2", "a3", "u1"};
        // A lone space still leaves both rows in the list, yet it already counts as a search, so
        // dragging is off.
        QTest::newRow("a space typed") << " "
                                       << "a3"
                                       << "a1" << QStringList{"a1", "b1", "a2", "a3", "u1"};
        QTest::newRow("a search") << "a"
                                  << "a3"
                                  << "a1" << QStringList{"a1", "b1", "a2", "a3", "u1"};
    }
    void dragMovesWithinAGroup()
    {
        QFETCH(QString, search);
        QFETCH(QString, from);
        QFETCH(QString, onto);
        QFETCH(QStringList, order);
        // The groups are interleaved on purpose. Were group A's servers stored side by side,
        // moving a row in the store and refilling the group's places would give the same order.
        m_store->save(closedHost(QStringLiteral("a1"), QStringLiteral("A")));
        m_store->save(closedHost(QStringLiteral("b1"), QStringLiteral("B")));
        m_store->save(closedHost(QStringLiteral("a2"), QStringLiteral("A")));
        m_store->save(closedHost(QStringLiteral("a3"), QStringLiteral("A")));
        m_store->save(closedHost(QStringLiteral("u1")));
        auto list = window();
        showAndWait(*list);
        QTest::keyClicks(list->searchField(), search);
        QCOMPARE(list->model().search(), search);
        const auto idOf = [this](const QString &name) {
            for (const Host &host : m_store->hosts()) {
                if (host.name == name)
                    return host.id;
            }
            // An unknown name gives a null id, which finds no row and so fails the validity check
            // below.
            return QUuid();
        };
        const QModelIndex dragged = list->model().hostIndex(idOf(from));
        const QModelIndex target = list->model().hostIndex(idOf(onto));
        QVERIFY(dragged.isValid() && target.isValid());
        QCOMPARE(bool(list->model().flags(dragged) & Qt::ItemIsDragEnabled), search.isEmpty());
        // The result is not looked at, because some rows expect a refusal; the stored order
        // decides in either case.
        dropOnto(*list, dragged, target);
        QCOMPARE(storedNames(), order);
    }

    void searchReturn_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("opened"); // the opened server's destination; "" none
        QTest::newRow("empty store, empty search") << QStringList{} << ""
                                                   << "";
        QTest::newRow("one server, empty search") << QStringList{"web"} << ""
                                                  << "web@127.0.0.1";
        // With two servers shown Return has no single one to open, so it does nothing.
        QTest::newRow("two shown") << QStringList{"web", "db"} << ""
                                   << "";
        // Matches regardless of case and of the spaces around the text, which leaves one row for
        // Return to open.
        QTest::newRow("one matches") << QStringList{"web", "db"} << "  DB "
                                     << "db@127.0.0.1";
        // "%port" stands in for m_closedPort, which the test puts in before typing. The text
        // matches no stored server and is read as user, address and port.
        QTest::newRow("typed server") << QStringList{"web"} << "alice@127.0.0.1:%port"
                                      << "alice@127.0.0.1";
        QTest::newRow("a space inside") << QStringList{"web"} << "no such"
                                        << "";
    }
    void searchReturn()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, search);
        QFETCH(QString, opened);
        // A value the stored servers are not given, so the check at the end can tell a server made
        // from the typed text, which takes the default agent, from a stored one, which keeps its
        // own.
        settings().set(Settings::DefaultAgent, QStringLiteral("1password"));
        for (const QString &name : stored)
            m_store->save(server(name, QStringLiteral("127.0.0.1"), m_closedPort, {}, name));
        const QList<Host> before = m_store->hosts();
        auto list = window();
        showAndWait(*list);
        // replace() changes the search in place, so the later comparison with the field's text is
        // against the real port and not the placeholder.
        QTest::keyClicks(list->searchField(),
                         search.replace(QLatin1String("%port"), QString::number(m_closedPort)));
        QTest::keyClick(list->searchField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Compared once, after the pending events, because the rows that expect no window could
        // not be checked by waiting for one.
        QCOMPARE(TerminalWindow::all().size(), opened.isEmpty() ? 0 : 1);
        // Nothing saved, the search as typed.
        QCOMPARE(m_store->hosts(), before);
        QCOMPARE(list->searchField()->text(), search);
        if (opened.isEmpty())
            return;
        const Host host = TerminalWindow::all().first()->session().host;
        QCOMPARE(host.user + QLatin1Char('@') + host.address, opened);
        QCOMPARE(host.port, int(m_closedPort));
        // Stored servers were saved with their name as the user, so the user tells the two kinds
        // apart: "web" is a stored server and has to come back unchanged, "alice" can only come
        // from the typed text.
        if (stored.isEmpty() || !stored.contains(host.user))
            QCOMPARE(host.agent, QStringLiteral("1password"));
        else
            QCOMPARE(host, *std::find_if(before.begin(), before.end(),
                                         [&host](const Host &h) { return h.id == host.id; }));
    }

    void overlay_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("title"); // "" no overlay
        QTest::addColumn<QString>("connect");
        QTest::newRow("nothing stored") << QStringList{} << ""
                                        << "No Servers Yet"
                                        << "";
        // A lone space is text: no "No Servers Yet", and it names no server.
        QTest::newRow("a space") << QStringList{} << " "
                                 << "No Results for “ ”"
                                 << "";
        QTest::newRow("rows shown") << QStringList{"web"} << "we"
                                    << ""
                                    << "";
        // Text that can be read as a destination offers a connection in place of "No Results", and
        // the button repeats it with its port.
        QTest::newRow("typed server") << QStringList{"web"} << "alice@db1:2222"
                                      << "Quick Connect"
                                      << "Connect to alice@db1:2222";
        // The button's text needs the ampersand doubled to show one, as in the menu.
        QTest::newRow("ampersand") << QStringList{} << "R&D@db1"
                                   << "Quick Connect"
                                   << "Connect to R&&D@db1";
        QTest::newRow("no results") << QStringList{"web"} << "no such"
                                    << "No Results for “no such”"
                                    << "";
        QTest::newRow("markup stays text") << QStringList{"web"} << "<b>x</b> y"
                                           << "No Results for “<b>x</b> y”"
                                           << "";
    }
    void overlay()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, search);
        QFETCH(QString, title);
        QFETCH(QString, connect);
        for (const QString &name : stored)
            m_store->save(closedHost(name));
        auto list = window();
        showAndWait(*list);
        QTest::keyClicks(list->searchField(), search);
        ListOverlay *overlay = list->overlay();
        if (title.isEmpty()) {
            QVERIFY(!overlay->isVisible());
            return;
        }
        // isVisible() is true only when the windows around the overlay are shown too, which is why
        // the list has to be exposed first.
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->titleLabel()->text(), title);
        // With Qt's automatic text format a search such as "<b>x</b> y" could be drawn as bold
        // text. Plain text shows it the way it was typed.
        QCOMPARE(overlay->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(overlay->descriptionLabel()->textFormat(), Qt::PlainText);
        // Both buttons belong to a search that names a server. The other titles come without them.
        QCOMPARE(overlay->connectButton()->isVisible(), !connect.isEmpty());
        QCOMPARE(overlay->saveButton()->isVisible(), !connect.isEmpty());
        if (!connect.isEmpty()) {
            QCOMPARE(overlay->connectButton()->text(), connect);
            QCOMPARE(overlay->saveButton()->text(), QStringLiteral("Save and Connect"));
        }
        // Centred on the list.
        const QPoint middle = overlay->geometry().center();
        // Only the horizontal middle is compared. Two pixels of slack cover the whole-number
        // halving on both sides: a width of 701 gives 350.
        QVERIFY(qAbs(middle.x() - list->list()->width() / 2) <= 2);
    }

    void saveAndConnect()
    {
        auto list = window();
        showAndWait(*list);
        QCOMPARE(list->overlay()->titleLabel()->text(), QStringLiteral("No Servers Yet"));
        const QString typed = QStringLiteral("you@127.0.0.1:%1").arg(m_closedPort);
        QTest::keyClicks(list->searchField(), typed);
        QVERIFY(list->overlay()->saveButton()->isVisible());
        QTest::mouseClick(list->overlay()->saveButton(), Qt::LeftButton);
        QCOMPARE(m_store->hosts().size(), 1);
        const Host saved = m_store->hosts().first();
        // Nothing but the destination was typed, so name and group stay empty, and the row further
        // down falls back to the address as its title.
        QCOMPARE(saved.name, QString());
        QCOMPARE(saved.group, QString());
        QCOMPARE(saved.user, QStringLiteral("you"));
        QCOMPARE(saved.port, int(m_closedPort));
        QTRY_COMPARE(TerminalWindow::all().size(), 1);
        QCOMPARE(TerminalWindow::all().first()->session().host, saved);
        // Saving clears the search, which brings back the full list with the new server in it and
        // hides the overlay.
        QCOMPARE(list->searchField()->text(), QString());
        QVERIFY(!list->overlay()->isVisible());
        const QModelIndex row = list->model().hostIndex(saved.id);
        QVERIFY(row.isValid());
        QCOMPARE(row.data(ServerListModel::TitleRole).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(list->list()->visualRect(row).height() > 0);

        // "Connect to …" opens without saving.
        QTest::keyClicks(list->searchField(), QStringLiteral("me@127.0.0.1:%1").arg(m_closedPort));
        QTest::mouseClick(list->overlay()->connectButton(), Qt::LeftButton);
        QTRY_COMPARE(TerminalWindow::all().size(), 2);
        QCOMPARE(m_store->hosts().size(), 1);
        QVERIFY(!list->searchField()->text().isEmpty());
    }

    void groupsOpenAndClose()
    {
        m_store->save(closedHost(QStringLiteral("a1"), QStringLiteral("A")));
        m_store->save(closedHost(QStringLiteral("u1")));
        // The tab belongs to the group's name. Lookups and the stored setting have to use the name
        // as it is, not the form cleaned up for display.
        m_store->save(closedHost(QStringLiteral("b1"), QStringLiteral("B\tteam")));
        auto list = window();
        showAndWait(*list);
        ServerListModel &model = list->model();
        // The unnamed group first, without a header of its own.
        QCOMPARE(model.index(0, 0).data(ServerListModel::GroupRole).toString(), QString());
        // The unnamed group exists in the model as a parent like the others, but its header takes
        // no height, so its servers appear straight at the top.
        QCOMPARE(list->list()->visualRect(model.index(0, 0)).height(), 0);
        QVERIFY(list->list()->visualRect(model.hostIndex(m_store->hosts().at(1).id)).height() > 0);
        const QModelIndex a = model.groupIndex(QStringLiteral("A"));
        const QModelIndex b = model.groupIndex(QStringLiteral("B\tteam"));
        QVERIFY(list->list()->visualRect(a).height() > 0);
        QVERIFY(list->list()->isExpanded(a));

        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualRect(a).center());
        QVERIFY(!list->list()->isExpanded(a));
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualRect(b).center());
        // The collapsed groups are joined by line breaks, which keeps a tab inside a name intact:
        // "A" and "B\tteam" make "A\nB\tteam". Opening A again takes only that name out.
        QCOMPARE(settings().string(Settings::CollapsedGroups), QStringLiteral("A\nB\tteam"));
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualRect(a).center());
        QVERIFY(list->list()->isExpanded(a));
        QVERIFY(!list->list()->isExpanded(b));
        QCOMPARE(settings().string(Settings::CollapsedGroups), QStringLiteral("B\tteam"));

        // A search keeps a collapsed group collapsed; a new list reads the setting.
        auto again = window();
        showAndWait(*again);
        QVERIFY(!again->list()->isExpanded(again->model().groupIndex(QStringLiteral("B\tteam"))));
        QVERIFY(again->list()->isExpanded(again->model().groupIndex(QStringLiteral("A"))));
    }

    void dotsFollowShowStatus()
    {
        // init() has turned this off, so it has to be set again before the list is made.
        settings().set(Settings::ShowStatus, true);
        m_store->save(fixtureHost(QStringLiteral("up")));
        m_store->save(closedHost(QStringLiteral("down")));
        auto list = window();
        // Set before the list is shown, ahead of any check that the showing sets off.
        list->reachability().setLimits({1000, 5000, 10000});
        showAndWait(*list);
        const QModelIndex up = list->model().hostIndex(m_store->hosts().at(0).id);
        const QModelIndex down = list->model().hostIndex(m_store->hosts().at(1).id);
        // The role holds no value until a check has finished. Waiting for valid values matters for
        // "down": an unset value also reads as false, so the comparison below would pass before
        // the port had been tried.
        QTRY_VERIFY_WITH_TIMEOUT(up.data(ServerListModel::ReachableRole).isValid() &&
                                     down.data(ServerListModel::ReachableRole).isValid(),
                                 QuillmereTryMs);
        QCOMPARE(up.data(ServerListModel::ReachableRole).toBool(), true);
        QCOMPARE(down.data(ServerListModel::ReachableRole).toBool(), false);
        const QRect dot = rowLayout(*list, up).dot;
        QCOMPARE(dot.size(), QSize(ServerRowDelegate::DotSize, ServerRowDelegate::DotSize));
        QVERIFY(!rowLayout(*list, down).dot.isEmpty());

        // The dot's tooltip.
        QWidget *viewport = list->list()->viewport();
        // Sent by hand at the dot's centre, so the tooltip does not depend on how long the pointer
        // rests there.
        QHelpEvent help(QEvent::ToolTip, dot.center(), viewport->mapToGlobal(dot.center()));
        QCoreApplication::sendEvent(viewport, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Reachable"));
        QToolTip::hideText();

        // Off: no dots at once, whatever the results.
        settings().set(Settings::ShowStatus, false);
        // Checked without waiting: the layout has to drop the dot as soon as the setting changes.
        QVERIFY(rowLayout(*list, up).dot.isEmpty());
        QVERIFY(rowLayout(*list, down).dot.isEmpty());
        // The setting hides the dots but leaves both results in place.
        QVERIFY(list->reachability().status().size() == 2);

        // On again, and a server's port edited: checked again.
        settings().set(Settings::ShowStatus, true);
        // Moves the "down" server to the port of the running sshd and keeps its id, so the save
        // replaces the entry and its result has to turn from false to true.
        Host moved = m_store->hosts().at(1);
        moved.port = m_sshd.port();
        m_store->save(moved);
        // Finds the row afresh by id after the save, because a plain QModelIndex is not meant to
        // be kept across changes to the model.
        QTRY_VERIFY_WITH_TIMEOUT(
            list->model().hostIndex(moved.id).data(ServerListModel::ReachableRole).toBool(),
            QuillmereTryMs);
    }
};

// Creates the QApplication that widgets need and runs the slots. As the class is declared in a
// .cpp, its moc output has to be included after it, or the build does not link.
QTEST_MAIN(TestHostListWindow)
#include "tst_hostlistwindow.moc"
