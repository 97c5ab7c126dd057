/*
 * Runs SFTPConnection against a real sshd on this machine, with the fixture's wrappers in place of
 * the plain ssh and sftp programs. A test usually takes a fresh socket path, connects, runs shell
 * scripts or batches over the master, closes the connection and then ends the master separately.
 * As the server's files are local files, results are checked directly on disk, and the number of
 * sftp runs is read from the fixture. The programs and askpass are global settings, put back by
 * init() before each test. filesAsRoot also needs sudo and the right to write to /etc/sudoers.d.
 */
#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SignalProcess.h"
#include "SocketFile.h"
#include "SshdFixture.h"
#include "model/Host.h"
#include "platform/AwaitGuard.h"
#include "platform/Cancellation.h"
#include "platform/OpenSSH.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// The file side's master connection and remote shell against a real sshd: the control
// socket found, replaced or joined, ssh's complaints as messages, the shell's output and
// errors, the closed connection, and files as root through the server's real sudo.
class TestSFTPConnection : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    // Holds the control sockets, wrappers and askpass scripts, and removes them all at the end.
    // The path is short because a Unix socket's path has to fit in about a hundred bytes.
    QTemporaryDir m_dir{QStringLiteral("/tmp/qm-conn-XXXXXX")};
    // Shared by newSocket() and serverFolder(), so a number is used once in either; the names stay
    // unique but may skip numbers.
    int m_sockets = 0;

    // The name given here is the one that the expected messages contain, as in "Couldn't connect
    // to Fixture."
    Host fixtureServer() const { return m_sshd.server(QStringLiteral("Fixture")); }

    // Only makes up a path that nothing has used yet; the file itself appears when a master
    // listens there or a test puts one in its place.
    QString newSocket() { return m_dir.filePath(QStringLiteral("s%1").arg(++m_sockets)); }

    // Asks the master to exit through its control socket, so it works only while that socket is
    // there. The outcome is not checked: a master that is already gone must not fail the test that
    // cleans up after it.
    void endMaster(const Host &host, const QString &socket) const
    {
        ProcessRun::run(m_sshd.sshWrapper(),
                        QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                            Host::shared(socket) + QStringList{host.destination()});
    }

    // An ssh (or sftp) wrapper that passes extra options before the caller's.
    QString sshWith(const QString &name, const QString &options,
                    const QString &program = QStringLiteral("ssh")) const
    {
        // ssh keeps the first value it gets for an option, so the extra ones win over the
        // caller's. They stand unquoted in the script, so that the shell splits a string such as
        // "-o LogLevel=QUIET" into separate arguments.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // All three values go in with one arg() call, so a percent sign in the path or the options
        // is not taken for a placeholder.
        file.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/%3 -F '%1' %2 \"$@\"\n")
                       .arg(m_sshd.clientConfig(), options, program)
                       .toUtf8());
        // The script is flushed and closed when file goes out of scope on return, before a caller
        // can run it; Linux refuses to execute a file that is still open for writing.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Logins by password whose askpass program never answers: ssh waits, and so does
    // connect. The askpass writes its pid beside itself (the returned path + ".pid").
    QString hangAtThePassword(const QString &name) const
    {
        const QString hang = m_dir.filePath(name);
        QFile script(hang);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // Written whole under another name first: the test reads the file once it is there.
        script.write("#!/bin/sh\necho $$ > \"$0.pid.part\" && mv \"$0.pid.part\" \"$0.pid\"\n"
                     "exec sleep 300\n");
        // Closed before ssh can run it, since a script still open for writing can't be executed.
        // Its exec lets sleep take over the shell's process, so the pid written to the file stays
        // the right one to signal for as long as sleep runs.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        OpenSSH::setAskpass(hang);
        // With keys turned off ssh falls back to the password and so to the askpass program. The
        // setting lasts until init() restores the fixture's programs.
        OpenSSH::setPrograms(
            sshWith(QStringLiteral("ssh-password"), QStringLiteral("-o PubkeyAuthentication=no")),
            m_sshd.sftpWrapper());
        return hang;
    }

    // ssh's askpass child is ours to end; false when its pid is not to be found.
    static bool endAskpass(const QString &hang)
    {
        QFile pidFile(hang + QStringLiteral(".pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        // Text that is not a number reads as 0, which the return value reports as a pid not found.
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        // Gone with ssh already, or not: either way no other process may get the signal.
        signalProcess(pid, SIGTERM);
        return pid > 0;
    }

    // Connects, noting how the wait ended: "done", "cancelled", "gone" (the connection was
    // deleted meanwhile) or "failed".
    static QCoro::Task<> awaitLogin(SFTPConnection *connection, Cancellation *cancellation,
                                    QString *ended)
    {
        // The tests start this without awaiting it: it runs until connect first suspends, then
        // goes on from the event loop. Whatever ended points to must therefore live until it is
        // filled in, which is why the tests wait for that. The last handler catches the rest, so
        // no exception is lost in a task that nobody awaits.
        try {
            co_await connection->connect(0, cancellation);
            *ended = QStringLiteral("done");
        } catch (const Cancelled &) {
            *ended = QStringLiteral("cancelled");
        } catch (const AwaitGuard::Gone &) {
            *ended = QStringLiteral("gone");
        } catch (...) {
            *ended = QStringLiteral("failed");
        }
    }

    static quint16 closedPort()
    {
        // Listening without a port number lets the system choose a free one. It is read while
        // probe still listens, as a closed server has no port to report.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort(); // closed again when probe goes
    }

    // Should not be less than SFTPConnection::Lanes: lanes are not made without a unit to fill
    // them, and the tests count one sftp run for each.
    static constexpr int UnitFiles = 12;

    // A new server folder of the test user's.
    QString serverFolder(const SshdFixture &sshd)
    {
        // The sessions log in as the test user, who could not write to a folder made by this
        // process until it is handed over.
        const QString folder = sshd.workDir() + QStringLiteral("/spread%1").arg(++m_sockets);
        QDir().mkpath(folder);
        sshd.giveToTestUser(folder);
        return folder;
    }

    // A batch that makes "in" in the server folder, puts UnitFiles local files into it, each
    // a unit (the last one missing when failing), and then renames it to "done".
    static SFTPBatch unitsBatch(const QString &local, const QString &server, bool failing)
    {
        QDir().mkpath(local);
        // Each file holds its own name, so allArrived() can tell a file that is missing, cut short
        // or swapped with another. The final rename is what shows that the lines after the units
        // ran: it turns "in" into "done".
        SFTPBatch batch;
        batch.mkdir(server + QStringLiteral("/in"));
        for (int file = 0; file < UnitFiles; ++file) {
            const QString name = QStringLiteral("f%1").arg(file);
            QFile written(local + QLatin1Char('/') + name);
            if (written.open(QIODevice::WriteOnly))
                written.write(name.toUtf8());
            // Only the last unit, number 11, can fail: its put names a local file "missing" that
            // nobody makes, while the real f11 is still written.
            const bool missing = failing && file == UnitFiles - 1;
            batch.unit().put(local + QLatin1Char('/') +
                                 (missing ? QStringLiteral("missing") : name),
                             server + QStringLiteral("/in/") + name);
        }
        return batch.gathered().rename(server + QStringLiteral("/in"),
                                       server + QStringLiteral("/done"), SFTPBatch::Rename::Plain);
    }

    // Every file of unitsBatch in "done", whole.
    static bool allArrived(const QString &server)
    {
        // Looks in "done", so it fails both when a file is wrong and when the closing rename never
        // ran. The warning names the first file at fault, which the bare result would not.
        for (int file = 0; file < UnitFiles; ++file) {
            const QString name = QStringLiteral("f%1").arg(file);
            QFile arrived(server + QStringLiteral("/done/") + name);
            if (!arrived.open(QIODevice::ReadOnly) || arrived.readAll() != name.toUtf8()) {
                qWarning() << "not arrived:" << arrived.fileName();
                return false;
            }
        }
        return true;
    }

    void installSudoers(const QString &path, bool noPassword)
    {
        // sudo takes a sudoers file only with strict ownership and modes, so it is made readable
        // for owner and group and writable for nobody. Without the rule the file holds just a
        // comment, which leaves the test user no way to use sudo without a password.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (noPassword)
            file.write(SshdFixture::testUser().toUtf8() + " ALL=(root) NOPASSWD: ALL\n");
        else
            file.write("# nothing allowed\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One server serves all tests that don't need a configuration of their own. If it doesn't
        // start, QtTest runs none of the test functions.
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
    }

    void init()
    {
        // Runs before each test and each data row, and undoes the wrappers, askpass scripts and
        // separate servers a previous one set. With /bin/false as askpass, a password prompt fails
        // at once instead of waiting for someone to answer.
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
    }

    void connectsAndLeavesNoLog()
    {
        const Host host = fixtureServer();
        const QString socket = newSocket();
        {
            // The inner block ends the connection object before the master is told to exit, so the
            // destructor also runs while the master is still there.
            SFTPConnection connection(host, socket);
            QVERIFY(!connection.isRunning());
            awaitTask(connection.connect(0));
            QVERIFY(connection.isRunning());
            QVERIFY(isSocket(socket));
            QVERIFY(!QFile::exists(connection.logPath()));
            // No server command is set, because this host does not ask for files as root;
            // filesAsRoot() covers the other case.
            QVERIFY(!connection.server());
            QCOMPARE(awaitTask(connection.shell(QStringLiteral("id -un"))),
                     SshdFixture::testUser());

            connection.close();
            QVERIFY(!connection.isRunning());
            QVERIFY(!QFile::exists(connection.logPath()));
            connection.close(); // twice does nothing more
            QVERIFY(!QFile::exists(connection.logPath()));
        }
        endMaster(host, socket);
    }

    void closeWithoutConnectTouchesNothingElse()
    {
        // A plain file of someone else's at the socket path: a connection that never connected has
        // no claim to it, so close() has to leave it alone.
        const QString socket = newSocket();
        QFile other(socket);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        SFTPConnection connection(fixtureServer(), socket);
        connection.close();
        QVERIFY(QFile::exists(socket)); // close never deletes the socket
        QVERIFY(!connection.isRunning());
    }

    void deadSocketIsReplaced()
    {
        // What a master that died leaves: a file at the socket path nobody answers at.
        const Host host = fixtureServer();
        const QString socket = newSocket();
        QFile stale(socket);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        // isSocket() tells the outcomes apart: the path existed before connecting, so its mere
        // existence would prove nothing, but it was a plain file then.
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        QVERIFY(isSocket(socket));
        QVERIFY(m_sshd.masterPid(socket) > 0);
        QCOMPARE(awaitTask(connection.shell(QStringLiteral("echo ok"))), QStringLiteral("ok"));
        connection.close();
        endMaster(host, socket);
    }

    void liveSocketIsJoined()
    {
        // A master the window's terminal started first serves the file side too.
        const Host host = fixtureServer();
        const QString socket = newSocket();
        // -N runs no command and -f sends ssh to the background after logging in, so the wrapper
        // returns with status 0 while the master goes on.
        QStringList pane{QStringLiteral("-f"), QStringLiteral("-N")};
        pane << host.sshArgs(0, socket);
        const ProcessRun started = ProcessRun::run(m_sshd.sshWrapper(), pane);
        QVERIFY2(started.exitCode == 0, started.err.constData());
        QTRY_VERIFY(isSocket(socket));
        const qint64 before = m_sshd.masterPid(socket);
        QVERIFY(before > 0);

        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        // The same pid before and after shows that connect used the running master; a second one
        // at this socket would have a pid of its own.
        QCOMPARE(m_sshd.masterPid(socket), before);
        QCOMPARE(awaitTask(connection.shell(QStringLiteral("echo joined"))),
                 QStringLiteral("joined"));
        connection.close();
        endMaster(host, socket);
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        // A port can be chosen only when the test runs, so the rows just ask for a closed one, and
        // a message that names it has %1 in its place.
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("sshOptions");
        QTest::addColumn<QString>("message");

        // At LogLevel=QUIET ssh gives no reason, so the message has to be made up from the host's
        // name, or from its address where the name is empty, as in the next row.
        QTest::newRow("closed port, quiet ssh")
            << "Fixture" << SshdFixture::testUser() << true << "-o LogLevel=QUIET"
            << "Couldn't connect to Fixture.";
        QTest::newRow("no name: the address")
            << "" << SshdFixture::testUser() << true << "-o LogLevel=QUIET"
            << "Couldn't connect to 127.0.0.1.";
        QTest::newRow("closed port: ssh's own line")
            << "Fixture" << SshdFixture::testUser() << true << ""
            << "ssh: connect to host 127.0.0.1 port %1: Connection refused";
        // Without keys the password is left, and the askpass program set by init() gives none, so
        // the server refuses the login. The text is ssh's own, passed on unchanged.
        QTest::newRow("refused login: ssh's own line")
            << "Fixture"
            << "nobody-here" << false << "-o PubkeyAuthentication=no"
            << "nobody-here@127.0.0.1: Permission denied (publickey,password).";
    }

    void connectFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(bool, closedPort);
        QFETCH(QString, sshOptions);
        QFETCH(QString, message);

        Host host = fixtureServer();
        host.name = name;
        host.user = user;
        // The fetched column hides the static function of the same name, hence the class name in
        // the call.
        if (closedPort)
            host.port = TestSFTPConnection::closedPort();
        OpenSSH::setPrograms(sshWith(QStringLiteral("ssh-failing"), sshOptions),
                             m_sshd.sftpWrapper());
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        try {
            awaitTask(connection.connect(0));
            QFAIL("connected");
        } catch (const RemoteFailure &failure) {
            // The port is filled in only where the message has a place for it, because arg() warns
            // about a string without one.
            QCOMPARE(failure.message(),
                     message.contains(QLatin1String("%1")) ? message.arg(host.port) : message);
        }
        // A failed connect has to leave things as if it had never been tried: nothing running, no
        // log and no socket that a later connection could mistake for a master.
        QVERIFY(!connection.isRunning());
        QVERIFY(!QFile::exists(connection.logPath()));
        QVERIFY(!QFile::exists(socket));
    }

    void cancelWhileLoggingIn()
    {
        // The askpass program never answers: ssh waits, and so does connect, until cancelled.
        const QString hang = hangAtThePassword(QStringLiteral("askpass-hang"));
        QVERIFY(!hang.isEmpty());

        SFTPConnection connection(fixtureServer(), newSocket());
        Cancellation cancellation;
        QString ended;
        // Returns as soon as connect first waits, leaving the login to go on in the event loop
        // while the test continues.
        awaitLogin(&connection, &cancellation, &ended);
        // The pid file shows that ssh has reached the password prompt, so the cancel below is sure
        // to come in the middle of the login and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hang + QStringLiteral(".pid")), QuillmereTryMs);
        QVERIFY(connection.isRunning());
        cancellation.cancel();
        QTRY_VERIFY(!ended.isEmpty());
        QCOMPARE(ended, QStringLiteral("cancelled"));
        QVERIFY(!connection.isRunning());
        QVERIFY(!QFile::exists(connection.logPath()));
        // The askpass is a child of ssh and may outlive it, in which case it would sleep on for
        // the rest of its 300 seconds.
        QVERIFY(endAskpass(hang));
    }

    // A connection deleted while it logs in (its browser replaced or its window closed) ends
    // the waiting connect, touching nothing of the deleted object.
    void deletedWhileLoggingIn()
    {
        const QString hang = hangAtThePassword(QStringLiteral("askpass-hang-deleted"));
        QVERIFY(!hang.isEmpty());

        auto *connection = new SFTPConnection(fixtureServer(), newSocket());
        QString ended;
        // No cancellation is passed, so the login can end as "gone" only through the delete below.
        // The coroutine still waits inside connect() at that moment and must not use the object
        // when it wakes.
        awaitLogin(connection, nullptr, &ended);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hang + QStringLiteral(".pid")), QuillmereTryMs);
        QVERIFY(connection->isRunning());
        delete connection;
        QTRY_VERIFY(!ended.isEmpty());
        QCOMPARE(ended, QStringLiteral("gone"));
        QVERIFY(endAskpass(hang));
    }

    void shell_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("output");

        // The script prints a and two line feeds, and just the last one goes: output that really
        // ends in an empty line keeps it.
        QTest::newRow("one trailing line feed removed") << "printf 'a\\n\\n'"
                                                        << "a\n";
        QTest::newRow("no line feed") << "printf 'x'"
                                      << "x";
        QTest::newRow("nothing else trimmed") << "printf '  a  \\n'"
                                              << "  a  ";
        // read meets the end of its input at once and leaves the variable empty, so the brackets
        // print with nothing between them. Were the input left open, read would wait and the test
        // would hang.
        QTest::newRow("standard input is empty, the rest runs")
            << "read line; echo \"[$line]\"; echo after"
            << "[]\nafter";
        QTest::newRow("several lines") << "echo one\necho two"
                                       << "one\ntwo";
        // The octal bytes 303 251 are é in UTF-8; decoded in a one-byte encoding they would come
        // out as two characters.
        QTest::newRow("UTF-8") << "printf '\\303\\251t\\303\\251'"
                               << "été";
    }

    void shell()
    {
        QFETCH(QString, script);
        QFETCH(QString, output);
        const Host host = fixtureServer();
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        QCOMPARE(awaitTask(connection.shell(script)), output);
        connection.close();
        endMaster(host, socket);
    }

    void shellFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");

        // A status other than 0 makes the script fail. Unlike the output of a script that
        // succeeds, its standard error is trimmed on both sides before it becomes the message.
        QTest::newRow("standard error, trimmed") << "echo '  oops ' >&2; exit 1"
                                                 << "oops";
        // What the script wrote to standard output doesn't stand in for a missing reason: the
        // message stays empty, and a caller has to allow for that.
        QTest::newRow("no standard error") << "echo out; exit 3"
                                           << "";
    }

    void shellFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        const Host host = fixtureServer();
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        try {
            awaitTask(connection.shell(script));
            QFAIL("no failure");
        } catch (const RemoteFailure &failure) {
            QCOMPARE(failure.message(), message);
            QCOMPARE(failure.kind(), RemoteFailure::Kind::Other);
        }
        connection.close();
        endMaster(host, socket);
    }

    void closedConnection()
    {
        const Host host = fixtureServer();
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        const QString closed = QStringLiteral("The connection to Fixture was closed.");
        // Before the first connect there is no master either, and the failure is the same as after
        // one has died, so callers need to handle one kind only.
        try {
            awaitTask(connection.shell(QStringLiteral("true")));
            QFAIL("a shell without a master");
        } catch (const RemoteFailure &failure) {
            QCOMPARE(failure.message(), closed);
            QCOMPARE(failure.kind(), RemoteFailure::Kind::Closed);
        }

        awaitTask(connection.connect(0));
        const qint64 master = m_sshd.masterPid(socket);
        QVERIFY(master > 0);
        // Killed outright, as a crash ends it: a master told to end (SIGTERM) the moment its
        // socket appears was seen to go on under load, still setting itself up.
        QVERIFY(signalProcess(master, SIGKILL));
        // Should the session outlive its master, say which of them is still there.
        const auto left = [&] {
            // Signal 0 is not delivered; kill merely reports whether the process exists. One that
            // has ended but has not been waited for still counts as running here.
            return QStringLiteral("master %1 %2, socket %3")
                .arg(master)
                .arg(::kill(pid_t(master), 0) == 0 ? QStringLiteral("still running")
                                                   : QStringLiteral("gone"))
                .arg(QFileInfo::exists(socket) ? QStringLiteral("still there")
                                               : QStringLiteral("removed"));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(!connection.isRunning(), qPrintable(left()), QuillmereTryMs);
        // A shell and an sftp run go through different calls but must give the same message and
        // kind, so both are tried in turn.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0)
                    awaitTask(connection.shell(QStringLiteral("true")));
                else
                    awaitTask(connection.run({QStringLiteral("pwd")}));
                QFAIL("ran without a master");
            } catch (const RemoteFailure &failure) {
                QCOMPARE(failure.message(), closed);
                QCOMPARE(failure.kind(), RemoteFailure::Kind::Closed);
            }
        }
        // A master killed outright has no chance to remove its own socket file.
        QFile::remove(socket);
    }

    // A server that takes one session per connection has none left after the master's own:
    // every shell and sftp run over the master is refused, and says so by its kind.
    void refusedSession()
    {
        // Needs a server of its own, as sshd reads its configuration when it starts; the extra
        // lines therefore have to be set before start(). usePrograms() then points ssh and sftp to
        // it until the next init().
        SshdFixture single;
        single.setExtraConfig(
            QStringLiteral("Match User %1\n    MaxSessions 1\n").arg(SshdFixture::testUser()));
        QVERIFY2(single.start(), qPrintable(single.error()));
        single.usePrograms();
        const Host host = single.server(QStringLiteral("Fixture"));
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        const QString refused = QStringLiteral("Fixture refused one more session on this "
                                               "connection: too many are open at once "
                                               "(MaxSessions).");
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0)
                    awaitTask(connection.shell(QStringLiteral("true")));
                else
                    awaitTask(connection.run({QStringLiteral("pwd")}));
                QFAIL("a session beyond MaxSessions ran");
            } catch (const RemoteFailure &failure) {
                QCOMPARE(failure.message(), refused);
                // The kind is what lets a caller tell a busy server from a broken connection: here
                // the master is well, and a run may succeed once another session has ended.
                QCOMPARE(failure.kind(), RemoteFailure::Kind::SessionRefused);
            }
        }
        connection.close();
        endMaster(host, socket);
    }

    // The units of a batch run in several sessions at once, the lines before them first and
    // those after them once all have ended. What a server with fewer sessions than lanes
    // refuses goes in one session after the others; a unit that fails fails the run, and the
    // lines after the units never run.
    void spreadRun_data()
    {
        QTest::addColumn<int>("maxSessions"); // 0: the server's default
        QTest::addColumn<bool>("failing");
        QTest::newRow("side by side") << 0 << false;
        // The master's own session counts too, so 3 leaves two for sftp at a time, fewer than the
        // lanes want.
        QTest::newRow("fewer sessions than lanes") << 3 << false;
        QTest::newRow("a unit fails") << 0 << true;
    }
    void spreadRun()
    {
        QFETCH(int, maxSessions);
        QFETCH(bool, failing);
        // Declared out here, not in the block that starts it, because sshd points to it until the
        // end of the test. Without a limit it is never started and the shared server is used.
        SshdFixture limited;
        const SshdFixture *sshd = &m_sshd;
        if (maxSessions > 0) {
            limited.setExtraConfig(QStringLiteral("Match User %1\n    MaxSessions %2\n")
                                       .arg(SshdFixture::testUser())
                                       .arg(maxSessions));
            QVERIFY2(limited.start(), qPrintable(limited.error()));
            limited.usePrograms();
            sshd = &limited;
        }
        QTemporaryDir local;
        const QString server = serverFolder(*sshd);
        const SFTPBatch batch = unitsBatch(local.path(), server, failing);
        const Host host = sshd->server(QStringLiteral("Fixture"));
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        // Forgets the runs recorded so far, so that the count below holds just those this batch
        // makes.
        sshd->clearBatches();
        // The failure is kept and looked at later: a check that fails returns from the test at
        // once, and the connection and master should be ended before that can happen.
        std::optional<QString> failure;
        try {
            awaitTask(connection.run(batch.runnable()));
        } catch (const RemoteFailure &failed) {
            failure = failed.message();
        }
        const int runs = int(sshd->sftpArguments().size());
        connection.close();
        endMaster(host, socket);

        if (failing) {
            QVERIFY(failure);
            QVERIFY2(failure->contains(QStringLiteral("missing")), qPrintable(*failure));
            // The mkdir before the units has run and the rename after them has not: "in" is still
            // there under its first name.
            QVERIFY(QFileInfo::exists(server + QStringLiteral("/in")));
            QVERIFY(!QFileInfo::exists(server + QStringLiteral("/done")));
            // The mkdir, and a session for each lane.
            QCOMPARE(runs, 1 + SFTPConnection::Lanes);
            return;
        }
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(allArrived(server));
        // One run for the mkdir, one for each lane and one for the closing rename. With a session
        // limit, refused units go in a further run, and how many lanes are refused can vary, so
        // only the lower bound is checked.
        if (maxSessions == 0)
            QCOMPARE(runs, 1 + SFTPConnection::Lanes + 1);
        else
            QVERIFY(runs >= 1 + SFTPConnection::Lanes + 1);
    }

    // Two runs at once on one connection: the first takes every lane, the second finds none
    // free and runs whole; both arrive.
    void runsShareTheLanes()
    {
        QTemporaryDir local;
        const QString first = serverFolder(m_sshd);
        const QString second = serverFolder(m_sshd);
        const SFTPBatch one = unitsBatch(local.filePath(QStringLiteral("one")), first, false);
        const SFTPBatch other = unitsBatch(local.filePath(QStringLiteral("other")), second, false);
        const Host host = fixtureServer();
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        m_sshd.clearBatches();
        // A QCoro task starts running when it is called, so the first run has taken its lanes
        // before the second asks for any. Awaiting the first before starting the second would run
        // them one after the other and test nothing shared.
        QCoro::Task<QString> running = connection.run(one.runnable());
        QCoro::Task<QString> whole = connection.run(other.runnable());
        awaitTask(std::move(running));
        awaitTask(std::move(whole));
        const int runs = int(m_sshd.sftpArguments().size());
        connection.close();
        endMaster(host, socket);
        QVERIFY(allArrived(first));
        QVERIFY(allArrived(second));
        // The first run makes 1 + Lanes + 1 sessions, for the mkdir, the lanes and the rename; the
        // second puts all of its lines into a single one.
        QCOMPARE(runs, 1 + SFTPConnection::Lanes + 1 + 1);
    }

    void noSecondLoginWithoutTheSocket()
    {
        // The master runs, but its socket is gone: a child must fail, not log in again with
        // the destination alone (which here would reach the server: its port is configured).
        const QString port = QStringLiteral("-o Port=%1").arg(m_sshd.port());
        // Both programs know the right port by themselves, so a second login really could succeed
        // here; without that, a child would fail for lack of a port and the test would pass for
        // the wrong reason.
        OpenSSH::setPrograms(sshWith(QStringLiteral("ssh-port"), port),
                             sshWith(QStringLiteral("sftp-port"), port, QStringLiteral("sftp")));
        const Host host = fixtureServer();
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        awaitTask(connection.connect(0));
        const qint64 master = m_sshd.masterPid(socket);
        QVERIFY(master > 0);
        QVERIFY(QFile::remove(socket));
        // The master process doesn't depend on its socket file, so the connection still counts as
        // running; only new sessions have no way to reach it.
        QVERIFY(connection.isRunning());
        const QString marker = QStringLiteral("logged-in-again");
        bool failed = false;
        try {
            awaitTask(connection.shell(QStringLiteral("echo ") + marker));
        } catch (const RemoteFailure &) {
            failed = true;
        }
        QVERIFY(failed);
        try {
            const QString output = awaitTask(connection.run({QStringLiteral("pwd")}));
            // Reached only if sftp logged in on its own; its output goes into the message to show
            // what it got.
            QFAIL(qPrintable(QStringLiteral("sftp ran: ") + output));
        } catch (const RemoteFailure &) {
        }
        connection.close();
        // endMaster() can't be used, as it would need the socket that was removed, so the master
        // is ended by its pid.
        signalProcess(master, SIGTERM);
    }

    void filesAsRoot_data()
    {
        QTest::addColumn<bool>("noPassword");
        QTest::newRow("sudo without a password") << true;
        QTest::newRow("sudo asks for a password") << false;
    }

    void filesAsRoot()
    {
        QFETCH(bool, noPassword);
        if (!QFileInfo(QStringLiteral("/usr/bin/sudo")).isExecutable())
            QFAIL("sudo is missing: the test command (scripts/deps.sh --tests) installs it");
        // Only while this test runs may the test user use sudo, and only without a password.
        const QString dropIn = QStringLiteral("/etc/sudoers.d/quillmere-test-%1")
                                   .arg(QCoreApplication::applicationPid());
        // The process id in the name keeps two test processes apart. The name must have no dot,
        // since sudo skips such files in this folder.
        installSudoers(dropIn, noPassword);
        // A failed check returns early, so the removal is tied to the scope: the right to use sudo
        // must not stay on the machine after the test.
        const auto removeDropIn = qScopeGuard([&] { QFile::remove(dropIn); });

        Host host = fixtureServer();
        host.filesAsRoot = true;
        const QString socket = newSocket();
        SFTPConnection connection(host, socket);
        if (noPassword) {
            awaitTask(connection.connect(0));
            // The command the connection starts on the server in place of the usual sftp server.
            // With -n sudo fails instead of asking, which is how the missing permission is noticed
            // in the other row.
            QCOMPARE(connection.server(), std::optional<QString>(QStringLiteral(
                                              "sudo -n /usr/lib/openssh/sftp-server")));
            const QString folder = m_sshd.workDir() + QStringLiteral("/made-by-root");
            const QString output =
                awaitTask(connection.run({QStringLiteral("mkdir \"%1\"").arg(folder)}));
            // In batch mode sftp repeats each command after its prompt, so this shows that the
            // line was read; the owner checked next shows that it ran as root.
            QVERIFY2(output.contains(QStringLiteral("sftp> mkdir")), qPrintable(output));
            QCOMPARE(QFileInfo(folder).ownerId(), 0u);
        } else {
            try {
                awaitTask(connection.connect(0));
                QFAIL("connected as root");
            } catch (const RemoteFailure &failure) {
                QCOMPARE(failure.message(),
                         QStringLiteral("sudo asks for a password on Fixture, so the files can't "
                                        "be root's. Turn off Files as root, or allow this user "
                                        "sudo without a password (NOPASSWD)."));
            }
            // The login itself worked and only sudo was refused, so the master is kept and no
            // server command is set.
            QVERIFY(connection.isRunning()); // the master stays
            QVERIFY(!connection.server());
        }
        connection.close();
        endMaster(host, socket);
    }
};

QTEST_GUILESS_MAIN(TestSFTPConnection)
#include "tst_sftpconnection.moc"
