#include "EventCount.h"
#include "ParserHold.h"
#include "QueuedEvents.h"
#include "ScreenText.h"
#include "platform/SerialQueue.h"
#include "terminal/ParserReports.h"
#include "terminal/ScreenCopy.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QStringList shellEnvironment()
{
    return {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("PS1=$ "), QStringLiteral("HOME=/tmp")};
}

// Holds the log-joins queue (and so every chunk write) until released.
struct QueueHold {
    std::shared_ptr<QSemaphore> release = std::make_shared<QSemaphore>();
    QueueHold()
    {
        SessionLogs::joins().submit([release = release] { release->acquire(); });
    }
    ~QueueHold() { release->release(); }
};

// Waits, running no event, until the session's screen shows text; false after half a minute
// (a generous bound: the parser's thread may wait long for a processor on a busy machine).
bool parsedWithoutEvents(TerminalSession &session, const QString &text)
{
    const QDeadlineTimer deadline(30000);
    while (!screenText(*session.emulator()).contains(text)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// A session runs its program without any view: what the program writes reaches the emulator
// and the signals, and the log is written off the main thread.
class TestTerminalSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void runsAShellWithoutAView()
    {
        TerminalSession session;
        QSignalSpy output(&session, &TerminalSession::outputArrived);
        QSignalSpy titles(&session, &TerminalSession::titleChanged);
        QSignalSpy closed(&session, &TerminalSession::closed);
        QVERIFY2(session.start(QStringLiteral("/bin/sh"), {}, shellEnvironment(), 30, 100),
                 qPrintable(session.errorString()));
        QVERIFY(session.isRunning());
        QCOMPARE(session.emulator()->rows(), 30);
        QCOMPARE(session.emulator()->columns(), 100);

        session.send(QStringLiteral("echo hi-$((40+2))\r"));
        QVERIFY(output.wait(QuillmereTryMs));
        QTRY_VERIFY2(screenText(*session.emulator()).contains(QStringLiteral("hi-42")),
                     qPrintable(screenText(*session.emulator())));

        session.send(QStringLiteral("stty size; printf '\\033]0;%s\\007' \"the title\"\r"));
        QTRY_COMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), QStringLiteral("the title"));
        QTRY_VERIFY(screenText(*session.emulator()).contains(QStringLiteral("30 100")));

        // A resize reaches the program.
        session.resize(20, 60);
        session.send(QStringLiteral("stty size\r"));
        QTRY_VERIFY2(screenText(*session.emulator()).contains(QStringLiteral("20 60")),
                     qPrintable(screenText(*session.emulator())));

        session.send(QStringLiteral("exit 3\r"));
        QVERIFY(closed.wait(QuillmereTryMs));
        QCOMPARE(closed.first().first().value<std::optional<int>>(), std::optional<int>(3));
        QVERIFY(!session.isRunning());
    }

    void reportsAStartFailure()
    {
        TerminalSession session;
        QVERIFY(!session.start(QStringLiteral("/nonexistent/program"), {}, shellEnvironment()));
        QVERIFY(session.errorString().contains(QStringLiteral("/nonexistent/program")));
        QVERIFY(!session.isRunning());
    }

    // A program ended by a signal has no exit code.
    void aSignalLeavesNoExitCode()
    {
        TerminalSession session;
        QSignalSpy closed(&session, &TerminalSession::closed);
        QVERIFY(session.start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")},
                              shellEnvironment()));
        QVERIFY(closed.wait(QuillmereTryMs));
        QCOMPARE(closed.first().first().value<std::optional<int>>(), std::nullopt);
    }

    void notificationsBellAndTheClipboardGuard()
    {
        TerminalSession session;
        QSignalSpy notifications(&session, &TerminalSession::notification);
        QSignalSpy bells(&session, &TerminalSession::bell);
        QSignalSpy sent(&session, &TerminalSession::sentToProgram);
        QSignalSpy directories(&session, &TerminalSession::directoryChanged);
        session.printText(QStringLiteral("\x1b]777;notify;Build;done\x07\x1b]9;4;1;50\x07"
                                         "\x1b]9;hello\x07\x07\x1b]7;file://host/srv\x07"));
        // Reports come when the main loop next runs, notifications in order; a progress report
        // is none.
        QCOMPARE(notifications.size(), 0);
        QTRY_COMPARE(notifications.size(), 2);
        QCOMPARE(bells.size(), 1);
        QCOMPARE(directories.size(), 1);
        QCOMPARE(directories.first().first().toString(), QStringLiteral("file://host/srv"));
        QCOMPARE(notifications.at(0).first().toString(), QStringLiteral("Build: done"));
        QCOMPARE(notifications.at(1).first().toString(), QStringLiteral("hello"));

        // A program never reads the clipboard. A device attributes request follows the query:
        // answers go out in order, so once its answer has, one to the query would have too.
        session.printText(QStringLiteral("\x1b]52;c;?\x07\x1b[c"));
        const auto answered = [&sent] {
            for (const QList<QVariant> &bytes : sent) {
                if (bytes.first().toByteArray().contains("\x1b[?"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(answered());
        for (const QList<QVariant> &bytes : sent)
            QVERIFY(!bytes.first().toByteArray().contains("52;"));
    }

    // Titles reach listeners as one clean line; a folder report with a line break in its path
    // reaches none (the one before stays).
    void cleansWhatTheProgramReports()
    {
        TerminalSession session;
        QSignalSpy titles(&session, &TerminalSession::titleChanged);
        QSignalSpy directories(&session, &TerminalSession::directoryChanged);
        session.printText(QString::fromUtf8("\x1b]2;build\xe2\x80\xae"
                                            "gol\nok\xc2\x9b\x1b\\"
                                            "\x1b]7;file://other/srv\x07"
                                            "\x1b]7;file://other/srv%0Arm\x07"));
        QTRY_COMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), QStringLiteral("buildgol ok"));
        QCOMPARE(directories.size(), 1);
        QCOMPARE(directories.first().first().toString(), QStringLiteral("file://other/srv"));
    }

    // Output is parsed off the main thread: while a program floods the terminal, what is
    // typed reaches it, and a resize lands whole between two pieces of output.
    void typingAndResizingDuringAFlood()
    {
        TerminalSession session;
        QVERIFY(session.start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("(while :; do echo flood-flood-flood-flood; done) & "
                                              "read line; kill $!; wait; stty size; "
                                              "echo got-$line; exec cat >/dev/null")},
                              shellEnvironment(), 24, 80));
        QTRY_VERIFY(screenText(*session.emulator()).contains(QStringLiteral("flood-")));
        session.resize(30, 100);
        session.send(QStringLiteral("typed\r"));
        QTRY_VERIFY_WITH_TIMEOUT(
            screenText(*session.emulator()).contains(QStringLiteral("got-typed")), QuillmereTryMs);
        const auto emulator = session.emulator();
        QCOMPARE(emulator->rows(), 30);
        QCOMPARE(emulator->columns(), 100);
        QVERIFY(screenText(*emulator).contains(QStringLiteral("30 100")));
    }

    // Typing never waits for the parser, which may be kept from its core inside a piece of
    // output: here an observer holds it there. Text goes to the program at once; a key whose
    // sequence depends on the modes, the text after it, a paste and a focus change wait for
    // the emulator and reach the program in the order typed once the parser goes on.
    void typingNeverWaitsForTheParser()
    {
        TerminalSession session;
        ParserHold hold(session);
        const QString first = m_dir.filePath(QStringLiteral("first-key"));
        QVERIFY(session.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("stty -icanon -echo min 1 time 0; "
                            "printf '\033[?2004h\033[?1004h\033]1337;hold\007'; "
                            "dd bs=1 count=1 of=\"$1\" 2>/dev/null; "
                            "dd bs=1 count=20 2>/dev/null | od -An -tx1 -w64; exec cat >/dev/null"),
             QStringLiteral("sh"), first},
            shellEnvironment()));
        QTRY_COMPARE(hold.holds(), 1);

        QVERIFY(session.keyPress(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true));
        QTRY_COMPARE(read(first), QByteArray("a"));
        QVERIFY(session.keyPress(Qt::Key_Up, Qt::NoModifier, {}, true));
        QVERIFY(session.keyPress(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), true));
        session.paste(QStringLiteral("p"));
        session.setFocused(false);
        QVERIFY(!hold.gaveUp()); // nothing above waited for the parser
        hold.release();

        QTRY_VERIFY_WITH_TIMEOUT(
            screenText(*session.emulator())
                .contains(QStringLiteral("1b 5b 41 62 1b 5b 32 30 30 7e 70 1b 5b 32 30 31 7e "
                                         "1b 5b 4f")),
            QuillmereTryMs);
    }

    // Whether the session stands at a password prompt is told without waiting for the parser
    // (typing into all panes asks it of every pane for each key): while the parser is kept
    // inside a piece of output, as the screen was after the output parsed before.
    void tellsAPasswordPromptWithoutWaitingForTheParser_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("fullScreenToo");
        QTest::addColumn<bool>("atPrompt");
        QTest::newRow("prompt") << QStringLiteral("[sudo] password for deploy: ") << false << true;
        QTest::newRow("shell") << QStringLiteral("deploy@server:~$ ") << true << false;
        QTest::newRow("full screen") << QStringLiteral("\033[?1049hPassword: ") << true << true;
        QTest::newRow("full screen left out")
            << QStringLiteral("\033[?1049hPassword: ") << false << false;
    }

    void tellsAPasswordPromptWithoutWaitingForTheParser()
    {
        QFETCH(QString, screen);
        QFETCH(bool, fullScreenToo);
        QFETCH(bool, atPrompt);
        TerminalSession session;
        ParserHold hold(session);
        QVERIFY(session.start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("stty -echo; printf \"$1\"; read line; "
                                              "printf '\033]1337;hold\007'; exec cat >/dev/null"),
                               QStringLiteral("sh"), screen},
                              shellEnvironment()));
        QTRY_VERIFY(screenText(*session.emulator()).contains(QLatin1Char(':')));
        QCOMPARE(session.atPasswordPrompt(fullScreenToo), atPrompt);
        session.send(QStringLiteral("\r"));
        QTRY_COMPARE(hold.holds(), 1);
        QCOMPARE(session.atPasswordPrompt(fullScreenToo), atPrompt);
        QVERIFY(!hold.gaveUp()); // nothing waited for the parser
        hold.release();
    }

    // A flood of reports (a file of titles, say) leaves one delivery waiting for the main
    // thread, with the latest title, folder and clipboard text, one bell and the latest few
    // notifications, and not one event for each: the parser never waits for the interface.
    void aFloodOfReportsWaitsAsTheLatestOnes_data()
    {
        QTest::addColumn<QByteArray>("report"); // %1: the report's number
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<QString>("last");
        QTest::newRow("title") << QByteArray("\033]0;t%1\007")
                               << QByteArray(SIGNAL(titleChanged(QString))) << 1
                               << QStringLiteral("t19999");
        QTest::newRow("folder") << QByteArray("\033]7;file:///tmp/d%1\007")
                                << QByteArray(SIGNAL(directoryChanged(QString))) << 1
                                << QStringLiteral("file:///tmp/d19999");
        QTest::newRow("clipboard") << QByteArray("\033]52;c;%1\007")
                                   << QByteArray(SIGNAL(clipboardWriteRequested(QByteArray))) << 1
                                   << QStringLiteral("c19999");
        QTest::newRow("notification")
            << QByteArray("\033]9;n%1\007") << QByteArray(SIGNAL(notification(QString)))
            << int(ParserReports::MaxNotifications) << QStringLiteral("n19999");
        QTest::newRow("bell") << QByteArray("%1\007") << QByteArray(SIGNAL(bell())) << 1
                              << QString();
    }

    void aFloodOfReportsWaitsAsTheLatestOnes()
    {
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, signal);
        QFETCH(int, delivered);
        QFETCH(QString, last);
        const bool clipboard = report.contains("]52;");
        QByteArray stream;
        for (int i = 0; i < 20000; ++i) {
            const QByteArray number = QByteArray::number(i);
            stream += QString::fromLatin1(report)
                          .arg(QString::fromLatin1(clipboard ? ("c" + number).toBase64() : number))
                          .toLatin1();
        }
        stream += "end-of-reports";
        const QString path = m_dir.filePath(QStringLiteral("reports"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stream) == stream.size());
        file.close();

        TerminalSession session;
        QSignalSpy reports(&session, signal.constData());
        const EventCount calls(&session, QEvent::MetaCall);
        QVERIFY(
            session.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("cat \"$1\"; exec cat >/dev/null"),
                           QStringLiteral("sh"), path},
                          shellEnvironment()));
        // All of it parsed while the main thread runs no event.
        QVERIFY(parsedWithoutEvents(session, QStringLiteral("end-of-reports")));
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), delivered);
        QVERIFY2(calls.count <= 2, qPrintable(QString::number(calls.count))); // and the output
        if (!last.isEmpty())
            QCOMPARE(reports.last().value(0).toString(), last);
    }

    // A copy made at once, the emulator free, is newer than one the parser made before it and
    // that was not taken: that one is dropped, or the view would go back to it.
    void aCopyMadeAtOnceDropsAnOlderOne()
    {
        TerminalSession session;
        ParserHold hold(session);
        QVERIFY(session.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("stty -echo; printf 'older\033]1337;hold\007'; read go; printf newer; "
                            "exec cat >/dev/null")},
            shellEnvironment()));
        QTRY_COMPARE(hold.holds(), 1);
        // Written once the first piece is read: a piece of its own.
        session.send(QStringLiteral("\r"));
        ScreenCopy frame;
        QVERIFY(!session.copyScreen(frame)); // the parser makes it, after its piece
        hold.release();
        parsedWithoutEvents(session, QStringLiteral("newer"));
        QVERIFY(session.copyScreen(frame));
        QCOMPARE(frame.cellText(0, 5), QStringLiteral("n"));
        ScreenCopy older;
        QVERIFY(!session.takeFrame(older));
    }

    // Every read goes into the log folder as a chunk, written on the log-joins queue: nothing
    // is on disk while the queue is held, everything in order after it. A join queued once the
    // log stops finds every chunk.
    void logsOffTheMainThreadBeforeTheJoin()
    {
        const QString folder =
            *SessionLogs::newLogFolder(m_dir.filePath(QStringLiteral("logs")), QStringLiteral("s"));
        TerminalSession session;
        QSignalSpy closed(&session, &TerminalSession::closed);
        QSignalSpy failed(&session, &TerminalSession::logFailed);
        {
            QueueHold hold;
            session.setLogFolder(folder);
            QCOMPARE(session.logFolder(), std::optional<QString>(folder));
            QVERIFY(session.start(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QStringLiteral("seq 1 20000")},
                                  shellEnvironment()));
            QVERIFY(closed.wait(QuillmereTryMs));
            QVERIFY(screenText(*session.emulator()).contains(QStringLiteral("20000")));
            // Read and shown; not one chunk written yet.
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
            session.setLogFolder(std::nullopt);
            QVERIFY(!session.logFolder());
            SessionLogs::queueJoin(folder);
        }
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QVERIFY(!QFileInfo::exists(folder));
        QByteArray expected;
        for (int i = 1; i <= 20000; ++i)
            expected += QByteArray::number(i) + "\r\n";
        QCOMPARE(read(folder + QStringLiteral(".log")), expected);
        QCOMPARE(failed.size(), 0);
    }

    // A chunk that cannot be written stops the log with one logFailed; the session runs on.
    void aFailedChunkStopsTheLogOnce()
    {
        const QString folder =
            *SessionLogs::newLogFolder(m_dir.filePath(QStringLiteral("logs")), QStringLiteral("f"));
        TerminalSession session;
        QSignalSpy failed(&session, &TerminalSession::logFailed);
        session.setLogFolder(folder);
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QVERIFY(QDir(folder).removeRecursively()); // every chunk write fails from here on
        QVERIFY(session.start(QStringLiteral("/bin/sh"), {}, shellEnvironment()));
        session.send(QStringLiteral("echo one\r"));
        QVERIFY(failed.wait(QuillmereTryMs));
        QVERIFY(!session.logFolder());
        session.send(QStringLiteral("echo two-$((1+1))\r"));
        QTRY_VERIFY(screenText(*session.emulator()).contains(QStringLiteral("two-2")));
        QVERIFY(SessionLogs::waitForJoins(30000));
        // What the joins reported is queued for this thread by now.
        runQueuedEvents();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminalSession)
#include "tst_terminalsession.moc"
