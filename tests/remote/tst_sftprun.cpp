#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SignalProcess.h"
#include "SshdFixture.h"
#include "TransferGate.h"
#include "model/Host.h"
#include "platform/Cancellation.h"
#include "platform/OpenSSH.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPRun.h"
#include "remote/SFTPText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Delivery {
    SFTP::Progress progress;
    qint64 atMs = 0;
    QString thread;
};

struct Ended {
    bool done = false;
    bool cancelled = false;
    std::optional<QString> failure;
    QString output;
};

struct Listed {
    bool done = false;
    bool cancelled = false;
    std::optional<QString> failure;
    QList<SFTP::Listing> listings;
};

QCoro::Task<> listInto(SFTPConnection *connection, QStringList commands, Cancellation *cancellation,
                       Listed *listed)
{
    try {
        listed->listings = co_await connection->listings(commands, cancellation);
    } catch (const Cancelled &) {
        listed->cancelled = true;
    } catch (const Failure &failure) {
        listed->failure = failure.message();
    }
    listed->done = true;
}

QStringList names(const SFTP::Listing &listing)
{
    QStringList result;
    for (const RemoteFile &file : listing.files)
        result.append(file.name);
    result.sort();
    return result;
}

// A file's mode bits and its inode.
std::pair<uint, quint64> modeAndInode(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, 0};
    return {uint(status.st_mode & 07777), quint64(status.st_ino)};
}

QCoro::Task<> runInto(SFTPConnection *connection, QStringList commands, std::optional<int> limit,
                      SFTPConnection::ProgressCallback progress, Cancellation *cancellation,
                      Ended *ended)
{
    try {
        ended->output = co_await connection->run(commands, limit, progress, cancellation);
    } catch (const Cancelled &) {
        ended->cancelled = true;
    } catch (const Failure &failure) {
        ended->failure = failure.message();
    }
    ended->done = true;
}
} // namespace

