/*
 * Runs ssh and sftp, through the fixture's wrapper programs, against one sshd that initTestCase
 * starts and the other tests share. QtTest runs no test function if that start fails. Each login
 * is a child process judged by its exit status and output, and uploads are read straight from
 * disk, because the server's work folder is on this machine. The last two tests make fixtures of
 * their own: one needs a start that fails, the other an sshd that ends before the test does.
 */
#include "SshdFixture.h"
#include "platform/PtyProcess.h"
#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUuid>
#include <cerrno>
#include <csignal>

// Proves the fixture that the terminal and file tests stand on: real logins, a control
// master with sftp batches over it, and sftp's progress meter under a terminal.
class TestSshdFixture : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;

    // Returned as two arguments to be joined into a longer list. The master, the check, the sftp
    // run and the exit request must all name the same socket to reach one another.
    QStringList over(const QString &controlPath) const
    {
        return {QStringLiteral("-o"), QStringLiteral("ControlPath=") + controlPath};
    }

    // The file is closed, and so flushed, when it goes out of scope on return; sftp can read the
    // whole batch as soon as the caller has the path.
    QString writeBatch(const QString &name, const QByteArray &commands)
    {
        const QString path = m_sshd.dir() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(commands);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error())); }

    void logsInWithTheKey()
    {
        const ProcessRun run =
            m_sshd.ssh(QStringLiteral("echo ok; id -un; echo \"$HOME\"; echo \"$0\""));
        QVERIFY2(run.exitCode == 0, run.err);
        // value() gives an empty array for a line that is missing, so short output fails a
        // comparison below instead of stopping the program on a bad index.
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.value(0), QByteArray("ok"));
        QCOMPARE(QString::fromUtf8(lines.value(1)), SshdFixture::testUser());
        QCOMPARE(QString::fromUtf8(lines.value(2)), m_sshd.home());
        QVERIFY2(lines.value(3).endsWith("sh"), lines.value(3)); // a plain POSIX shell
    }

    // What a command sees run locally as the test user is what it sees in a session: the
    // ids and groups, the folder, the environment (less ssh's own variables), the umask, and
    // what it makes belongs to the test user. Input reaches it; its status comes back.
    void runsAsTheTestUserLikeASession()
    {
        // The environment is sorted because its order may differ between the two runs, and the
        // random name from mktemp is never printed, so equal sessions give equal text. Only %1 is
        // replaced by arg(); stat's %U and %a have no digit and stay. The status is that of the
        // last && chain, which also removes the file it made.
        const QString probe =
            QStringLiteral("id; pwd; umask; env | grep -v '^SSH_' | sort; "
                           "f=$(mktemp -p %1) && stat -c '%U %a' \"$f\" && rm \"$f\"")
                .arg(m_sshd.workDir());
        const ProcessRun remote = m_sshd.ssh(probe);
        const ProcessRun local = m_sshd.asTestUser(probe);
        QVERIFY2(remote.exitCode == 0, remote.err);
        QVERIFY2(local.exitCode == 0, local.err);
        QCOMPARE(QString::fromUtf8(local.out), QString::fromUtf8(remote.out));
        // Equal outputs alone would also come from two runs as the same wrong user; this pins the
        // owner, and mode 600 is what mktemp gives a new file.
        QVERIFY(local.out.contains(SshdFixture::testUser().toUtf8() + " 600"));

        // cat ends only when its input is closed, so this also needs the end of input to arrive; 3
        // can't be mistaken for a plain success or a general failure of 1.
        const ProcessRun echoed = m_sshd.asTestUser(QStringLiteral("cat; exit 3"), "in\n");
        QCOMPARE(echoed.out, QByteArray("in\n"));
        QCOMPARE(echoed.exitCode, 3);
    }

    void logsInWithThePasswordThroughAskpass()
    {
        const QString askpass = m_sshd.dir() + QStringLiteral("/askpass");
        QFile script(askpass);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The password comes from the environment, so one script serves both the right and the
        // wrong one; printf's %s passes it on without reading it as a format.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$QM_TEST_PW\"\n");
        // Linux refuses to execute a file that is still open for writing, and buffered text might
        // not be on disk yet.
        script.close();
        // The shell named in the first line has to read the script, so execute permission alone
        // would not do.
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_ASKPASS"), askpass);
        // Makes ssh ask the script even if the tests are run from a terminal, where it would
        // otherwise prompt there and wait.
        env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
        env.insert(QStringLiteral("QM_TEST_PW"), SshdFixture::testPassword());
        // With the key switched off, a login can't succeed by the way that logsInWithTheKey uses.
        const QStringList args{
            QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no"),
            QStringLiteral("-o"), QStringLiteral("PreferredAuthentications=password"),
            QStringLiteral("-p"), QString::number(m_sshd.port()),
            m_sshd.destination(), QStringLiteral("echo password-ok")};
        ProcessRun run = ProcessRun::run(m_sshd.sshWrapper(), args, {}, QuillmereTryMs, env);
        QVERIFY2(run.exitCode == 0, run.err);
        QCOMPARE(run.out, QByteArray("password-ok\n"));

        env.insert(QStringLiteral("QM_TEST_PW"), QStringLiteral("wrong"));
        run = ProcessRun::run(m_sshd.sshWrapper(), args, {}, QuillmereTryMs, env);
        // 255 is ssh's own failure status, not one from the remote echo; together with the check
        // for a timeout it shows that ssh gave up by itself.
        QCOMPARE(run.exitCode, 255);
        QVERIFY(!run.timedOut);
    }

    void runsSftpBatchesOverAControlMaster()
    {
        const auto runtime = RuntimeDir::get();
        QVERIFY2(!runtime.path.isEmpty(), qPrintable(runtime.error));
        // A Unix socket's path must fit a small fixed buffer, about a hundred bytes, so just 12 of
        // the 32 hex digits are used, enough to keep runs apart.
        const QString controlPath = runtime.path + QStringLiteral("/qm-test-") +
                                    QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString port = QString::number(m_sshd.port());

        QProcess master;
        // With -N the master runs no command and only holds the connection, so it keeps running
        // until it is asked to exit below.
        master.start(m_sshd.sshWrapper(),
                     QStringList{QStringLiteral("-N"), QStringLiteral("-o"),
                                 QStringLiteral("ControlMaster=yes")} +
                         over(controlPath) +
                         QStringList{QStringLiteral("-p"), port, m_sshd.destination()});
        QVERIFY(master.waitForStarted());
        // Also stops waiting when the master ends early, as after a refused login; the next check
        // then tells the two cases apart and shows what ssh wrote.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(controlPath) || master.state() == QProcess::NotRunning, QuillmereTryMs);
        QVERIFY2(QFile::exists(controlPath), master.readAllStandardError());

        // This request goes to the master over its socket and opens no connection, hence no port
        // among the arguments.
        ProcessRun check = ProcessRun::run(
            m_sshd.sshWrapper(), QStringList{QStringLiteral("-O"), QStringLiteral("check")} +
                                     over(controlPath) + QStringList{m_sshd.destination()});
        QVERIFY2(check.exitCode == 0, check.err);

        const QString local = m_sshd.dir() + QStringLiteral("/upload.txt");
        QFile upload(local);
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write("over the master\n");
        upload.close();
        // The quotes keep a path with spaces as one argument. Both paths go through one arg()
        // call, so a percent sign in the first is not taken for a place marker. The upload has a
        // relative name and lands in the work folder through the cd before it.
        const QString batch =
            writeBatch(QStringLiteral("batch"),
                       QStringLiteral("cd \"%1\"\npwd\nput \"%2\" uploaded.txt\nls -l\n")
                           .arg(m_sshd.workDir(), local)
                           .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        // ControlMaster=no lets sftp use the socket without trying to become a master itself. In
        // batch mode a failing cd, put or ls ends sftp with an error status, and its port option
        // is a capital -P, unlike ssh's.
        const ProcessRun sftp = ProcessRun::run(
            m_sshd.sftpWrapper(),
            QStringList{QStringLiteral("-b"), batch, QStringLiteral("-o"),
                        QStringLiteral("ControlMaster=no")} +
                over(controlPath) + QStringList{QStringLiteral("-P"), port, m_sshd.destination()},
            {}, QuillmereTryMs, env);
        QVERIFY2(sftp.exitCode == 0, sftp.err);
        QVERIFY2(sftp.out.contains(("Remote working directory: " + m_sshd.workDir()).toUtf8()),
                 sftp.out);
        QVERIFY2(sftp.out.contains("uploaded.txt"), sftp.out);
        QFile uploaded(m_sshd.workDir() + QStringLiteral("/uploaded.txt"));
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        QCOMPARE(uploaded.readAll(), QByteArray("over the master\n"));

        const ProcessRun exit = ProcessRun::run(
            m_sshd.sshWrapper(), QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                                     over(controlPath) + QStringList{m_sshd.destination()});
        QCOMPARE(exit.exitCode, 0);
        // The run above waited with the event loop running: the master may have ended then.
        QVERIFY(master.state() == QProcess::NotRunning || master.waitForFinished(5000));
        // A master removes its socket when it ends in good order; a leftover would mean that it
        // was cut off.
        QVERIFY(!QFile::exists(controlPath));
    }

    void showsSftpProgressUnderATerminal()
    {
        const QString local = m_sshd.dir() + QStringLiteral("/big.bin");
        QFile big(local);
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(2 * 1024 * 1024, 'q'));
        big.close();
        // Batch mode turns the meter off, so the batch has to switch it on with its first command
        // before the upload.
        const QString batch = writeBatch(QStringLiteral("progress-batch"),
                                         QStringLiteral("progress\nput \"%1\" \"%2/big.bin\"\n")
                                             .arg(local, m_sshd.workDir())
                                             .toUtf8());

        // Starts empty instead of from this process's environment, so the meter's output doesn't
        // depend on the locale settings of whoever runs the tests.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        PtyProcess sftp;
        QByteArray output;
        // Connected before start(), as is the spy on the end, so that neither early output nor a
        // quick finish is missed.
        connect(&sftp, &PtyProcess::output, this,
                [&output](const QByteArray &bytes) { output += bytes; });
        QSignalSpy finished(&sftp, &PtyProcess::finished);
        QVERIFY2(sftp.start(m_sshd.sftpWrapper(),
                            {QStringLiteral("-b"), batch, QStringLiteral("-P"),
                             QString::number(m_sshd.port()), m_sshd.destination()},
                            env, 24, 100),
                 qPrintable(sftp.errorString()));
        QVERIFY(finished.wait(QuillmereTryMs));
        QCOMPARE(sftp.exitCode(), 0);
        QVERIFY2(output.contains("Progress meter enabled"), output);
        // The last frame of the meter: the name, 100% and the size, ended by CR LF.
        QByteArray lastFrame;
        // The meter redraws its line after a carriage return, so one line holds many frames. The
        // piece after the final CR is empty, which is why the last frame with 100% is kept and not
        // simply the last piece.
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> frames = line.split('\r');
            for (const QByteArray &frame : frames) {
                if (frame.contains("100%"))
                    lastFrame = frame;
            }
        }
        QVERIFY2(lastFrame.contains("big.bin"), output);
        // 2 * 1024 * 1024 bytes are 2048 KB or 2.0 MB; either unit is accepted.
        QVERIFY2(lastFrame.contains("2048KB") || lastFrame.contains("2.0MB"), lastFrame);
        QCOMPARE(QFileInfo(m_sshd.workDir() + QStringLiteral("/big.bin")).size(), 2 * 1024 * 1024);
    }

    // The sftp wrapper keeps each call's arguments as passed, whatever they hold, in order,
    // until they are cleared.
    void keepsSftpArguments()
    {
        // Earlier tests called the same wrapper, and their arguments would otherwise come first in
        // the list compared below.
        m_sshd.clearBatches();
        // sftp refuses a limit of 0, and a call without a destination, at once.
        const QStringList odd{QStringLiteral("-l"), QStringLiteral("0"),
                              QStringLiteral("a line\nbreak"), QString(),
                              QStringLiteral(" 'single' \"double\" %s\\0 $HOME é ")};
        // The empty call in the middle must stay an entry of its own; the third has a valid limit
        // and fails only for want of a destination.
        const QList<QStringList> calls{odd, {}, {QStringLiteral("-l"), QStringLiteral("800")}};
        for (const QStringList &arguments : calls)
            QCOMPARE(ProcessRun::run(m_sshd.sftpWrapper(), arguments).exitCode, 1);
        QCOMPARE(m_sshd.sftpArguments(), calls);
        m_sshd.clearBatches();
        QCOMPARE(m_sshd.sftpArguments(), QList<QStringList>());
    }

    void refusesABusyPort()
    {
        QTcpServer occupant;
        // Port 0 lets the system choose a free port, which stays taken as long as occupant lives.
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        SshdFixture other;
        // Told by sshd's own message, not found out by waiting for it to listen.
        QVERIFY(!other.start(occupant.serverPort()));
        QVERIFY2(other.error().contains(QStringLiteral("busy")), qPrintable(other.error()));
        QCOMPARE(other.sshdPid(), 0);
    }

    void stopsSshdByItsOwnId()
    {
        // Kept outside the block, because the fixture that knows the id is gone when it is checked
        // again.
        qint64 pid = 0;
        {
            SshdFixture other;
            QVERIFY2(other.start(), qPrintable(other.error()));
            pid = other.sshdPid();
            QVERIFY(pid > 0);
            // Signal 0 is not delivered; kill() only reports whether the process could be
            // signalled.
            QCOMPARE(::kill(pid_t(pid), 0), 0);
        }
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        // ESRCH means that no such process is left, not merely that signalling it is forbidden. An
        // ended child that nobody had waited for would still be found, so it has been reaped too.
        QCOMPARE(errno, ESRCH);
    }
};

QTEST_GUILESS_MAIN(TestSshdFixture)
#include "tst_sshdfixture.moc"
