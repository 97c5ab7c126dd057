#include "AwaitTask.h"
#include "SignalProcess.h"
#include "StrayDescriptor.h"
#include "platform/Cancellation.h"
#include "platform/OutputFile.h"
#include "platform/ProgramRunner.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

using ProgramRunner::Options;
using ProgramRunner::Result;

// A run going on while the test waits on events: its result or its exception once done.
struct Outcome {
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr failure;
};

QCoro::Task<> record(QCoro::Task<Result> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

std::shared_ptr<Outcome> start(const QString &script, const Options &options = {})
{
    auto outcome = std::make_shared<Outcome>();
    const QStringList arguments{QStringLiteral("-c"), script};
    record(ProgramRunner::run(QStringLiteral("/bin/sh"), arguments, options), outcome);
    return outcome;
}

Result runShell(const QString &script, const Options &options = {})
{
    const QStringList arguments{QStringLiteral("-c"), script};
    return awaitTask(ProgramRunner::run(QStringLiteral("/bin/sh"), arguments, options),
                     QuillmereTryMs);
}

// What `seq from to` prints.
QByteArray numbers(int from, int to)
{
    QByteArray text;
    for (int n = from; n <= to; ++n) {
        text.append(QByteArray::number(n));
        text.append('\n');
    }
    return text;
}

// Whether a process of that id still exists (our children are reaped, so a dead one is gone).
bool exists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The process id a script wrote to `path` with "echo $$ > path"; 0 until it is complete.
pid_t writtenPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    return text.endsWith('\n') ? pid_t(text.trimmed().toInt()) : 0;
}

} // namespace