// The sftp batch runner against a real sshd, through the real sftp: the batch file and the
// command line sftp gets (seen by a wrapper that records them and then runs sftp), the
// outcome of a run, cancelling before and during a run, and progress from sftp's meter. A
// run looked at while it goes is held mid-transfer by the transfer gate.
class TestSFTPRun : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    QTemporaryDir m_dir{QStringLiteral("/tmp/qm-run-XXXXXX")};
    TransferGate m_gate{m_dir.filePath(QStringLiteral("gate"))};
    Host m_host;
    QString m_socket;
    std::unique_ptr<SFTPConnection> m_connection;

    QString recorded(const char *what) const
    {
        return m_dir.filePath(QStringLiteral("sftp.") + QLatin1String(what));
    }

    QStringList recordedArguments() const
    {
        QFile file(recorded("args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

    QByteArray recordedBatch() const
    {
        QFile file(recorded("batch"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // Batch files of this socket still on disk.
    QStringList batchFiles() const
    {
        const QFileInfo socket(m_socket);
        return QDir(socket.path())
            .entryList({socket.fileName() + QStringLiteral("-*")},
                       QDir::Files | QDir::Hidden | QDir::System);
    }

    QString localFile(const QString &name, qsizetype bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'q'));
        return path;
    }

    // Ends a run started by runInto() before what it reports into goes, also when a check
    // failed meanwhile: the gate opens, the run is cancelled, and its end is awaited.
    auto endedAtLast(Cancellation &cancellation, const Ended &ended)
    {
        return qScopeGuard([this, &cancellation, &ended] {
            m_gate.open();
            cancellation.cancel();
            if (!QTest::qWaitFor([&ended] { return ended.done; }, 60000))
                qWarning("The run did not end.");
        });
    }

    qint64 recordedPid() const
    {
        QFile file(recorded("pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    // The gate that the gated sftp waits at: a FIFO this test holds open, so that the wait
    // ends when the test writes a line to it, never before.
    QString gatePath() const { return m_dir.filePath(QStringLiteral("start-gate")); }
    QString gatedWrapper() const { return m_dir.filePath(QStringLiteral("sftp-gated")); }
    QString gatedPidPath() const { return m_dir.filePath(QStringLiteral("gated.pid")); }
    qint64 gatedPid() const
    {
        QFile file(gatedPidPath());
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return text.endsWith('\n') ? text.trimmed().toLongLong() : 0;
    }
    // Held open while it lives, so that a reader waits for a line; lets the waiting go when
    // it goes, also when a test fails.
    class Gate {
    public:
        explicit Gate(const QString &path)
            : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
        {
        }
        ~Gate()
        {
            if (m_fd >= 0) {
                open();
                ::close(m_fd);
            }
        }
        Gate(const Gate &) = delete;
        Gate &operator=(const Gate &) = delete;
        bool isHeld() const { return m_fd >= 0; }
        bool open() { return ::write(m_fd, "\n", 1) == 1; }

    private:
        int m_fd;
    };
    std::unique_ptr<Gate> holdGate()
    {
        QFile::remove(gatedPidPath());
        return std::make_unique<Gate>(gatePath());
    }

    // The entries of the socket's folder, but for the notes of the wrappers.
    QStringList socketFolder() const
    {
        QStringList entries =
            QDir(QFileInfo(m_socket).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &note :
             {recorded("args"), recorded("batch"), recorded("pid"), gatedPidPath()})
            entries.removeOne(QFileInfo(note).fileName());
        return entries;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        // The real sftp, after noting its process id, its arguments and its batch file.
        const QString wrapper = m_dir.filePath(QStringLiteral("sftp-recording"));
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "d='%1'\n"
                                    "echo $$ > \"$d/sftp.pid\"\n"
                                    ": > \"$d/sftp.args\"\n"
                                    "prev=\n"
                                    "for a in \"$@\"; do\n"
                                    "  printf '%s\\n' \"$a\" >> \"$d/sftp.args\"\n"
                                    "  [ \"$prev\" = -b ] && cp \"$a\" \"$d/sftp.batch\"\n"
                                    "  prev=$a\n"
                                    "done\n")
                         .arg(m_dir.path())
                         .toUtf8() +
                     m_gate.sftpCommand(m_sshd.clientConfig()).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        OpenSSH::setPrograms(m_sshd.sshWrapper(), wrapper);
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        // The same, once the test has opened the gate.
        QFile gated(gatedWrapper());
        QVERIFY(gated.open(QIODevice::WriteOnly));
        gated.write(QStringLiteral("#!/bin/sh\n"
                                   "echo $$ > '%1'\n"
                                   "read line < '%2'\n"
                                   "exec '%3' \"$@\"\n")
                        .arg(gatedPidPath(), gatePath(), wrapper)
                        .toUtf8());
        gated.close();
        gated.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(::mkfifo(QFile::encodeName(gatePath()).constData(), 0600), 0);

        m_host = m_sshd.server(QStringLiteral("Fixture"));
        m_socket = m_dir.filePath(QStringLiteral("sock"));
        m_connection = std::make_unique<SFTPConnection>(m_host, m_socket);
        awaitTask(m_connection->connect(0));
    }

    void cleanupTestCase()
    {
        m_connection.reset();
        ProcessRun::run(m_sshd.sshWrapper(),
                        QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                            Host::shared(m_socket) + QStringList{m_host.destination()});
    }

    void init()
    {
        m_gate.open();
        for (const char *what : {"args", "batch", "pid"})
            QFile::remove(recorded(what));
        // A test that holds sftp at the gate sets the gated wrapper.
        OpenSSH::setPrograms(m_sshd.sshWrapper(), m_dir.filePath(QStringLiteral("sftp-recording")));
        QVERIFY(m_connection->isRunning());
    }

    void cleanup()
    {
        m_gate.open();
        // Removed off the window's thread once the run has ended.
        QTRY_COMPARE_WITH_TIMEOUT(batchFiles(), QStringList(), QuillmereTryMs);
    }

    void commandLineAndBatch_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("limit"); // 0: none
        QTest::addColumn<QByteArray>("batch");

        QTest::newRow("no limit") << QStringList{QStringLiteral("pwd")} << 0 << QByteArray("pwd\n");
        QTest::newRow("a limit") << QStringList{QStringLiteral("pwd"), QStringLiteral("ls")} << 1500
                                 << QByteArray("pwd\nls\n");
        QTest::newRow("no commands: one line feed") << QStringList() << 0 << QByteArray("\n");
    }

    void commandLineAndBatch()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, limit);
        QFETCH(QByteArray, batch);

        const QString output = awaitTask(
            m_connection->run(commands, limit ? std::optional<int>(limit) : std::nullopt));
        QCOMPARE(recordedBatch(), batch);
        const QStringList arguments = recordedArguments();
        QVERIFY(arguments.size() > 10);
        QCOMPARE(arguments.mid(0, 8),
                 (QStringList{"-o", "ControlPath=" + m_socket, "-o", "ControlMaster=no", "-o",
                              "ProxyCommand=false", "-o", "RemoteCommand=none"}));
        QCOMPARE(arguments.at(8), QStringLiteral("-b"));
        QVERIFY(arguments.at(9).startsWith(m_socket + QLatin1Char('-')));
        QVERIFY(QFileInfo(arguments.at(9))
                    .fileName()
                    .contains(QRegularExpression(QStringLiteral("-[0-9A-F]{8}$"))));
        QStringList tail = arguments.mid(10);
        QStringList expected;
        if (limit)
            expected << QStringLiteral("-l") << QString::number(limit);
        expected << QStringLiteral("--") << m_host.destination();
        QCOMPARE(tail, expected); // no -s without files as root
        if (commands.contains(QStringLiteral("pwd")))
            QVERIFY2(output.contains(QStringLiteral("sftp> pwd")), qPrintable(output));
    }

    void addressWithColonInBrackets()
    {
        // Over the socket the address only names the server: the live master answers.
        Host colon = m_host;
        colon.address = QStringLiteral("::1");
        SFTPConnection connection(colon, m_socket);
        awaitTask(connection.connect(0));
        awaitTask(connection.run({QStringLiteral("pwd")}));
        QCOMPARE(recordedArguments().mid(recordedArguments().size() - 2),
                 (QStringList{"--", SshdFixture::testUser() + QStringLiteral("@[::1]")}));
    }

    void batchFileIsPrivate()
    {
        // The recorded copy keeps nothing of the mode; look at the file while sftp runs, held
        // by the gate before its first byte reaches the server.
        m_gate.close(TransferGate::Way::ToServer, 0);
        Ended ended;
        Cancellation cancellation;
        const QString file = localFile(QStringLiteral("held"), 1024);
        runInto(m_connection.get(),
                {QStringLiteral("put \"%1\" \"%2/held\"").arg(file, m_sshd.workDir())},
                std::nullopt, nullptr, &cancellation, &ended);
        const auto end = endedAtLast(cancellation, ended);
        QTRY_COMPARE_WITH_TIMEOUT(m_gate.held(), 1, QuillmereTryMs);
        QVERIFY(!ended.done);
        const QStringList batches = batchFiles();
        QCOMPARE(batches.size(), 1);
        const QFileInfo info(QFileInfo(m_socket).path() + QLatin1Char('/') + batches.first());
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        cancellation.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, QuillmereTryMs);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("message");

        QTest::newRow("sftp's error line") << QStringList{QStringLiteral("ls /nonexistent-here")}
                                           << "Can't ls: \"/nonexistent-here\" not found";
        const QString longest = QStringLiteral("ls /") + QString(2046 - 4, QLatin1Char('a'));
        QTest::newRow("a longer line is refused")
            << QStringList{QStringLiteral("pwd"), longest + QLatin1Char('a')}
            << "Quillmere can't handle a path this long.";
        QTest::newRow("a longer line of multi-byte text is refused")
            << QStringList{QStringLiteral("ls /") + QString(1022, QChar(0xe9))}
            << "Quillmere can't handle a path this long.";
    }

    void failures()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, message);
        try {
            awaitTask(m_connection->run(commands));
            QFAIL("no failure");
        } catch (const RemoteFailure &failure) {
            QCOMPARE(failure.message(), message);
        }
    }

    void longestLineRunsWhole()
    {
        // sftp would run the rest of a cut line as a command of its own.
        const QString line = QStringLiteral("-ls /") + QString(2046 - 5, QLatin1Char('a'));
        const QString output = awaitTask(m_connection->run({line}));
        QVERIFY2(output.contains(QStringLiteral("sftp> ") + line), qPrintable(output.right(200)));
        QVERIFY2(!output.contains(QStringLiteral("Invalid command")),
                 qPrintable(output.right(200)));
    }

    // A listing goes into a file that is read while sftp writes it (sftp stands in here, a
    // shell that writes, waits at the gate, and writes again): the reader has the first part
    // while the program still waits, on the run's own queue, and the rest before the end is
    // told. A failure keeps all of the output; the file leaves no trace in its folder.
    void listingFileReadWhileItGrows()
    {
        const auto gate = holdGate();
        QVERIFY(gate->isHeld());
        QMutex mutex;
        QByteArray read;
        QStringList threads;
        const QString folder = m_dir.filePath(QStringLiteral("growing"));
        QVERIFY(QDir().mkpath(folder));
        QFuture<SFTPRun::Outcome> outcome;
        {
            const auto run = std::make_shared<SFTPRun>(
                [&](QByteArrayView bytes) {
                    const QMutexLocker lock(&mutex);
                    read += bytes;
                    threads.append(QThread::currentThread()->objectName());
                },
                folder);
            outcome = run->run(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf 'first\\n'; printf 'error\\r\\n' >&2; read line < '%1'; "
                                "printf 'rest\\n'; exit 3")
                     .arg(gatePath())},
                QProcessEnvironment::systemEnvironment());
            const auto readSoFar = [&] {
                const QMutexLocker lock(&mutex);
                return read;
            };
            QTRY_COMPARE(readSoFar(), QByteArray("first\nerror\r\n"));
            QVERIFY(!outcome.isFinished());
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot),
                     QStringList());
            QVERIFY(gate->open());
            QTRY_VERIFY(outcome.isFinished());
        }
        QCOMPARE(outcome.result().status, std::optional<int>(3));
        QCOMPARE(outcome.result().output, QByteArray("first\nerror\r\nrest\n"));
        const QMutexLocker lock(&mutex);
        QCOMPARE(read, QByteArray("first\nerror\r\nrest\n"));
        for (const QString &thread : std::as_const(threads))
            QCOMPARE(thread, QStringLiteral("quillmere.sftp"));
    }

    // A listing through the connection, held at the gate before sftp starts: its output goes
    // to a file without a name and of mode 0600, its only output; once let go, the listing is
    // read from it.
    void listingThroughAFile()
    {
        const QString listed = m_sshd.workDir() + QStringLiteral("/listed");
        QVERIFY(QDir().mkpath(listed));
        for (const char *name : {"one", "two words", "r\xc3\xa9sum\xc3\xa9"})
            QVERIFY(QFile(listed + QLatin1Char('/') + QString::fromUtf8(name))
                        .open(QIODevice::WriteOnly));
        const auto gate = holdGate();
        QVERIFY(gate->isHeld());
        const QStringList before = socketFolder();
        OpenSSH::setPrograms(m_sshd.sshWrapper(), gatedWrapper());
        Listed result;
        const QStringList commands{QStringLiteral("cd \"%1\"").arg(listed), QStringLiteral("pwd"),
                                   QStringLiteral("ls -lan")};
        listInto(m_connection.get(), commands, nullptr, &result);
        QTRY_VERIFY(gatedPid() > 0);
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(gatedPid());
        const auto output = modeAndInode(fds + QLatin1Char('1'));
        QCOMPARE(output.first, 0600u);
        QCOMPARE(modeAndInode(fds + QLatin1Char('2')), output);
        QVERIFY2(
            QFile::symLinkTarget(fds + QLatin1Char('1')).endsWith(QStringLiteral(" (deleted)")),
            qPrintable(QFile::symLinkTarget(fds + QLatin1Char('1'))));
        // Beside what was there, only the batch file.
        QStringList added = socketFolder();
        for (const QString &entry : before)
            added.removeOne(entry);
        QCOMPARE(added, batchFiles());
        QCOMPARE(added.size(), 1);
        QVERIFY(!result.done);
        QVERIFY(gate->open());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.failure, std::nullopt);
        QCOMPARE(result.listings.size(), 3);
        QCOMPARE(SFTP::workingDirectory(result.listings.at(1)), std::optional<QString>(listed));
        QCOMPARE(names(result.listings.at(2)),
                 (QStringList{"one", QStringLiteral("r\u00e9sum\u00e9"), "two words"}));
        QCOMPARE(socketFolder(), before);
    }

    // Cancelled while it waits at the gate: the run ends with the cancellation, the program
    // is gone, and nothing is left in the socket's folder.
    void listingCancelledWhileItRuns()
    {
        const auto gate = holdGate();
        QVERIFY(gate->isHeld());
        const QStringList before = socketFolder();
        OpenSSH::setPrograms(m_sshd.sshWrapper(), gatedWrapper());
        Cancellation cancellation;
        Listed result;
        listInto(m_connection.get(), {QStringLiteral("ls -lan /")}, &cancellation, &result);
        QTRY_VERIFY(gatedPid() > 0);
        const qint64 pid = gatedPid();
        QVERIFY(!result.done);
        cancellation.cancel();
        QTRY_VERIFY(result.done);
        QVERIFY(result.cancelled);
        QCOMPARE(result.failure, std::nullopt);
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        QCOMPARE(socketFolder(), before);
    }

    // A listing that fails says what sftp said.
    void listingFails()
    {
        Listed result;
        listInto(m_connection.get(),
                 {QStringLiteral("cd \"/nonexistent-here\""), QStringLiteral("ls -lan")}, nullptr,
                 &result);
        QTRY_VERIFY(result.done);
        QCOMPARE(result.failure,
                 std::optional<QString>(QStringLiteral("stat remote: No such file or directory")));
    }

    void successWithErrorLinesIsOutput()
    {
        // A leading "-" lets the batch go on: status 0, and the error is part of the text.
        const QString output = awaitTask(
            m_connection->run({QStringLiteral("-ls /nonexistent-here"), QStringLiteral("pwd")}));
        QVERIFY2(output.contains(QStringLiteral("not found")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Remote working directory:")), qPrintable(output));
    }

    void cancelledBeforeTheStart()
    {
        Cancellation cancellation;
        cancellation.cancel();
        Ended ended;
        runInto(m_connection.get(), {QStringLiteral("pwd")}, std::nullopt, nullptr, &cancellation,
                &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(ended.cancelled);
        QVERIFY(!QFile::exists(recorded("pid"))); // sftp never started
    }

    void cancelledWhileRunning()
    {
        // Held by the gate once part of the file has gone: the put goes on until cancelled.
        m_gate.close(TransferGate::Way::ToServer);
        const QString big = localFile(QStringLiteral("hang"), 4 * TransferGate::Part);
        Cancellation cancellation;
        Ended ended;
        runInto(m_connection.get(),
                {QStringLiteral("put \"%1\" \"%2/hang\"").arg(big, m_sshd.workDir())}, std::nullopt,
                nullptr, &cancellation, &ended);
        const auto end = endedAtLast(cancellation, ended);
        QTRY_COMPARE_WITH_TIMEOUT(m_gate.held(), 1, QuillmereTryMs);
        QVERIFY(recordedPid() > 0);
        const qint64 pid = recordedPid();
        QVERIFY(!ended.done);
        cancellation.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, QuillmereTryMs);
        QVERIFY(ended.cancelled);
        QVERIFY(!ended.failure);
        // Ended and reaped.
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        QVERIFY(m_connection->isRunning());
    }

    void progressIsPaced()
    {
        // sftp redraws its meter about once a second, also while the gate holds the put
        // midway; the gate lets it go once the meter has been delivered twice. (The limit is
        // there to be seen on sftp's command line.)
        m_gate.close(TransferGate::Way::ToServer);
        const QString big = localFile(QStringLiteral("big"), 4 * TransferGate::Part);
        QMutex mutex;
        QList<Delivery> deliveries;
        const auto delivered = [&] {
            const QMutexLocker lock(&mutex);
            return deliveries.size();
        };
        QElapsedTimer clock;
        clock.start();
        Cancellation cancellation;
        Ended ended;
        runInto(
            m_connection.get(),
            {QStringLiteral("progress"),
             QStringLiteral("put \"%1\" \"%2/big\"").arg(big, m_sshd.workDir())},
            2048,
            [&](const SFTP::Progress &progress) {
                const QMutexLocker lock(&mutex);
                deliveries << Delivery{progress, clock.elapsed(),
                                       QThread::currentThread()->objectName()};
            },
            &cancellation, &ended);
        const auto end = endedAtLast(cancellation, ended);
        QTRY_VERIFY_WITH_TIMEOUT(delivered() >= 2, 60000);
        m_gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, 60000);
        QCOMPARE(ended.failure, std::nullopt);
        QVERIFY2(ended.output.contains(QStringLiteral("Progress meter enabled")),
                 qPrintable(ended.output));
        const QStringList arguments = recordedArguments();
        QCOMPARE(arguments.mid(arguments.size() - 4),
                 (QStringList{"-l", "2048", "--", m_host.destination()}));

        const QMutexLocker lock(&mutex);
        QVERIFY2(deliveries.size() >= 2, qPrintable(QString::number(deliveries.size())));
        for (qsizetype i = 0; i < deliveries.size(); ++i) {
            QCOMPARE(deliveries[i].thread, QStringLiteral("quillmere.sftp"));
            QCOMPARE(deliveries[i].progress.file, QStringLiteral("big"));
            if (i == 0)
                continue;
            QVERIFY(!(deliveries[i].progress == deliveries[i - 1].progress));
            QVERIFY2(deliveries[i].atMs - deliveries[i - 1].atMs >= 250,
                     qPrintable(QString::number(deliveries[i].atMs - deliveries[i - 1].atMs)));
        }
        QCOMPARE(QFileInfo(m_sshd.workDir() + QStringLiteral("/big")).size(),
                 4 * TransferGate::Part);
    }

    void masterGoneIsAClosedConnection()
    {
        // A master of its own, which this test ends.
        SFTPConnection connection(m_host, m_dir.filePath(QStringLiteral("sock2")));
        awaitTask(connection.connect(0));
        // The gate holds the put midway, until the connection ends under it.
        m_gate.close(TransferGate::Way::ToServer);
        Cancellation cancellation;
        Ended ended;
        const QString big = localFile(QStringLiteral("cut"), 4 * TransferGate::Part);
        runInto(&connection, {QStringLiteral("put \"%1\" \"%2/cut\"").arg(big, m_sshd.workDir())},
                std::nullopt, nullptr, &cancellation, &ended);
        const auto end = endedAtLast(cancellation, ended);
        QTRY_COMPARE_WITH_TIMEOUT(m_gate.held(), 1, QuillmereTryMs);
        QVERIFY(recordedPid() > 0);
        // The master ends (as when the server goes away); sftp then fails.
        const ProcessRun check = ProcessRun::run(
            m_sshd.sshWrapper(), QStringList{QStringLiteral("-O"), QStringLiteral("check")} +
                                     Host::shared(connection.socket()) +
                                     QStringList{m_host.destination()});
        const qint64 master = QRegularExpression(QStringLiteral("pid=(\\d+)"))
                                  .match(QString::fromUtf8(check.err))
                                  .captured(1)
                                  .toLongLong();
        QVERIFY2(master > 0, check.err.constData());
        QVERIFY(signalProcess(master, SIGTERM));
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, QuillmereTryMs);
        QCOMPARE(ended.failure,
                 std::optional<QString>(QStringLiteral("The connection to Fixture was closed.")));
    }
};

QTEST_GUILESS_MAIN(TestSFTPRun)
#include "tst_sftprun.moc"
