#include "QueuedEvents.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/SerialQueue.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/PaneController.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QDir>
#include <QMenu>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A pane runs the real ssh against the fixture's sshd.
class TestPaneController : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    QTemporaryDir m_dir;
    // Only read (the product's defaults), so one for all test functions: views that end()
    // lets go are deleted later, after the function that made them returns.
    TempSettings m_settings{TempSettings::ProductDefaults};

    std::unique_ptr<PaneController> pane(std::shared_ptr<TerminalRef> ref = {})
    {
        auto pane = std::make_unique<PaneController>(ref ? ref : std::make_shared<TerminalRef>(),
                                                     m_settings.defaults());
        pane->host.user = SshdFixture::testUser();
        pane->host.address = m_sshd.host();
        pane->host.port = m_sshd.port();
        pane->host.name = QStringLiteral("fixture/1");
        pane->theme = Theme::named(QStringLiteral("Dracula"));
        pane->prefs = TerminalPrefs::fromSettings(m_settings.defaults(), std::nullopt);
        pane->prefs.keepAlive = 0;
        return pane;
    }

    // Waits for the screen to show text; a login on a busy machine may take a while.
    static bool waitFor(QuillmereTerminalView *view, const QString &text, int ms = 30000)
    {
        if (QTest::qWaitFor(
                [view, &text] {
                    return QString::fromUtf8(view->emulator()->exportText()).contains(text);
                },
                ms))
            return true;
        qWarning().noquote() << view->emulator()->exportText();
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
    }

    void connectsRunsAndReportsTheEnd()
    {
        auto pane = this->pane();
        QSignalSpy closed(pane.get(), &PaneController::closed);
        QSignalSpy outputs(pane.get(), &PaneController::output);
        QuillmereTerminalView *view = pane->make();
        QCOMPARE(pane->ref()->holder(), view);
        QCOMPARE(view->session(), pane->ref()->session());
        view->resize(800, 400);
        view->show();
        QVERIFY(waitFor(view, QStringLiteral("$")));
        // Parsed on the session's own thread: the screen shows it first, the signal follows.
        QTRY_VERIFY(outputs.size() > 0);

        // Rebuilding the pane adopts the running view: no second ssh.
        QCOMPARE(pane->make(), view);

        view->send(QStringLiteral("echo \"term=$TERM sum=$((6*7))\"\r"));
        QVERIFY(waitFor(view, QStringLiteral("term=xterm-256color sum=42")));
        // It leaves line drawing on and a sequence unfinished: the closing note reads well.
        view->send(QStringLiteral("printf '\\033(0\\033[31'; exit 3\r"));
        QVERIFY(closed.wait(QuillmereTryMs));
        QCOMPARE(closed.size(), 1); // one pane, wired once however often it was made
        QCOMPARE(closed.first().first().value<std::optional<int>>(), std::optional<int>(3));
        QVERIFY(waitFor(view, QStringLiteral("[Connection closed]")));
        delete view;
    }

    // A pane rebuilt before its session started: the pane that relays now starts it, once,
    // with its own settings; the one cut off starts nothing.
    void aPaneRebuiltBeforeTheStartStartsIt()
    {
        const QString logs = m_dir.filePath(QStringLiteral("rebuilt"));
        auto first = this->pane();
        first->prefs.logDirectory = std::nullopt;
        QuillmereTerminalView *view = first->make();
        auto second = this->pane(first->ref());
        second->prefs.logDirectory = logs;
        QCOMPARE(second->make(), view);
        QVERIFY(waitFor(view, QStringLiteral("$")));
        QVERIFY(second->ref()->logFolder());
        QVERIFY(second->ref()->logFolder()->startsWith(logs));
        QCOMPARE(QDir(logs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        second->ref()->end();
    }

    // A rebuild of the interface makes a new pane for the same handle: the new one relays,
    // the old one is cut off (and may go whenever its owner lets it).
    void aNewPaneTakesOverTheRelays()
    {
        auto first = this->pane();
        QSignalSpy firstTitles(first.get(), &PaneController::titleChanged);
        QSignalSpy firstClosed(first.get(), &PaneController::closed);
        QuillmereTerminalView *view = first->make();
        QVERIFY(waitFor(view, QStringLiteral("$")));

        auto second = this->pane(first->ref());
        QSignalSpy titles(second.get(), &PaneController::titleChanged);
        QSignalSpy closed(second.get(), &PaneController::closed);
        QSignalSpy alerts(second.get(), &PaneController::alert);
        QCOMPARE(second->make(), view);
        view->send(QStringLiteral("printf '\\033]0;%s\\007\\a' moved; exit 4\r"));
        QVERIFY(closed.wait(QuillmereTryMs));
        QCOMPARE(closed.first().first().value<std::optional<int>>(), std::optional<int>(4));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), QStringLiteral("moved"));
        QTRY_COMPARE(alerts.size(), 1);
        QCOMPARE(firstTitles.size(), 0);
        QCOMPARE(firstClosed.size(), 0);
        // One closing line, from the pane that relays.
        QCOMPARE(QString::fromUtf8(view->emulator()->exportText())
                     .count(QStringLiteral("[Connection closed]")),
                 1);
        first.reset();
        second->ref()->end();
    }

    // A session whose view went (its window closed) is drawn by a new view at the next make;
    // the program runs on.
    void aRunningSessionGetsANewView()
    {
        auto pane = this->pane();
        QSignalSpy closed(pane.get(), &PaneController::closed);
        QuillmereTerminalView *view = pane->make();
        TerminalSession *session = pane->ref()->session();
        QVERIFY(waitFor(view, QStringLiteral("$")));
        delete view;
        QVERIFY(!pane->ref()->holder());
        QuillmereTerminalView *next = pane->make();
        QVERIFY(next);
        QCOMPARE(pane->ref()->session(), session);
        QCOMPARE(next->session(), session);
        QVERIFY(next->contextMenu());
        next->send(QStringLiteral("echo again-$((5+5))\r"));
        QVERIFY(waitFor(next, QStringLiteral("again-10")));
        QCOMPARE(closed.size(), 0);
        pane->ref()->end();
    }

    void endStopsQuietlyAndJoinsTheLog()
    {
        const QString logs = m_dir.filePath(QStringLiteral("logs"));
        auto pane = this->pane();
        pane->prefs.logDirectory = logs;
        QSignalSpy closed(pane.get(), &PaneController::closed);
        QuillmereTerminalView *view = pane->make();
        // ssh and its log start once the loop has drawn the view.
        QVERIFY(!pane->ref()->logFolder());
        QTRY_VERIFY(pane->ref()->logFolder());
        QVERIFY(QFileInfo(*pane->ref()->logFolder())
                    .fileName()
                    .startsWith(QStringLiteral("fixture-1 ")));
        QVERIFY(waitFor(view, QStringLiteral("$")));
        view->send(QStringLiteral("echo logged-$((1+1))\r"));
        QVERIFY(waitFor(view, QStringLiteral("logged-2")));
        QPointer<QuillmereTerminalView> watched(view);
        QPointer<TerminalSession> session(pane->ref()->session());
        const QString folder = *pane->ref()->logFolder();
        pane->ref()->end();
        QVERIFY(!pane->ref()->holder());
        QVERIFY(!pane->ref()->session());
        QVERIFY(!pane->ref()->logFolder());
        QTRY_VERIFY(!watched);
        QTRY_VERIFY(!session); // the session goes with its view
        QTRY_VERIFY(QFile::exists(folder + QStringLiteral(".log")));
        // Nothing reported after end(), also once the log is joined and what that queued ran.
        runQueuedEvents();
        QCOMPARE(closed.size(), 0);
        QFile log(folder + QStringLiteral(".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("logged-2"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The handle joins the log when the program ends, after every chunk the session wrote:
    // the joined log holds the whole output, in order.
    void theLogIsJoinedAfterEveryChunk()
    {
        const QString folder =
            *SessionLogs::newLogFolder(m_dir.filePath(QStringLiteral("logs")), QStringLiteral("j"));
        TerminalRef ref;
        TerminalSession *session = ref.openSession();
        QSignalSpy closed(session, &TerminalSession::closed);
        {
            // The joins' queue is held: chunks wait, and so must the join.
            auto release = std::make_shared<QSemaphore>();
            const auto releaseAtEnd = qScopeGuard([release] { release->release(); });
            SessionLogs::joins().submit([release] { release->acquire(); });
            ref.setLogFolder(folder);
            QVERIFY(session->start(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("seq 1 30000")},
                                   {QStringLiteral("PATH=/usr/bin:/bin")}));
            QVERIFY(closed.wait(QuillmereTryMs));
            QVERIFY(!ref.logFolder()); // handed to the join queue
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        }
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QByteArray expected;
        for (int i = 1; i <= 30000; ++i)
            expected += QByteArray::number(i) + "\r\n";
        QFile log(folder + QStringLiteral(".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), expected);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // joinAllLogs at quit stops every running session's log and joins it.
    void joinAllLogsJoinsRunningSessions()
    {
        const QString folder =
            *SessionLogs::newLogFolder(m_dir.filePath(QStringLiteral("logs")), QStringLiteral("q"));
        TerminalRef ref;
        TerminalSession *session = ref.openSession();
        ref.setLogFolder(folder);
        QVERIFY(session->start(QStringLiteral("/bin/sh"), {},
                               {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("PS1=$ ")}));
        session->send(QStringLiteral("echo running-$((3*3))\r"));
        QTRY_VERIFY(QString::fromUtf8(session->emulator()->exportText())
                        .contains(QStringLiteral("running-9")));
        TerminalRef::joinAllLogs();
        QVERIFY(!ref.logFolder());
        QVERIFY(!session->logFolder());
        QFile log(folder + QStringLiteral(".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("running-9"));
        QVERIFY(session->isRunning());
        ref.end();
    }

    void unwritableLogDirectorySaysSoAndRunsOn()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto pane = this->pane();
        pane->prefs.logDirectory = blocker.fileName() + QStringLiteral("/logs");
        QuillmereTerminalView *view = pane->make();
        QVERIFY(!pane->ref()->logFolder());
        QVERIFY(waitFor(view, QStringLiteral("[No session log: can't make a folder in")));
        QVERIFY(waitFor(view, QStringLiteral("$")));
        view->send(QStringLiteral("echo still-$((2+2))\r"));
        QVERIFY(waitFor(view, QStringLiteral("still-4")));
        pane->ref()->end();
    }

    void saysWhenSshCannotStart()
    {
        OpenSSH::setPrograms(QStringLiteral("/nonexistent/ssh"),
                             QStringLiteral("/nonexistent/sftp"));
        auto pane = this->pane();
        std::unique_ptr<QuillmereTerminalView> view(pane->make());
        const bool said = waitFor(view.get(), QStringLiteral("Can't start /nonexistent/ssh"));
        m_sshd.usePrograms();
        QVERIFY(said);
    }

    // The scrollback setting reaches every new view, also after a reconnect and when it is 0.
    void scrollbackFollowsTheSetting()
    {
        auto pane = this->pane();
        pane->prefs.scrollback = 500;
        QuillmereTerminalView *view = pane->make();
        QVERIFY(!view->isVisible()); // not shown as a window of its own
        QCOMPARE(view->emulator()->scrollbackLimit(), 500);
        pane->ref()->end();
        pane->prefs.scrollback = 0;
        std::unique_ptr<QuillmereTerminalView> next(pane->make());
        QCOMPARE(next->emulator()->scrollbackLimit(), 0);
        QCOMPARE(pane->make(), next.get()); // adopted, nothing changes
        pane->ref()->end();
    }

    // The menu lists the snippets that have a command; one chosen is typed at the prompt.
    void contextMenuListsSnippets()
    {
        auto pane = this->pane();
        pane->snippets = {Snippet{QUuid::createUuid(), QStringLiteral("Sum"),
                                  QStringLiteral("echo snippet-$((2+3))")},
                          Snippet{QUuid::createUuid(), QStringLiteral("Empty"), QString()}};
        QSignalSpy manage(pane.get(), &PaneController::manageSnippets);
        QuillmereTerminalView *view = pane->make();
        QMenu *menu = view->contextMenu();
        QVERIFY(menu);
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Copy", "Paste", "", "Snippets", "Sum", "Manage Snippets…"}));
        QVERIFY(waitFor(view, QStringLiteral("$")));
        menu->actions().at(4)->trigger();
        // Typed, not run: Return is the user's (the product's default).
        QVERIFY(waitFor(view, QStringLiteral("echo snippet-$((2+3))")));
        QVERIFY(!QString::fromUtf8(view->emulator()->exportText())
                     .contains(QLatin1String("snippet-5")));
        view->send(QStringLiteral("\r"));
        QVERIFY(waitFor(view, QStringLiteral("snippet-5")));
        menu->actions().at(5)->trigger();
        QCOMPARE(manage.size(), 1);

        pane->snippets.clear();
        pane->update();
        Q_EMIT menu->aboutToShow();
        QVERIFY(!menu->actions().at(4)->isEnabled());
        QCOMPARE(menu->actions().at(4)->text(), QStringLiteral("No Snippets Yet"));
        pane->ref()->end();
    }

    // A bell reaches the alert whatever the bell style (here: nothing).
    void notificationEscapesReachTheAlert()
    {
        auto pane = this->pane();
        pane->prefs.bellStyle = Settings::BellChoice::None;
        QSignalSpy spy(pane.get(), &PaneController::alert);
        QuillmereTerminalView *view = pane->make();
        QVERIFY(waitFor(view, QStringLiteral("$")));
        view->send(
            QStringLiteral("printf '\\033]777;notify;Build;done\\007\\033]9;4;1;50\\007\\a'\r"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, QuillmereTryMs);
        QStringList alerts;
        for (const QList<QVariant> &alert : spy)
            alerts << (alert.at(1).toBool() ? QStringLiteral("bell:") : QString()) +
                          alert.at(0).toString();
        QCOMPARE(alerts, (QStringList{"Build: done", "bell:Bell"}));
        pane->ref()->end();
    }
};

QTEST_MAIN(TestPaneController)
#include "tst_panecontroller.moc"
