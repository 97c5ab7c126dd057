#include "ServerServicesFixture.h"
#include "SignalProcess.h"
#include "TestShards.h"
#include "transfers/ExistingFile.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>

// Transfers cut off the hard way: the server dies with its connections, or the program that
// runs the transfer is killed. Neither may touch the file being replaced, on either side, and
// either must be resumable to the exact bytes of the source: by the same queue once the server
// is back, or by a new program from the saved record.
class TestTransferKill : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    QTemporaryDir m_local;
    QTemporaryDir m_data;
    QTemporaryDir m_state;
    quint16 m_port = 0;
    std::unique_ptr<ServerOnSshd> m_server;
    const QUuid m_host = QUuid::createUuid();

    static constexpr qint64 SourceBytes = 3000000;

    Defaults &settings() { return m_settings->defaults(); }

    static QByteArray sha(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    QByteArray remoteSha(const QString &path) const
    {
        return remote(QStringLiteral("sha256sum < ") + Shell::quoted(path) +
                      QStringLiteral(" | cut -c1-64"))
            .trimmed();
    }
    static QByteArray localBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QByteArray random(qint64 size)
    {
        QFile source(QStringLiteral("/dev/urandom"));
        return source.open(QIODevice::ReadOnly) ? source.read(size) : QByteArray();
    }

    // What one case moves, and where the old content must stay whole.
    struct Setup {
        bool upload = true;
        QString localItem;   // an upload's local item
        QString remoteItem;  // a download's server file
        QString destination; // a download's local folder
        QString result;      // where the source's bytes end up (server or local path)
        QString hidden;      // an upload's server folder that holds its hidden temporary
        QByteArray sourceSha;
        QByteArray oldSha; // the replaced file's content; empty for a new upload
    };

    Setup prepare(const QString &kind)
    {
        Setup setup;
        const QByteArray source = random(SourceBytes);
        setup.sourceSha = sha(source);
        const QByteArray old("the old content\n");
        const QString dir = m_local.filePath(QUuid::createUuid().toString(QUuid::Id128));
        if (kind == QLatin1String("new upload")) {
            setup.localItem = dir + QStringLiteral("/f");
            write(setup.localItem, source);
            setup.result = m_work + QStringLiteral("/f");
            setup.hidden = m_work;
        } else if (kind == QLatin1String("new folder")) {
            setup.localItem = dir + QStringLiteral("/d");
            write(setup.localItem + QStringLiteral("/f"), source);
            setup.result = m_work + QStringLiteral("/d/f");
            setup.hidden = m_work;
        } else if (kind == QLatin1String("safe replace")) {
            setup.localItem = dir + QStringLiteral("/f");
            write(setup.localItem, source);
            remote(QStringLiteral("printf 'the old content\\n' > f"));
            settings().set(Settings::FilesExisting, ExistingFile::Replace);
            setup.result = m_work + QStringLiteral("/f");
            setup.hidden = m_work;
            setup.oldSha = sha(old);
        } else if (kind == QLatin1String("merge")) {
            setup.localItem = dir + QStringLiteral("/d");
            write(setup.localItem + QStringLiteral("/f"), source);
            remote(QStringLiteral("mkdir d && printf 'the old content\\n' > d/f"));
            settings().set(Settings::FilesExisting, ExistingFile::Size);
            setup.result = m_work + QStringLiteral("/d/f");
            setup.hidden = m_work + QStringLiteral("/d");
            setup.oldSha = sha(old);
        } else {
            setup.upload = false;
            remote(QStringLiteral("head -c %1 /dev/urandom > f").arg(SourceBytes));
            setup.sourceSha = remoteSha(m_work + QStringLiteral("/f"));
            setup.remoteItem = m_work + QStringLiteral("/f");
            setup.destination = dir;
            setup.result = dir + QStringLiteral("/f");
            QDir().mkpath(dir);
            if (kind == QLatin1String("download")) {
                write(dir + QStringLiteral("/f"), old);
                settings().set(Settings::FilesExisting, ExistingFile::Replace);
                setup.oldSha = sha(old);
            }
        }
        return setup;
    }

    QByteArray resultSha(const Setup &setup) const
    {
        return setup.upload ? remoteSha(setup.result) : sha(localBytes(setup.result));
    }

    // Nothing but the old file holds data where the result goes, and a new upload (a new
    // folder's too) has nothing there at all: partial data lies only in hidden temporary or
    // staging names.
    void checkOldIntact(const Setup &setup)
    {
        if (!setup.oldSha.isEmpty()) {
            QCOMPARE(resultSha(setup), setup.oldSha);
            return;
        }
        const QFileInfo result(setup.result);
        const QString made =
            setup.upload ? QFileInfo(setup.localItem).fileName() : result.fileName();
        const QStringList there =
            setup.upload ? names(setup.hidden)
                         : QDir(result.path())
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(!there.contains(made), qPrintable(there.join(QLatin1Char(' '))));
    }

    // The sftp processes of a socket that still run.
    static QStringList sftpOf(const QString &socket)
    {
        QStringList found;
        QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (proc.hasNext()) {
            const QString dir = proc.next();
            QFile cmdline(dir + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = cmdline.readAll();
            if (line.contains(socket.toUtf8()) && line.contains("sftp"))
                found.append(QString::fromUtf8(line).replace(QChar(0), QChar(' ')));
        }
        return found;
    }

    QStringList clientArguments(const QString &mode, const QString &socket) const
    {
        return {mode,
                m_settings->filePath(),
                socket,
                m_host.toString(),
                QString::number(m_port),
                m_sshd.sshWrapper(),
                m_sshd.sftpWrapper(),
                m_work};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        startServer();
        m_port = m_sshd.port();
    }
    void init()
    {
        if (!m_sshd.port())
            QVERIFY2(m_sshd.startAgain(m_port), qPrintable(m_sshd.error()));
        resetWork();
    }
    void cleanup()
    {
        closeServer(m_server);
        m_settings.reset();
    }

private:
    // What is transferred when the kill comes.
    static void kinds()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind :
             {"new upload", "new folder", "safe replace", "merge", "download", "new download"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // How the program is killed: none for the server, else the client's mode: "start" saves
    // the transfers at the first progress report, "run" leaves them as the queue last saved
    // them on its own, when the batch began. One test function each, so that CTest can run
    // them side by side.
    void killed(const QString &client)
    {
        QFETCH(QString, kind);
        const Setup setup = prepare(kind);
        // The transfer holds midway until the kill.
        m_sshd.gate().close(setup.upload ? TransferGate::Way::ToServer
                                         : TransferGate::Way::FromServer);

        if (client.isEmpty()) {
            m_server = server();
            startAtWork(*m_server);
            TransferQueue &queue = m_server->queue();
            const TransferList &list = queue.transfers();
            if (setup.upload)
                m_server->queue().upload({setup.localItem}, m_work);
            else
                m_server->queue().download(m_server->pathsOf({row(*m_server, QStringLiteral("f"))}),
                                           setup.destination, false);
            QTRY_COMPARE(list.count(), 1);
            const QUuid id = list.at(0).id;
            QTRY_VERIFY_WITH_TIMEOUT(list.find(id)->progress != SFTP::Progress(), QuillmereTryMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_sshd.gate().held(), 1, QuillmereTryMs);

            m_sshd.killWithConnections();
            QTRY_VERIFY_WITH_TIMEOUT(list.find(id)->error, QuillmereTryMs);
            QVERIFY2(list.find(id)->error->startsWith(QStringLiteral("The connection to ")),
                     qPrintable(*list.find(id)->error));
            QVERIFY2(m_sshd.startAgain(m_port), qPrintable(m_sshd.error()));
            checkOldIntact(setup);

            m_sshd.gate().open();
            queue.resume(id);
            QTRY_VERIFY_WITH_TIMEOUT(list.find(id)->isDone(), 60000);
        } else {
            const QString socket = m_servers.next();
            QStringList arguments = clientArguments(client, socket);
            if (setup.upload)
                arguments << QStringLiteral("upload") << setup.localItem;
            else
                arguments << QStringLiteral("download") << setup.remoteItem << setup.destination;
            m_settings->reopen();
            QProcess program;
            program.start(QStringLiteral(TRANSFER_CLIENT), arguments);
            QVERIFY(program.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(
                program.canReadLine() || program.state() == QProcess::NotRunning, QuillmereTryMs);
            const QByteArray ready = program.readLine();
            QVERIFY2(ready.startsWith("READY"), program.readAllStandardError().constData());
            QCOMPARE(QueuedTransfer::load(m_settings->reopen()).size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(m_sshd.gate().held(), 1, QuillmereTryMs);
            // The meter runs once the server opened the file it writes: the hidden temporary
            // beside the target is there before the kill.
            if (setup.upload) {
                const QStringList there = names(setup.hidden);
                QVERIFY2(std::any_of(
                             there.cbegin(), there.cend(),
                             [](const QString &name) { return name.startsWith(QLatin1Char('.')); }),
                         qPrintable(there.join(QLatin1Char(' '))));
            }

            QVERIFY(signalProcess(program.processId(), SIGKILL));
            QVERIFY(program.waitForFinished(QuillmereTryMs));
            // No sftp of the killed program goes on writing.
            QTRY_COMPARE_WITH_TIMEOUT(sftpOf(socket), QStringList(), QuillmereTryMs);
            checkOldIntact(setup);
            // Its master would serve the next program too; end it as a machine that restarts.
            if (const qint64 master = m_sshd.masterPid(socket))
                signalProcess(master, SIGTERM);

            QProcess resumed;
            m_sshd.gate().open();
            m_settings->reopen();
            resumed.start(QStringLiteral(TRANSFER_CLIENT),
                          clientArguments(QStringLiteral("resume"), m_servers.next()));
            QVERIFY(resumed.waitForFinished(60000));
            QVERIFY2(resumed.exitStatus() == QProcess::NormalExit && resumed.exitCode() == 0,
                     qPrintable(QStringLiteral("%1 with %2: %3")
                                    .arg(resumed.exitStatus() == QProcess::NormalExit
                                             ? QStringLiteral("ended")
                                             : QStringLiteral("crashed"))
                                    .arg(resumed.exitCode())
                                    .arg(QString::fromLocal8Bit(resumed.readAllStandardError()))));
        }
        QCOMPARE(resultSha(setup), setup.sourceSha);
        // Nothing hidden is left beside the result, nor beside a new folder.
        if (setup.upload) {
            for (const QString &folder : {QFileInfo(setup.result).path(), setup.hidden}) {
                for (const QString &name : names(folder))
                    QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
            }
        } else {
            QCOMPARE(QDir(setup.destination)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("f")});
        }
    }

private Q_SLOTS:
    void serverKilled_data() { kinds(); }
    void serverKilled() { killed(QString()); }
    void programKilled_data() { kinds(); }
    void programKilled() { killed(QStringLiteral("start")); }
    void programKilledSavedAsTheBatchBegan_data() { kinds(); }
    void programKilledSavedAsTheBatchBegan() { killed(QStringLiteral("run")); }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestTransferKill)
#include "tst_transferkill.moc"