class TestProgramRunner : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void runsToTheEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<std::optional<QByteArray>>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        const std::optional<QByteArray> none;
        QTest::newRow("output, errors and exit code")
            << "printf out; printf err >&2; exit 3" << none << QByteArray("out")
            << QByteArray("err") << 3 << false;
        QTest::newRow("success") << "printf 'two\\nlines\\n'" << none << QByteArray("two\nlines\n")
                                 << QByteArray() << 0 << false;
        // Much error output before the answer: both pipes are read while the program runs.
        QTest::newRow("both pipes read")
            << "head -c 1000000 /dev/zero | tr '\\0' x >&2; printf done" << none
            << QByteArray("done") << QByteArray(1000000, 'x') << 0 << false;
        // Without input, standard input is /dev/null: cat ends at once.
        QTest::newRow("no input reads /dev/null")
            << "cat; printf end" << none << QByteArray("end") << QByteArray() << 0 << false;
        QTest::newRow("input given") << "cat" << std::optional(QByteArray("fed\nto it"))
                                     << QByteArray("fed\nto it") << QByteArray() << 0 << false;
        QTest::newRow("empty input is end-of-file")
            << "cat; printf end" << std::optional(QByteArray()) << QByteArray("end") << QByteArray()
            << 0 << false;
        QTest::newRow("killed by a signal") << "printf before; kill -KILL $$" << none
                                            << QByteArray("before") << QByteArray() << -1 << true;
        // Megabytes in many writes, taken as they come: every byte, in the order written.
        QTest::newRow("large output whole and in order")
            << "seq 1 1000000" << none << numbers(1, 1000000) << QByteArray() << 0 << false;
        // A program that fails halfway through a large output: what it wrote up to then, the
        // errors it wrote between, and its exit code.
        QTest::newRow("failing halfway through a large output")
            << "seq 1 400000; echo halfway >&2; seq 400001 500000; exit 5" << none
            << numbers(1, 500000) << QByteArray("halfway\n") << 5 << false;
        QTest::newRow("killed halfway through a large output")
            << "seq 1 400000; kill -KILL $$; seq 400001 500000" << none << numbers(1, 400000)
            << QByteArray() << -1 << true;
    }

    void runsToTheEnd()
    {
        QFETCH(QString, script);
        QFETCH(std::optional<QByteArray>, input);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errors);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        Options options;
        options.input = input;
        const Result result = runShell(script, options);
        QCOMPARE(result.output, output);
        QCOMPARE(result.errors, errors);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.crashed, crashed);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.succeeded(), exitCode == 0 && !crashed);
    }

    void environmentAndWorkingDirectory()
    {
        Options options;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QM_ONLY"), QStringLiteral("välue"));
        options.environment = environment;
        options.workingDirectory = m_dir.path();
        const Result result = runShell(QStringLiteral("printf '%s|%s|%s' \"$QM_ONLY\" "
                                                      "\"${HOME-unset}\" \"$(pwd)\""),
                                       options);
        QCOMPARE(QString::fromUtf8(result.output), QStringLiteral("välue|unset|") + m_dir.path());
    }

    void missingProgramFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/program");
        QTest::newRow("not on PATH") << QStringLiteral("no-such-program-here");
        QTest::newRow("not executable") << QStringLiteral("/usr");
    }

    void missingProgramFails()
    {
        QFETCH(QString, program);
        try {
            awaitTask(ProgramRunner::run(program, {}), QuillmereTryMs);
            QFAIL("the run did not fail");
        } catch (const ProgramRunner::Failure &failure) {
            QVERIFY2(failure.message().contains(program), qPrintable(failure.message()));
        }
    }

    // At the limit the program is killed, and the run says it timed out with what the program
    // had printed by then.
    void timeoutKills()
    {
        const QString pidFile = m_dir.filePath(QStringLiteral("timeout.pid"));
        Options options;
        options.finishTimeoutMs = 300;
        const Result result = runShell(
            QStringLiteral("printf started; echo $$ > '%1'; exec sleep 30").arg(pidFile), options);
        QVERIFY(result.timedOut);
        QVERIFY(!result.succeeded());
        QCOMPARE(result.output, QByteArray("started"));
        const pid_t pid = writtenPid(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(!exists(pid));
    }

    // The child has descriptors 0, 1 and 2 and nothing else of ours. ls lists the shell's
    // descriptors from outside, so its own do not count.
    void inheritsNoDescriptors()
    {
        StrayDescriptor stray;
        QVERIFY(stray.isInherited());
        const Result result = runShell(QStringLiteral("ls -1 /proc/$$/fd"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, QByteArray("0\n1\n2\n"));
    }

    // Signals this process ignores, or the starting thread blocks, do not carry over into the
    // program: it starts with every signal at its default and none blocked.
    void childSignalsAtDefaults_data()
    {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<int>("blocked");
        QTest::newRow("as they are") << 0 << 0;
        QTest::newRow("SIGPIPE ignored") << int(SIGPIPE) << 0;
        QTest::newRow("SIGUSR1 ignored") << int(SIGUSR1) << 0;
        QTest::newRow("SIGUSR2 blocked") << 0 << int(SIGUSR2);
        QTest::newRow("SIGTERM blocked, SIGHUP ignored") << int(SIGHUP) << int(SIGTERM);
    }

    void childSignalsAtDefaults()
    {
        QFETCH(int, ignored);
        QFETCH(int, blocked);
        struct sigaction previousAction {};
        if (ignored != 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            QCOMPARE(::sigaction(ignored, &ignore, &previousAction), 0);
        }
        sigset_t previousMask;
        sigset_t blocking;
        sigemptyset(&blocking);
        if (blocked != 0)
            sigaddset(&blocking, blocked);
        QCOMPARE(::pthread_sigmask(SIG_BLOCK, &blocking, &previousMask), 0);
        const auto restore = qScopeGuard([&] {
            ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
            if (ignored != 0)
                ::sigaction(ignored, &previousAction, nullptr);
        });
        const Result result = runShell(QStringLiteral("grep -E '^Sig(Blk|Ign)' /proc/$$/status"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output,
                 QByteArray("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"));
    }

    // Into an output file: standard output and error both go there, in the order written, as
    // descriptors 1 and 2 of a file of mode 0600 without a name; the child has nothing else of
    // ours, and the result holds no output.
    void outputIntoAFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        StrayDescriptor stray;
        QVERIFY(stray.isInherited());
        OutputFile file(folder.path());
        QVERIFY2(file.isOpen(), qPrintable(file.errorString()));
        QVERIFY(::fcntl(file.descriptor(), F_GETFD) & FD_CLOEXEC);
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        Options options;
        options.outputFile = file.descriptor();
        const Result result = runShell(
            QStringLiteral("printf 'out '; printf 'err ' >&2; printf 'more\\n'; ls -1 /proc/$$/fd; "
                           "stat -L -c '%a %i' /proc/$$/fd/1 /proc/$$/fd/2 >&2"),
            options);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, QByteArray());
        QCOMPARE(result.errors, QByteArray());
        struct stat status {};
        QCOMPARE(::fstat(file.descriptor(), &status), 0);
        const QByteArray modes = "600 " + QByteArray::number(qulonglong(status.st_ino)) + '\n';
        QCOMPARE(file.readMore(1 << 20), "out err more\n0\n1\n2\n" + modes + modes);
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    // The file read while it grows: each read gives what came since the one before, and the
    // whole is there to be read again.
    void outputFileReadWhileItGrows()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        OutputFile file(folder.path());
        QVERIFY(file.isOpen());
        QCOMPARE(file.readMore(100), QByteArray());
        QCOMPARE(::write(file.descriptor(), "first\n", 6), ssize_t(6));
        QCOMPARE(file.readMore(100), QByteArray("first\n"));
        QCOMPARE(file.readMore(100), QByteArray());
        QCOMPARE(::write(file.descriptor(), "second\nthird\n", 13), ssize_t(13));
        QCOMPARE(file.readMore(4), QByteArray("seco"));
        QCOMPARE(file.readMore(100), QByteArray("nd\nthird\n"));
        QCOMPARE(file.all(), QByteArray("first\nsecond\nthird\n"));
    }

    // A folder where no file can be made says why.
    void outputFileInAMissingFolder()
    {
        OutputFile file(m_dir.filePath(QStringLiteral("missing")));
        QVERIFY(!file.isOpen());
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(file.readMore(100), QByteArray());
        QCOMPARE(file.all(), QByteArray());
    }

    // Cancelled while the child runs: the run ends at once with the cancellation, and the
    // child is gone, even one that ignores the request to end.
    void cancellationEndsTheChild_data()
    {
        QTest::addColumn<QString>("trap");
        QTest::newRow("ends when asked") << QString();
        QTest::newRow("ignores the request") << QStringLiteral("trap '' TERM;");
    }

    void cancellationEndsTheChild()
    {
        QFETCH(QString, trap);
        const QString pidFile = m_dir.filePath(QStringLiteral("cancel.pid"));
        QFile::remove(pidFile);
        Cancellation cancellation;
        Options options;
        options.cancellation = &cancellation;
        options.stopGraceMs = 200;
        const auto outcome =
            start(QStringLiteral("%1 echo $$ > '%2'; exec sleep 30").arg(trap, pidFile), options);
        QTRY_VERIFY(writtenPid(pidFile) > 0);
        const pid_t pid = writtenPid(pidFile);
        QVERIFY(!outcome->done);
        cancellation.cancel();
        // Well before the sleep would end.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, QuillmereTryMs);
        QVERIFY(!outcome->result);
        QVERIFY_THROWS_EXCEPTION(Cancelled, std::rethrow_exception(outcome->failure));
        QVERIFY(!exists(pid));
    }

    void cancelledBeforeTheStartRunsNothing()
    {
        const QString mark = m_dir.filePath(QStringLiteral("ran"));
        Cancellation cancellation;
        cancellation.cancel();
        Options options;
        options.cancellation = &cancellation;
        QVERIFY_THROWS_EXCEPTION(Cancelled,
                                 runShell(QStringLiteral(": > '%1'").arg(mark), options));
        QVERIFY(!QFile::exists(mark));
    }

    // A cancellation that goes before the run ends leaves the run to its end.
    void cancellationGoneWithItsOwner()
    {
        auto cancellation = std::make_unique<Cancellation>();
        Options options;
        options.cancellation = cancellation.get();
        options.input = QByteArray("answer\n");
        const auto outcome = start(QStringLiteral("read line; printf '%s' \"$line\""), options);
        cancellation.reset();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, QuillmereTryMs);
        QVERIFY(outcome->result);
        QCOMPARE(outcome->result->output, QByteArray("answer"));
    }

    // A program that outlives the call: start() returns once it runs; stop() returns at once
    // and ends it in the background, even one that ignores the request to end, and the
    // process object goes with it.
    void startedProgramStopsInTheBackground_data()
    {
        QTest::addColumn<QString>("trap");
        QTest::newRow("ends when asked") << QString();
        QTest::newRow("ignores the request") << QStringLiteral("trap '' TERM;");
    }

    void startedProgramStopsInTheBackground()
    {
        QFETCH(QString, trap);
        const QString pidFile = m_dir.filePath(QStringLiteral("started.pid"));
        QFile::remove(pidFile);
        auto process = std::make_unique<QProcess>();
        const QStringList arguments{
            QStringLiteral("-c"),
            QStringLiteral("%1 echo $$ > '%2'; exec sleep 30").arg(trap, pidFile)};
        awaitTask(ProgramRunner::start(*process, QStringLiteral("/bin/sh"), arguments),
                  QuillmereTryMs);
        QCOMPARE(process->state(), QProcess::Running);
        QTRY_VERIFY(writtenPid(pidFile) > 0);
        const pid_t pid = writtenPid(pidFile);
        const QPointer<QProcess> watched(process.get());
        QCoro::Task<void> stopping = ProgramRunner::stop(std::move(process), 200);
        QVERIFY(!stopping.isReady());
        QVERIFY(exists(pid));
        awaitTask(std::move(stopping), QuillmereTryMs);
        QVERIFY(watched.isNull());
        QVERIFY(!exists(pid));
    }

    void startFailureLeavesNothingRunning()
    {
        QProcess process;
        QVERIFY_THROWS_EXCEPTION(
            ProgramRunner::Failure,
            awaitTask(ProgramRunner::start(process, QStringLiteral("/nonexistent/program"), {}),
                      QuillmereTryMs));
        QCOMPARE(process.state(), QProcess::NotRunning);
    }

    // A detached child runs on its own, in its own session, with /dev/null on 0, 1 and 2 and
    // no other descriptor of ours; it is not our child (nothing here has to reap it).
    void startsDetached()
    {
        StrayDescriptor stray;
        QVERIFY(stray.isInherited());
        Options options;
        options.workingDirectory = m_dir.path();
        const QStringList arguments{QStringLiteral("30")};
        const qint64 pid =
            ProgramRunner::startDetached(QStringLiteral("sleep"), arguments, options);
        QVERIFY(pid > 0);
        const auto end = qScopeGuard([pid] { signalProcess(pid, SIGKILL); });
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        // Looked at from outside once the program runs. While it starts, the loader has
        // libraries open for a moment; a descriptor of ours would stay.
        QTRY_COMPARE(QFile::symLinkTarget(proc + QStringLiteral("/exe")),
                     QStringLiteral("/usr/bin/sleep"));
        const auto descriptors = [&proc] {
            const QDir fds(proc + QStringLiteral("/fd"));
            QStringList open;
            for (const QString &fd :
                 fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
                open << fd + QLatin1Char(' ') + QFile::symLinkTarget(fds.filePath(fd));
            return open;
        };
        // Polled by the clock: the child is not ours, so no event tells when it settles.
        const QStringList nullOnly{QStringLiteral("0 /dev/null"), QStringLiteral("1 /dev/null"),
                                   QStringLiteral("2 /dev/null")};
        QElapsedTimer clock;
        clock.start();
        QStringList open;
        while ((open = descriptors()) != nullOnly && clock.elapsed() < 30000)
            QThread::msleep(10);
        QCOMPARE(open, nullOnly);
        QCOMPARE(QFile::symLinkTarget(proc + QStringLiteral("/cwd")), m_dir.path());
        QVERIFY(::getsid(pid_t(pid)) != ::getsid(0));
        QCOMPARE(::waitpid(pid_t(pid), nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
    }

    void detachedStartFails()
    {
        QVERIFY_THROWS_EXCEPTION(
            ProgramRunner::Failure,
            ProgramRunner::startDetached(QStringLiteral("/nonexistent/program"), QStringList()));
    }
};

QTEST_GUILESS_MAIN(TestProgramRunner)
#include "tst_programrunner.moc"
