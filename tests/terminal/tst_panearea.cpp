#include "AreaWindow.h"
#include "EventCount.h"
#include "LiveServerFixture.h"
#include "PaneNotation.h"
#include "ProcessRun.h"
#include "files/WindowFiles.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "model/Snippet.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/BroadcastBadge.h"
#include "terminal/ui/ClosedBar.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/ServerFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

// The pane area of a window on the offscreen platform, its panes running the real ssh against
// the fixture's sshd.
class TestPaneArea : public QObject, LiveServerFixture {
    Q_OBJECT

    Host fixtureHost() const { return m_sshd.server(QStringLiteral("fixture")); }

    std::unique_ptr<AreaWindow> window(const Host &host)
    {
        return std::make_unique<AreaWindow>(host, *m_store, m_settings->defaults());
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init() { freshSettings(); }

    void cleanup() { dropSettings(); }

    // The splitters follow the tree through every edit; a pane's view, and the ssh in it, is
    // the same one for as long as the pane stays, wherever it moves.
    void drawsTheTreeKeepingEachPane_data()
    {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<QString>("tree");
        QTest::newRow("one pane") << ""
                                  << "A";
        QTest::newRow("side by side") << "s"
                                      << "row(A,B)";
        QTest::newRow("one flat row") << "s s"
                                      << "row(A,B,C)";
        QTest::newRow("a column in the row") << "s t"
                                             << "row(A,col(B,C))";
        QTest::newRow("the inner split dissolves") << "s t xC"
                                                   << "row(A,B)";
        QTest::newRow("back to one pane") << "s xB"
                                          << "A";
        QTest::newRow("the first pane closes") << "s xA"
                                               << "B";
        QTest::newRow("from the middle of a row") << "s s xB"
                                                  << "row(A,C)";
        QTest::newRow("the inner split becomes the whole") << "s fA t xB"
                                                           << "col(A,C)";
        QTest::newRow("a pane moves up a level") << "t s fA s xB"
                                                 << "col(row(A,D),C)";
        QTest::newRow("deep and back") << "s t s t xE xD fA t"
                                       << "row(col(A,F),col(B,C))";
    }
    void drawsTheTreeKeepingEachPane()
    {
        QFETCH(QString, edits);
        QFETCH(QString, tree);
        auto window = this->window(fixtureHost());
        window->area.show();
        QHash<QUuid, QPointer<PaneView>> views;
        QHash<QUuid, qint64> pids;
        const auto check = [&] {
            QCOMPARE(window->drawn(), window->tree());
            for (const Pane &pane : window->panes.panes()) {
                PaneView *view = window->area.paneView(pane.id);
                QVERIFY(view);
                if (!views.contains(pane.id)) {
                    views.insert(pane.id, view);
                    // A new pane's ssh starts once the loop has drawn it.
                    QTRY_VERIFY(sshPid(pane) > 0);
                    pids.insert(pane.id, sshPid(pane));
                }
                QCOMPARE(view, views.value(pane.id).data());
                QCOMPARE(sshPid(pane), pids.value(pane.id));
                QVERIFY(view->terminalView());
                QCOMPARE(window->area.terminalView(pane.ref->session()), view->terminalView());
            }
        };
        check();
        for (const QString &edit : edits.split(u' ', Qt::SkipEmptyParts)) {
            window->edit(edit);
            check();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(window->tree(), tree);

        // A closed pane's view goes; the others run on, with their first ssh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto it = views.cbegin(); it != views.cend(); ++it) {
            const bool stays = window->panes.layout().pane(it.key()).has_value();
            QCOMPARE(!it.value().isNull(), stays);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        for (const Pane &pane : window->panes.panes())
            QCOMPARE(sshPid(pane), pids.value(pane.id));
    }

    // A split keeps its splitter while it keeps its identity; one that dissolves goes.
    void keepsEachSplitsSplitter()
    {
        auto window = this->window(fixtureHost());
        window->area.show();
        window->edit(QStringLiteral("s t"));
        auto *outer = qobject_cast<QSplitter *>(window->root());
        QVERIFY(outer);
        QPointer<QSplitter> inner = qobject_cast<QSplitter *>(outer->widget(1));
        QVERIFY(inner);
        window->edit(QStringLiteral("xC"));
        QCOMPARE(window->root(), outer);
        QCOMPARE(window->drawn(), QStringLiteral("row(A,B)"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(inner.isNull());

        // The outer split dissolves: the inner one, with its splitter, is the whole.
        window->edit(QStringLiteral("fA t xB"));
        QCOMPARE(window->tree(), QStringLiteral("col(A,D)"));
        QPointer<QSplitter> gone = outer;
        inner = qobject_cast<QSplitter *>(window->root());
        QVERIFY(inner && inner != outer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QVERIFY(!inner.isNull());
    }

    // A split made anew shares its room evenly; the dividers of others stay where they are.
    void newSplitDividesEvenly()
    {
        auto window = this->window(fixtureHost());
        window->area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->area));
        window->edit(QStringLiteral("s"));
        auto *row = qobject_cast<QSplitter *>(window->root());
        QVERIFY(row);
        QTRY_COMPARE(row->width(), 1100);
        QTRY_VERIFY(row->sizes().value(0) > 0);
        QVERIFY2(qAbs(row->sizes().value(0) - row->sizes().value(1)) <= 1,
                 qPrintable(QString::number(row->sizes().value(0))));

        // As if the user dragged the divider.
        row->setSizes({300, 800});
        const QList<int> dragged = row->sizes();
        window->edit(QStringLiteral("t"));
        auto *column = qobject_cast<QSplitter *>(row->widget(1));
        QVERIFY(column);
        QTRY_COMPARE(column->height(), 700);
        QTRY_VERIFY(column->sizes().value(0) > 0);
        QVERIFY(qAbs(column->sizes().value(0) - column->sizes().value(1)) <= 1);
        QCOMPARE(row->sizes(), dragged);
    }

    // A pane that becomes a split, or a split that dissolves into one pane, leaves the panes
    // beside it as they are: not resized on the way (each resize redraws the pane and tells
    // its program of a new size).
    void editsLeaveThePanesBesideAlone()
    {
        auto window = this->window(fixtureHost());
        window->area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->area));
        window->edit(QStringLiteral("s"));
        QTRY_VERIFY(window->view(QStringLiteral("A"))->width() > 0);
        QCoreApplication::processEvents();
        const EventCount left(window->view(QStringLiteral("A")), QEvent::Resize);
        const QRect before = window->view(QStringLiteral("A"))->geometry();

        window->edit(QStringLiteral("t"));
        QCOMPARE(window->drawn(), QStringLiteral("row(A,col(B,C))"));
        QTRY_VERIFY(window->view(QStringLiteral("C"))->height() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(left.count, 0);

        window->edit(QStringLiteral("xC"));
        QCOMPARE(window->drawn(), QStringLiteral("row(A,B)"));
        QTRY_COMPARE(window->view(QStringLiteral("B"))->height(), 700);
        QCoreApplication::processEvents();
        QCOMPARE(left.count, 0);
        QCOMPARE(window->view(QStringLiteral("A"))->geometry(), before);
    }

    // Bottom corners: a pane rounds the window's corner it sits in, unless the file panel
    // stands on that side.
    void cornersFollowTheEdges_data()
    {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // Per pane in tree order: leading and trailing radius.
        QTest::addColumn<QList<double>>("corners");
        QTest::newRow("one pane fills the window") << "" << true << true << QList<double>{10, 10};
        QTest::newRow("one pane, files on the left") << "" << false << true << QList<double>{0, 10};
        QTest::newRow("one pane, files on the right")
            << "" << true << false << QList<double>{10, 0};
        QTest::newRow("row and column")
            << "s t" << true << true << QList<double>{10, 0, 0, 0, 0, 10};
        QTest::newRow("row and column, files on the left")
            << "s t" << false << true << QList<double>{0, 0, 0, 0, 0, 10};
        QTest::newRow("column of rows")
            << "t s fA s" << true << true << QList<double>{0, 0, 0, 0, 10, 0, 0, 10};
    }
    void cornersFollowTheEdges()
    {
        QFETCH(QString, edits);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(QList<double>, corners);
        auto window = this->window(fixtureHost());
        window->edit(edits);
        const auto actual = [&] {
            QList<double> radii;
            for (const Pane &pane : window->panes.panes()) {
                ServerFrame *frame = window->area.paneView(pane.id)->serverFrame();
                radii << frame->leadingCorner() << frame->trailingCorner();
            }
            return radii;
        };
        // The window's corner is not known here: none until the window says.
        QCOMPARE(window->area.windowCorner(), 0.0);
        QCOMPARE(actual(), QList<double>(corners.size(), 0));
        window->area.setEdges({left, right, true});
        window->area.setWindowCorner(10);
        QCOMPARE(actual(), corners);
        // The same after an edit that moves nothing.
        window->edit(QStringLiteral("s"));
        window->panes.close(window->panes.focused());
        QCOMPARE(actual(), corners);
    }

    // Typing into all panes: a snippet goes to every pane that takes part, none to the one
    // left out, and the one left out types only into itself.
    void typingAlongLeavesOutMutedPanes()
    {
        Snippet snippet;
        snippet.name = QStringLiteral("sum");
        snippet.command = QStringLiteral("echo snip-$((20+22))");
        m_store->setSnippets({snippet});
        m_settings->defaults().set(Settings::SnippetEnter, true);
        auto window = this->window(fixtureHost());
        window->area.show();
        window->edit(QStringLiteral("s s"));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        PaneView *a = window->view(QStringLiteral("A"));
        PaneView *b = window->view(QStringLiteral("B"));
        PaneView *c = window->view(QStringLiteral("C"));
        QVERIFY(!a->badge()->isVisible());

        window->panes.setBroadcast(true);
        for (PaneView *pane : {a, b, c}) {
            QVERIFY(pane->badge()->isVisible());
            QVERIFY(!pane->badge()->muted());
        }
        QTest::mouseClick(b->badge(), Qt::LeftButton);
        QVERIFY(window->panes.isMuted(window->id(QStringLiteral("B"))));
        QVERIFY(b->badge()->muted());
        QVERIFY(!a->badge()->muted());

        const auto choose = [](PaneView *pane) {
            QMenu *menu = pane->terminalView()->contextMenu();
            Q_EMIT menu->aboutToShow();
            for (QAction *action : menu->actions()) {
                if (action->text() == QLatin1String("sum"))
                    return action->trigger();
            }
            QFAIL("no snippet in the menu");
        };
        const auto count = [](PaneView *pane) {
            return screen(pane).count(QLatin1String("snip-42"));
        };
        choose(a);
        QTRY_VERIFY_WITH_TIMEOUT(count(a) == 1 && count(c) == 1, QuillmereTryMs);
        choose(b);
        QTRY_VERIFY_WITH_TIMEOUT(count(b) == 1, QuillmereTryMs);
        QCOMPARE(count(a), 1);
        QCOMPARE(count(c), 1);

        // Down to one pane: typing into all panes ends, and the badge with it.
        window->edit(QStringLiteral("xB xC"));
        QVERIFY(!window->panes.broadcast());
        QVERIFY(!a->badge()->isVisible());
        window->panes.setBroadcast(true);
        QVERIFY(!a->badge()->isVisible());
    }

    // The window's control socket: the first pane's ssh is its master, further panes of the
    // server share it, it is the window's to end, and closing the window ends it.
    void panesShareTheWindowsSocket()
    {
        const Host host = fixtureHost();
        auto window = this->window(host);
        window->area.show();
        const std::optional<QString> socket = host.controlPath(window->files.id());
        QVERIFY(socket);
        QTRY_VERIFY_WITH_TIMEOUT(isSocket(*socket), QuillmereTryMs);
        QCOMPARE(window->files.mine(), QSet<QString>{*socket});
        QCOMPARE(WindowFiles::logins().value(*socket), host.destination());

        window->edit(QStringLiteral("s"));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        QCOMPARE(window->files.mine(), QSet<QString>{*socket});
        const ProcessRun check = ProcessRun::run(
            m_sshd.sshWrapper(), {QStringLiteral("-S"), *socket, QStringLiteral("-O"),
                                  QStringLiteral("check"), m_sshd.destination()});
        QCOMPARE(check.exitCode, 0);

        window->close();
        QVERIFY(!WindowFiles::logins().contains(*socket));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(*socket), QuillmereTryMs);
    }

    // An edit of the server in the store reaches its panes: the colour at once, the socket
    // of the edited server for the next session; the running session goes on.
    void serverEditsReachThePanes()
    {
        Host host = fixtureHost();
        m_store->setHosts({host});
        auto window = this->window(host);
        window->area.show();
        PaneView *view = window->view(QStringLiteral("A"));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        const qint64 pid = sshPid(window->panes.current());
        QVERIFY(!view->serverFrame()->isVisible());

        host.color = QStringLiteral("green");
        m_store->setHosts({host});
        QVERIFY(view->serverFrame()->isVisible());
        QCOMPARE(view->serverFrame()->color(), *host.accentColor(false));
        QCOMPARE(window->files.mine().size(), 1);

        host.address = QStringLiteral("localhost");
        m_store->setHosts({host});
        const std::optional<QString> edited = host.controlPath(window->files.id());
        QVERIFY(edited);
        QVERIFY(window->files.mine().contains(*edited));
        QCOMPARE(window->files.mine().size(), 2);
        QCOMPARE(WindowFiles::logins().value(*edited), host.destination());
        QCOMPARE(sshPid(window->panes.current()), pid);
        QCOMPARE(window->area.paneView(window->id(QStringLiteral("A"))), view);
    }

    // What a pane reports goes to the window: its title, its password bar's choice (offering
    // the references as the store has them now) and its Close Pane.
    void panesReportToTheWindow()
    {
        Host host = fixtureHost();
        Host::Password password;
        password.name = QStringLiteral("first");
        password.ref = QStringLiteral("op://vault/item/password");
        host.passwords = {password};
        m_store->setHosts({host});
        auto window = this->window(host);
        window->area.show();
        window->edit(QStringLiteral("s"));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        const QUuid b = window->id(QStringLiteral("B"));
        PaneView *view = window->view(QStringLiteral("B"));
        QuillmereTerminalView *terminal = view->terminalView();

        terminal->send(QStringLiteral("printf '\\033]0;%s\\007' 'busy & <b>bold</b>'\r"));
        QTRY_COMPARE_WITH_TIMEOUT(window->panes.titles().value(b),
                                  QStringLiteral("busy & <b>bold</b>"), QuillmereTryMs);

        // Renamed in the store while the pane runs: the bar offers the new name.
        password.name = QStringLiteral("renamed");
        host.passwords = {password};
        m_store->setHosts({host});
        QSignalSpy chosen(&window->area, &PaneArea::passwordChosen);
        terminal->send(QStringLiteral("printf 'Password: '; read x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(view->passwordBar() && view->passwordBar()->isVisible(),
                                 QuillmereTryMs);
        QPushButton *offered = nullptr;
        for (QPushButton *button : view->passwordBar()->findChildren<QPushButton *>()) {
            if (button->text().contains(QLatin1String("renamed")))
                offered = button;
        }
        QVERIFY(offered);
        QTest::mouseClick(offered, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toUuid(), b);
        QCOMPARE(chosen.first().at(1).toString(), password.ref);

        // The session ends; its bar's Close Pane closes this pane, from inside its own click.
        terminal->send(QStringLiteral("x\rexit\r"));
        QTRY_VERIFY_WITH_TIMEOUT(view->closedBar()->isVisible(), QuillmereTryMs);
        QPushButton *close = view->closedBar()->closePaneButton();
        QVERIFY(close->isVisible());
        QPointer<PaneView> gone = view;
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(window->tree(), QStringLiteral("A"));
        QCOMPARE(window->area.paneView(b), nullptr);
        QVERIFY(!window->panes.titles().contains(b));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QCOMPARE(window->drawn(), QStringLiteral("A"));
    }

    // Focus tracking: the pane a widget belongs to.
    void paneAtFindsTheWidgetsPane()
    {
        auto window = this->window(fixtureHost());
        window->edit(QStringLiteral("s t"));
        for (const QString &name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            PaneView *view = window->view(name);
            QCOMPARE(window->area.paneAt(view->terminalView()), window->id(name));
            QCOMPARE(window->area.paneAt(view), window->id(name));
        }
        QCOMPARE(window->area.paneAt(&window->area), QUuid());
        QCOMPARE(window->area.paneAt(window->root()), QUuid());
        QWidget elsewhere;
        QCOMPARE(window->area.paneAt(&elsewhere), QUuid());
        QCOMPARE(window->area.paneAt(nullptr), QUuid());
    }

    // Moving a pane to another splitter leaves the keyboard focus in its terminal.
    void focusStaysThroughAnEdit()
    {
        auto window = this->window(fixtureHost());
        window->area.show();
        window->area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window->area));
        window->edit(QStringLiteral("s t"));
        QuillmereTerminalView *b = window->view(QStringLiteral("B"))->terminalView();
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        window->edit(QStringLiteral("xC"));
        QCOMPARE(window->drawn(), QStringLiteral("row(A,B)"));
        QVERIFY(b->hasFocus());
    }
};

QTEST_MAIN(TestPaneArea)
#include "tst_panearea.moc"
