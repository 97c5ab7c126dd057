/*
 * Drives a real QuickOpenWindow with key presses and clicks, then reads back its rows, selection
 * and overlay. What the user chooses leaves the window as a Session in the openRequested signal,
 * which most tests catch with a spy; the last test instead starts from a HostListWindow and
 * follows the choice through to a terminal window. The private bus is started once for all tests,
 * while settings, store and open windows are made anew for each by init() and taken down in a
 * fixed order by cleanup().
 */
#include "PrivateBus.h"
#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuickOpenRow.h"
#include "app/ui/QuickOpenWindow.h"
#include "kit/AppSettings.h"
#include "kit/ui/SchemePalette.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "window/ui/TerminalWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The Quick Open window on the offscreen platform: its rows, keys and overlay, the sessions it
// asks for, and, from the server list's shortcut, the terminal window it opens.
class TestQuickOpenWindow : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    // A loopback port with no listener, found once by initTestCase(), for a server whose
    // connection is to fail without reaching any other machine.
    quint16 m_closedPort = 0;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;
    // Outlives the terminal windows a test opens: they report their closing to it in cleanup().
    std::unique_ptr<OpenWindows> m_openWindows;

    // Usable only between init() and cleanup(), while m_settings is set.
    Defaults &settings() { return m_settings->defaults(); }

    static Host server(const QString &name, const QString &address, const QString &user = {})
    {
        Host host;
        host.name = name;
        host.address = address;
        host.user = user;
        return host;
    }

    // The session of the first signal caught. The list must not be empty, so tests compare the
    // spy's size before calling this.
    static Session requested(const QSignalSpy &spy) { return spy.first().first().value<Session>(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
        // Listening without a port number lets the system pick a free one. The server is a local,
        // so the port is closed again when this function returns.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
    }

    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        settings().set(Settings::KeepAlive, 0);
        settings().set(Settings::ShowStatus, false);
        // The first-run intro, a window of its own that would take the focus, has its own test.
        settings().set(Settings::IntroSeen, true);
        m_store = std::make_unique<HostStore>(settings());
        m_openWindows = std::make_unique<OpenWindows>(settings());
    }

    void cleanup()
    {
        // Terminal windows go first, while the object they report to still exists. The settings go
        // last, since the store and the open windows were both built over them.
        closeTerminalWindows();
        m_openWindows.reset();
        m_store.reset();
        m_settings.reset();
    }

    void showsAtMostEightRowsAndDownStopsAtTheEighth()
    {
        QList<Host> hosts;
        // Names are padded to two digits, node01 to node20, and all contain "node", so the search
        // below matches far more servers than there are rows.
        for (int i = 1; i <= 20; ++i)
            hosts.append(server(QStringLiteral("node%1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("10.0.0.%1").arg(i)));
        m_store->setHosts(hosts);
        QuickOpenWindow window(*m_store, settings());
        QSignalSpy opened(&window, &QuickOpenWindow::openRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(520, 320));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quick Open"));

        QTest::keyClicks(window.searchField(), QStringLiteral("node"));
        QCOMPARE(window.matches().size(), 8);
        QCOMPARE(window.rows().size(), 8);
        QVERIFY(window.rows().first()->isHighlighted());
        // Ten presses from row 0 reach row 7 after seven; the other three must change nothing.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(window.searchField(), Qt::Key_Down);
        QCOMPARE(window.selection(), 7);
        QVERIFY(window.rows().at(7)->isHighlighted());
        QVERIFY(!window.rows().first()->isHighlighted());
        QTest::keyClick(window.searchField(), Qt::Key_Up);
        // A single Up gives 6 at once, so the presses beyond the last row were not counted up
        // anywhere.
        QCOMPARE(window.selection(), 6);

        // Return opens the highlighted row, not the typed text.
        QTest::keyClick(window.searchField(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        // Index 6 is node07: the servers share one group and are listed in store order.
        QCOMPARE(requested(opened).host, hosts.at(6));
        // A server row asks for no particular view, unlike a favourite, which asks for "files".
        QCOMPARE(requested(opened).view, std::nullopt);
        QVERIFY(!window.isVisible());
    }

    void typingMovesTheHighlightBackToTheFirstRow()
    {
        // Both addresses contain "exam" and "examp", so the extra letter typed below leaves the
        // same two rows. The highlight then moves back because of the typing, not because its row
        // went away.
        m_store->setHosts({server(QStringLiteral("alpha"), QStringLiteral("a.example")),
                           server(QStringLiteral("beta"), QStringLiteral("b.example"))});
        QuickOpenWindow window(*m_store, settings());
        window.show();
        QTest::keyClicks(window.searchField(), QStringLiteral("exam"));
        QTest::keyClick(window.searchField(), Qt::Key_Down);
        QCOMPARE(window.selection(), 1);
        QTest::keyClicks(window.searchField(), QStringLiteral("p"));
        QCOMPARE(window.selection(), 0);
        QVERIFY(window.rows().first()->isHighlighted());
    }

    void typedServerConnectsWithTheDefaultAgent()
    {
        settings().set(Settings::DefaultAgent, QStringLiteral("1password"));
        // A stored server that doesn't match the finished text, so no row stands in the way of the
        // typed address.
        m_store->setHosts({server(QStringLiteral("web"), QStringLiteral("web.example"))});
        QuickOpenWindow window(*m_store, settings());
        QSignalSpy opened(&window, &QuickOpenWindow::openRequested);
        window.show();
        QTest::keyClicks(window.searchField(), QStringLiteral("admin@db1:2222"));
        QVERIFY(window.rows().isEmpty());
        QVERIFY(window.overlay()->isVisible());
        // The overlay names user and address but leaves the port out; the port is checked on the
        // requested host below.
        QCOMPARE(window.overlay()->text(), QStringLiteral("Return connects to admin@db1"));

        QTest::keyClick(window.searchField(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        const Host host = requested(opened).host;
        QCOMPARE(host.user, QStringLiteral("admin"));
        QCOMPARE(host.address, QStringLiteral("db1"));
        QCOMPARE(host.port, 2222);
        QCOMPARE(host.agent, QStringLiteral("1password"));
        QCOMPARE(requested(opened).view, std::nullopt);
        QVERIFY(!window.isVisible());
        // Not stored.
        QCOMPARE(m_store->hosts().size(), 1);
    }

    void textThatConnectsNowhereDoesNothing_data()
    {
        QTest::addColumn<QString>("text");
        // The store is empty in this test. With servers in it, an empty field would list them and
        // there would be a row for Return to open.
        QTest::newRow("empty field, no servers") << QString();
        QTest::newRow("a blank inside") << QStringLiteral("db 1");
        QTest::newRow("port out of range") << QStringLiteral("admin@db1:70000");
    }

    void textThatConnectsNowhereDoesNothing()
    {
        QFETCH(QString, text);
        QuickOpenWindow window(*m_store, settings());
        QSignalSpy opened(&window, &QuickOpenWindow::openRequested);
        window.show();
        QTest::keyClicks(window.searchField(), text);
        QVERIFY(window.rows().isEmpty());
        // The overlay is a promise that Return connects, so it must stay away when the text can't
        // be read as a server.
        QVERIFY(!window.overlay()->isVisible());
        QTest::keyClick(window.searchField(), Qt::Key_Return);
        QCOMPARE(opened.size(), 0);
        QVERIFY(window.isVisible());
    }

    void favoriteOpensItsFolderInFiles()
    {
        Host web =
            server(QStringLiteral("web"), QStringLiteral("web.example"), QStringLiteral("me"));
        // Set before setHosts(), so that the stored server carries the colour too and equals `web`
        // when the session is compared below.
        web.color = Host::colors().first().key;
        Host plain = server({}, QStringLiteral("plain.example"));
        m_store->setHosts({web, plain});
        // The remote folder comes first, then the name, the local folder and the id of the server.
        // The local folder is given in full here and comes back in the session as "~/Sites".
        m_store->addFavorite(QStringLiteral("/srv/www"), QStringLiteral("Site"),
                             QDir::homePath() + QStringLiteral("/Sites"), web.id);
        QuickOpenWindow window(*m_store, settings());
        QSignalSpy opened(&window, &QuickOpenWindow::openRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The user name matches the server: it lists first, then its favourite.
        QTest::keyClicks(window.searchField(), QStringLiteral("me"));
        QCOMPARE(window.rows().size(), 2);
        QuickOpenRow *serverRow = window.rows().at(0);
        QCOMPARE(serverRow->title(), QStringLiteral("web"));
        QCOMPARE(serverRow->detail(), QStringLiteral("web.example"));
        // The accent depends on whether the palette is light or dark, so the expected colour is
        // worked out from the window's own palette. It can be dereferenced because `web` was given
        // a colour above.
        QCOMPARE(serverRow->tint(), *web.accentColor(SchemePalette::isDark(window.palette())));
        QuickOpenRow *favoriteRow = window.rows().at(1);
        QCOMPARE(favoriteRow->title(), QStringLiteral("Site"));
        // A favourite's second line names its server, not its folder.
        QCOMPARE(favoriteRow->detail(), QStringLiteral("web"));

        // A server without a colour is marked in the secondary colour, and named by address.
        window.searchField()->setText(QStringLiteral("plain"));
        QCOMPARE(window.rows().size(), 1);
        QCOMPARE(window.rows().first()->title(), QStringLiteral("plain.example"));
        QCOMPARE(window.rows().first()->tint(), window.palette().color(QPalette::PlaceholderText));

        // setText() replaces the field's text, where keyClicks() would add to it. "srv" is only in
        // the favourite's path, so its row stands alone.
        window.searchField()->setText(QStringLiteral("srv"));
        QCOMPARE(window.rows().size(), 1);
        // One click opens the row, with no Return needed.
        QTest::mouseClick(window.rows().first(), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        const Session session = requested(opened);
        QCOMPARE(session.host, web);
        QCOMPARE(session.view, QStringLiteral("files"));
        QCOMPARE(session.path, QStringLiteral("/srv/www"));
        QCOMPARE(session.localPath, QStringLiteral("~/Sites"));
        QVERIFY(!window.isVisible());
    }

    void escapeClosesAndReopeningStartsEmpty()
    {
        m_store->setHosts({server(QStringLiteral("alpha"), QStringLiteral("a.example")),
                           server(QStringLiteral("beta"), QStringLiteral("b.example"))});
        QuickOpenWindow window(*m_store, settings());
        window.show();
        QTest::keyClicks(window.searchField(), QStringLiteral("beta"));
        QCOMPARE(window.rows().size(), 1);
        QTest::keyClick(window.searchField(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());

        // The same window object is shown again, so the old search must be cleared on the way;
        // both servers are then listed and the first is highlighted.
        window.show();
        QVERIFY(window.searchField()->text().isEmpty());
        QCOMPARE(window.rows().size(), 2);
        QCOMPARE(window.selection(), 0);
        QVERIFY(window.rows().first()->isHighlighted());
        // Focus arrives with later window events, so it is waited for rather than checked at once.
        QTRY_VERIFY(window.searchField()->hasFocus());
    }

    void serverListShortcutOpensQuickOpenAndItsTerminal()
    {
        const Host closed = server(QStringLiteral("closed"), QStringLiteral("127.0.0.1"));
        Host host = closed;
        // The terminal will try this address for real; the closed port on the local machine makes
        // that fail without any server to set up.
        host.port = m_closedPort;
        m_store->setHosts({host});
        HostListWindow list(*m_store, settings(), *m_openWindows);
        list.show();
        // A window's shortcut works only while that window is active, so the keys must wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&list));

        QTest::keySequence(&list, Shortcuts::QuickOpen);
        QuickOpenWindow *quick = nullptr;
        // Finds the window whether it is a child of the list or a top-level window of its own. The
        // whole expression is tried again until it holds, and the search through the top-level
        // windows runs only when no child was found.
        QTRY_VERIFY((quick = list.findChild<QuickOpenWindow *>()) || [&quick] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The cast sets `quick` to null for other kinds of widget, so the loop must return
                // at the match, before the next widget overwrites it.
                if ((quick = qobject_cast<QuickOpenWindow *>(w)) && w->isVisible())
                    return true;
            }
            return false;
        }());
        // The child search above doesn't look at visibility, so it is checked here for both ways.
        QVERIFY(quick->isVisible());
        QTRY_VERIFY(quick->searchField()->hasFocus());
        QTest::keyClicks(quick->searchField(), QStringLiteral("closed"));
        QTest::keyClick(quick->searchField(), Qt::Key_Return);
        QVERIFY(!quick->isVisible());
        // The terminal window may come after Return has been handled, hence the wait. It is still
        // open when the test ends, and cleanup() closes it.
        QTRY_COMPARE(TerminalWindow::all().size(), 1);
    }
};

// Widgets need a full QApplication, which this main creates before the tests run.
QTEST_MAIN(TestQuickOpenWindow)
#include "tst_quickopenwindow.moc"
