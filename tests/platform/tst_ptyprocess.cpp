#include "platform/PtyProcess.h"
#include "platform/PtyReader.h"

#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs a shell command under a terminal and collects everything until it ends.
struct Run {
    QByteArray output;
    int code = -1;
    PtyProcess::ExitStatus status = PtyProcess::ExitStatus::NormalExit;
};

QProcessEnvironment environment()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    return env;
}

} // namespace

class TestPtyProcess : public QObject {
    Q_OBJECT

    Run runShell(const QString &script, int rows = 24, int columns = 80,
                 const QString &directory = {})
    {
        Run run;
        PtyProcess process;
        connect(&process, &PtyProcess::output, this,
                [&run](const QByteArray &bytes) { run.output += bytes; });
        QSignalSpy finished(&process, &PtyProcess::finished);
        if (!process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, environment(),
                           rows, columns, directory)) {
            run.output = process.errorString().toUtf8();
            return run;
        }
        if (finished.wait(QuillmereTryMs)) {
            run.code = process.exitCode();
            run.status = process.exitStatus();
        }
        return run;
    }

private Q_SLOTS:
    void runsUnderATerminal()
    {
        const Run run = runShell(
            QStringLiteral("tty; stty size; echo \"term=$TERM\"; pwd; test -t 0 && echo in-tty; "
                           "stty -a | tr ' ' '\\n' | grep -x -- '-*iutf8'"),
            30, 100, QStringLiteral("/usr"));
        QCOMPARE(run.code, 0);
        QVERIFY2(run.output.contains("/dev/pts/"), run.output);
        QVERIFY2(run.output.contains("30 100\r\n"), run.output);
        QVERIFY2(run.output.contains("term=xterm-256color\r\n"), run.output);
        QVERIFY2(run.output.contains("/usr\r\n"), run.output);
        QVERIFY2(run.output.contains("in-tty"), run.output);
        // Line editing erases whole UTF-8 characters.
        QVERIFY2(run.output.contains("\niutf8\r\n"), run.output);
    }

    void reportsExitStatus_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("crashed");
        QTest::newRow("success") << QStringLiteral("true") << 0 << false;
        QTest::newRow("exit code") << QStringLiteral("exit 3") << 3 << false;
        QTest::newRow("signal") << QStringLiteral("kill -TERM $$") << int(SIGTERM) << true;
    }
    void reportsExitStatus()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        QFETCH(bool, crashed);
        const Run run = runShell(script);
        QCOMPARE(run.code, code);
        QCOMPARE(run.status == PtyProcess::ExitStatus::CrashExit, crashed);
    }

    // Output written just before the exit still arrives, before finished().
    void deliversAllOutputBeforeFinishing()
    {
        const Run run = runShell(QStringLiteral("head -c 300000 /dev/zero | tr '\\0' x"));
        QCOMPARE(run.code, 0);
        QCOMPARE(run.output.size(), 300000);
        QCOMPARE(run.output.count('x'), 300000);
    }

    // A process left running on the terminal keeps it open, silent: the reader, waiting in
    // its read, is stopped all the same, and the run is reported finished with its output.
    // The holder ignores the hangup the shell's end sends and waits on a pipe nobody writes,
    // so it is still there when the end is reported (the shell ends only once the holder has
    // handed over its pid).
    void finishesWhileAProcessHoldsTheTerminal()
    {
        QTemporaryDir dir;
        const QString gate = dir.filePath(QStringLiteral("gate"));
        const QString pidFile = dir.filePath(QStringLiteral("holder"));
        QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        PtyProcess process;
        QByteArray output;
        connect(&process, &PtyProcess::output, this,
                [&output](const QByteArray &bytes) { output += bytes; });
        const auto holder = [&pidFile] {
            QFile file(pidFile);
            return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
        };
        // Outlives the shell by design: let it go at the end.
        const auto release = qScopeGuard([&holder] {
            if (const pid_t pid = holder(); pid > 0)
                ::kill(pid, SIGKILL);
        });
        bool holderAliveAtEnd = false;
        connect(&process, &PtyProcess::finished, this, [&] {
            const pid_t pid = holder();
            holderAliveAtEnd = pid > 0 && ::kill(pid, 0) == 0;
        });
        QSignalSpy finished(&process, &PtyProcess::finished);
        // The holder hands its pid through a pipe, which the shell reads before it ends.
        const QString handover = dir.filePath(QStringLiteral("handover"));
        QCOMPARE(::mkfifo(QFile::encodeName(handover).constData(), 0600), 0);
        const QString script =
            QStringLiteral("trap '' HUP; sh -c 'echo $$ > \"$1\"; exec cat \"$2\" > /dev/null' sh "
                           "'%3' '%2' & read holder < '%3'; echo \"$holder\" > '%1'; echo started")
                .arg(pidFile, gate, handover);
        QVERIFY(process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                              environment()));
        QVERIFY(finished.wait(QuillmereTryMs));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(output.contains("started"), output.constData());
        QVERIFY(holderAliveAtEnd);
    }

    // While output pours in it is handed out in batches: what comes last, with silence after
    // it, still arrives at once, not when the program ends. The program stays silent until
    // the test lets it end (it reads a pipe the test writes only then). (An event loop of its
    // own: QTRY's waits sleep between rounds.)
    void deliversOutputFollowedBySilence()
    {
        QTemporaryDir dir;
        const QByteArray gate = QFile::encodeName(dir.filePath(QStringLiteral("gate")));
        QCOMPARE(::mkfifo(gate.constData(), 0600), 0);
        PtyProcess process;
        QByteArray output;
        QEventLoop loop;
        connect(&process, &PtyProcess::output, this, [&](const QByteArray &bytes) {
            output += bytes;
            if (output.size() >= 300000)
                loop.quit();
        });
        QVERIFY(process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("head -c 300000 /dev/zero | tr '\\0' x; cat '%1'")
                                       .arg(QFile::decodeName(gate))},
            environment()));
        // Only a bound for a failure.
        QTimer::singleShot(QuillmereTryMs, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(process.isRunning());
        QCOMPARE(output.size(), 300000);
        QCOMPARE(output.count('x'), 300000);
        process.kill();
    }

    void takesInputAndResizes()
    {
        PtyProcess process;
        QByteArray output;
        connect(&process, &PtyProcess::output, this,
                [&output](const QByteArray &bytes) { output += bytes; });
        QVERIFY(process.start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("read line; echo \"got:$line\"; read x; stty size")},
                              environment()));
        process.write("héllo\n");
        QTRY_VERIFY2(output.contains("got:héllo\r\n"), output);
        process.setWindowSize(40, 132);
        QCOMPARE(process.rows(), 40);
        process.write("\n");
        QTRY_VERIFY2(output.contains("40 132\r\n"), output);
    }

    // A descriptor opened elsewhere in the process without close-on-exec does not reach the
    // child: it sees its terminal on 0, 1 and 2 only.
    void leaksNoDescriptors()
    {
        const int stray = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
        QVERIFY(stray > 2);
        // ls lists the shell's descriptors from outside, so its own do not count.
        const Run run = runShell(QStringLiteral("ls -1 /proc/$$/fd"));
        ::close(stray);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.output, QByteArray("0\r\n1\r\n2\r\n"));
    }

    void failsToStartWithAReason_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/program")
                                      << QStringLiteral("No such file or directory");
        QTest::newRow("not on PATH")
            << QStringLiteral("no-such-program-here") << QStringLiteral("not found");
        QTest::newRow("not executable")
            << QStringLiteral("/usr") << QStringLiteral("Permission denied");
    }
    void failsToStartWithAReason()
    {
        QFETCH(QString, program);
        QFETCH(QString, reason);
        PtyProcess process;
        QVERIFY(!process.start(program, {}, environment()));
        QVERIFY(!process.isRunning());
        QVERIFY2(process.errorString().contains(reason), qPrintable(process.errorString()));
        QVERIFY2(process.errorString().contains(program), qPrintable(process.errorString()));
    }

    void terminateHangsUpThenKills_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("signal");
        // Each says when it is ready to be stopped: its trap set.
        QTest::newRow("hangs up") << QStringLiteral("echo ready; exec sleep 100") << int(SIGHUP);
        QTest::newRow("ignores hang-up")
            << QStringLiteral("trap '' HUP; echo ready; exec sleep 100") << int(SIGKILL);
    }
    void terminateHangsUpThenKills()
    {
        QFETCH(QString, script);
        QFETCH(int, signal);
        PtyProcess process;
        QSignalSpy finished(&process, &PtyProcess::finished);
        QByteArray said;
        connect(&process, &PtyProcess::output, this,
                [&said](const QByteArray &bytes) { said += bytes; });
        QVERIFY(process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                              environment()));
        QTRY_VERIFY(said.contains("ready"));
        process.terminate(300);
        QVERIFY(finished.wait(QuillmereTryMs));
        QCOMPARE(process.exitStatus(), PtyProcess::ExitStatus::CrashExit);
        QCOMPARE(process.exitCode(), signal);
        QVERIFY(!process.isRunning());
    }

    void destructorStopsTheChild()
    {
        qint64 pid = 0;
        {
            PtyProcess process;
            QVERIFY(process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("100")},
                                  environment()));
            pid = process.pid();
            QVERIFY(pid > 0);
        }
        // Reaped by the destructor: the id no longer names a process (or zombie) of ours.
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        QCOMPARE(errno, ESRCH);
    }

    // With a consumer, the output goes to it on a thread of its own, whole and in order; it
    // may answer the program from there, and finished() comes after its last call.
    void handsOutputToAConsumerOnItsOwnThread()
    {
        PtyProcess process;
        std::mutex mutex;
        QByteArray received;
        bool onMainThread = false;
        bool answered = false;
        process.setOutputConsumer([&](const QList<QByteArray> &chunks) {
            std::lock_guard lock(mutex);
            onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
            for (const QByteArray &chunk : chunks)
                received += chunk;
            if (!answered && received.contains("ask")) {
                answered = true;
                process.write("pong\n");
            }
        });
        QByteArray atFinish;
        connect(&process, &PtyProcess::finished, this, [&] {
            std::lock_guard lock(mutex);
            atFinish = received;
        });
        QSignalSpy output(&process, &PtyProcess::output);
        QSignalSpy finished(&process, &PtyProcess::finished);
        QVERIFY(process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("stty -echo; echo ask; read answer; "
                                                  "echo got-$answer; seq 1 100000")},
            environment()));
        QVERIFY(finished.wait(QuillmereTryMs));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!onMainThread);
        QVERIFY(output.isEmpty());
        QVERIFY2(atFinish.contains("got-pong"), atFinish.left(200).constData());
        QByteArray expected;
        for (int i = 1; i <= 100000; ++i)
            expected += QByteArray::number(i) + "\r\n";
        QVERIFY(atFinish.endsWith(expected));
    }

    // The owner is busy (no event loop) while a writer floods the descriptor: the reader
    // stops at its capacity and the writer waits; once the owner takes, everything arrives
    // whole and in order, then the end.
    void readerBoundsWhatItHoldsAndLosesNothing()
    {
        int fds[2];
        QCOMPARE(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) & ~O_NONBLOCK); // the writer blocks
        QByteArray sent(4 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < sent.size(); ++i)
            sent[i] = char((i * 7 + i / 4099) & 0xff);
        constexpr qsizetype Capacity = 64 * 1024;
        auto *reader = new PtyReader(fds[0], Capacity);
        std::atomic<bool> written = false;
        std::thread writer([&] {
            qsizetype at = 0;
            while (at < sent.size()) {
                const ssize_t n = ::write(fds[1], sent.constData() + at, size_t(sent.size() - at));
                if (n > 0)
                    at += n;
                else if (errno != EINTR)
                    break;
            }
            written = true;
            ::close(fds[1]);
        });

        QTRY_VERIFY(reader->buffered() >= Capacity);
        QTest::qSleep(300);
        // At most one round of reads past the capacity (a round is 256 KiB).
        QVERIFY2(reader->buffered() <= Capacity + 256 * 1024,
                 QByteArray::number(reader->buffered()));
        QVERIFY(!written);

        QByteArray received;
        QDeadlineTimer deadline(20000);
        while (!(reader->atEnd() && reader->buffered() == 0) && !deadline.hasExpired()) {
            for (const QByteArray &chunk : reader->take(16 * 1024))
                received += chunk;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        writer.join();
        QVERIFY(written);
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
        delete reader;
        ::close(fds[0]);
    }
};

QTEST_GUILESS_MAIN(TestPtyProcess)
#include "tst_ptyprocess.moc"
