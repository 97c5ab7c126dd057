/*
 * Runs a terminal pane end to end against a local sshd and checks what a user would notice: text
 * on the screen, callbacks, log files and menu entries. pane() builds a configured pane, the test
 * sets its callbacks and preferences, make() turns it into a running view, and waitFor() polls
 * that view until the remote shell has answered. initTestCase() has to succeed first, because it
 * starts the server and selects the settings file and ssh programs. These are shared by the tests,
 * so one that changes them must put them back.
 */
#include "SshdFixture.h"
#include "app/Prefs.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TerminalPane.h"
#include "terminal/ui/TerminalRef.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// A pane runs the real ssh against the fixture's sshd.
class TestTerminalPane : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    QTemporaryDir m_dir;

    // Callbacks and preferences belong on the returned pane before make(), which starts the
    // program. The new ref keeps one test's view and log folder apart from another's.
    TerminalPane pane()
    {
        TerminalPane pane;
        pane.host.user = SshdFixture::testUser();
        pane.host.address = m_sshd.host();
        pane.host.port = m_sshd.port();
        // The slash matters: endStopsQuietlyAndJoinsTheLog() expects it as a dash in the log
        // folder's name, which starts with "fixture-1 ".
        pane.host.name = QStringLiteral("fixture/1");
        pane.theme = Theme::named(QStringLiteral("Dracula"));
        pane.prefs = TerminalPrefs::fromSettings(Defaults::shared(), std::nullopt);
        pane.prefs.keepAlive = 0;
        pane.ref = std::make_shared<TerminalRef>();
        return pane;
    }

    // Looks for text anywhere in the exported buffer, including the echo of what was typed. A test
    // should therefore wait for something only the output can hold: it types logged-$((1+1)) and
    // waits for logged-2. On a timeout the whole buffer goes to the test log.
    static bool waitFor(QuillmereTerminalView *view, const QString &text, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (QString::fromUtf8(view->exportBuffer()).contains(text))
                return true;
            QTest::qWait(20);
        }
        qWarning().noquote() << view->exportBuffer();
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Defaults::useFile(m_dir.filePath(QStringLiteral("settings.ini")));
        Prefs::registerDefaults(Defaults::shared());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
    }

    void connectsRunsAndReportsTheEnd()
    {
        TerminalPane pane = this->pane();
        // The outer optional tells whether onClose ran at all, the inner one holds the exit code,
        // if there is one. A plain optional could not tell "not closed yet" from "closed without a
        // code".
        std::optional<std::optional<int>> closed;
        int outputs = 0;
        pane.onClose = [&closed](std::optional<int> code) { closed = code; };
        pane.onOutput = [&outputs] { ++outputs; };
        QuillmereTerminalView *view = pane.make();
        view->resize(800, 400);
        view->show();
        QVERIFY(waitFor(view, QStringLiteral("$")));
        QVERIFY(outputs > 0);

        // Rebuilding the pane adopts the running view: no second ssh.
        QCOMPARE(pane.make(), view);

        view->send(QStringLiteral("echo \"term=$TERM sum=$((6*7))\"\r"));
        QVERIFY(waitFor(view, QStringLiteral("term=xterm-256color sum=42")));
        // It leaves line drawing on and a sequence unfinished: the closing note reads well.
        view->send(QStringLiteral("printf '\\033(0\\033[31'; exit 3\r"));
        QTRY_VERIFY_WITH_TIMEOUT(closed.has_value(), 10000);
        QCOMPARE(*closed, std::optional<int>(3));
        QVERIFY(waitFor(view, QStringLiteral("[Connection closed]")));
        // end() is not called in this test, so the view is deleted by hand.
        delete view;
    }

    void endStopsQuietlyAndJoinsTheLog()
    {
        const QString logs = m_dir.filePath(QStringLiteral("logs"));
        TerminalPane pane = this->pane();
        pane.prefs.logDirectory = logs;
        bool closed = false;
        pane.onClose = [&closed](std::optional<int>) { closed = true; };
        QuillmereTerminalView *view = pane.make();
        QVERIFY(pane.ref->logFolder);
        QVERIFY(
            QFileInfo(*pane.ref->logFolder).fileName().startsWith(QStringLiteral("fixture-1 ")));
        QVERIFY(waitFor(view, QStringLiteral("$")));
        view->send(QStringLiteral("echo logged-$((1+1))\r"));
        QVERIFY(waitFor(view, QStringLiteral("logged-2")));
        QPointer<QuillmereTerminalView> watched(view);
        // Copied before end(), which clears ref->logFolder; the checks on the joined file still
        // need the path.
        const QString folder = *pane.ref->logFolder;
        pane.ref->end();
        QVERIFY(!pane.ref->view);
        QVERIFY(!pane.ref->logFolder);
        // The ref lets go of the view at once, but the view itself may be destroyed later from the
        // event loop, hence the retry. The QPointer turns null when that happens.
        QTRY_VERIFY(!watched);
        // Gives a late close report time to arrive; without the wait the next check could pass too
        // early.
        QTest::qWait(200);
        QVERIFY(!closed); // nothing reported after end()
        QTRY_VERIFY(QFile::exists(folder + QStringLiteral(".log")));
        QFile log(folder + QStringLiteral(".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("logged-2"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void unwritableLogDirectorySaysSoAndRunsOn()
    {
        // A plain file where a parent folder is needed makes creating the log folder fail whatever
        // the user's rights, even for root.
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TerminalPane pane = this->pane();
        pane.prefs.logDirectory = blocker.fileName() + QStringLiteral("/logs");
        QuillmereTerminalView *view = pane.make();
        QVERIFY(!pane.ref->logFolder);
        QVERIFY(waitFor(view, QStringLiteral("[No session log: can't make a folder in")));
        QVERIFY(waitFor(view, QStringLiteral("$")));
        view->send(QStringLiteral("echo still-$((2+2))\r"));
        QVERIFY(waitFor(view, QStringLiteral("still-4")));
        pane.ref->end();
    }

    void saysWhenSshCannotStart()
    {
        OpenSSH::setPrograms(QStringLiteral("/nonexistent/ssh"),
                             QStringLiteral("/nonexistent/sftp"));
        TerminalPane pane = this->pane();
        std::unique_ptr<QuillmereTerminalView> view(pane.make());
        // Restored before the check, since a failing QVERIFY returns at once and would leave the
        // later tests with the missing programs.
        m_sshd.usePrograms();
        QVERIFY(waitFor(view.get(), QStringLiteral("Can't start /nonexistent/ssh"), 2000));
    }

    // The scrollback setting reaches every new view, also after a reconnect and when it is 0.
    void scrollbackFollowsTheSetting()
    {
        TerminalPane pane = this->pane();
        pane.prefs.scrollback = 500;
        QuillmereTerminalView *view = pane.make();
        QVERIFY(!view->isVisible()); // not shown as a window of its own
        QCOMPARE(view->emulator().scrollbackLimit(), 500);
        // After end() the ref holds no view, so the next make() builds a new one and reads the
        // changed scrollback.
        pane.ref->end();
        pane.prefs.scrollback = 0;
        std::unique_ptr<QuillmereTerminalView> next(pane.make());
        QCOMPARE(next->emulator().scrollbackLimit(), 0);
        QCOMPARE(pane.make(), next.get()); // adopted, nothing changes
        pane.ref->end();
    }

    void contextMenuListsSnippets()
    {
        TerminalPane pane = this->pane();
        pane.snippets = {Snippet{QUuid::createUuid(), QStringLiteral("List"), QStringLiteral("ls")},
                         Snippet{QUuid::createUuid(), QStringLiteral("Empty"), QString()}};
        QString typed;
        pane.onSnippet = [&typed](const QString &command) { typed = command; };
        QuillmereTerminalView *view = pane.make();
        auto *menu = view->findChild<QMenu *>();
        QVERIFY(menu);
        // Emitted by hand, this fills the menu without opening a popup that would block the test.
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Copy", "Paste", "", "Snippets", "List", "Manage Snippets…"}));
        // Index 4 is "List": Copy is 0, Paste 1, the separator with its empty text 2, the Snippets
        // heading 3. The snippet without a command gets no entry.
        menu->actions().at(4)->trigger();
        QCOMPARE(typed, QStringLiteral("ls"));

        pane.snippets.clear();
        // Passes the changed snippets to the view that already exists; make() is not needed again.
        pane.update();
        Q_EMIT menu->aboutToShow();
        QVERIFY(!menu->actions().at(4)->isEnabled());
        QCOMPARE(menu->actions().at(4)->text(), QStringLiteral("No Snippets Yet"));
        pane.ref->end();
    }

    void notificationEscapesReachTheAlert()
    {
        TerminalPane pane = this->pane();
        QStringList alerts;
        pane.onAlert = [&alerts](const QString &text, bool bell) {
            alerts << (bell ? QStringLiteral("bell:") : QString()) + text;
        };
        QuillmereTerminalView *view = pane.make();
        QVERIFY(waitFor(view, QStringLiteral("$")));
        // Three sequences in one printf: a notification, a progress report and a bell. Comparing
        // the whole list shows that the progress report adds no alert between the other two.
        view->send(
            QStringLiteral("printf '\\033]777;notify;Build;done\\007\\033]9;4;1;50\\007\\a'\r"));
        QTRY_COMPARE_WITH_TIMEOUT(alerts, (QStringList{"Build: done", "bell:Bell"}), 10000);
        pane.ref->end();
    }
};

QTEST_MAIN(TestTerminalPane)
#include "tst_terminalpane.moc"
