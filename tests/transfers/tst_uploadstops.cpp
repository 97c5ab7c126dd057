#include "ServerServicesFixture.h"
#include "TestShards.h"
#include "transfers/ExistingFile.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Uploads held in the middle of their batch by a gate the test controls, then stopped,
// cleared, resumed or cut off by the server's end, on a real sshd: nothing stands under an
// item's own name before it is whole, and what a cleared upload left on the server goes, at
// once or, when the connection was down, once it is back.
class TestUploadStops : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    QTemporaryDir m_local;
    QTemporaryDir m_state;
    quint16 m_port = 0;
    std::unique_ptr<SavedTransfers> m_keeper;
    std::unique_ptr<ServerOnSshd> m_server;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return m_server->queue(); }
    const TransferList &list() { return queue().transfers(); }

    QString local(const QString &relative) const { return m_local.filePath(relative); }
    void makeLocal(const QString &relative, const QByteArray &content)
    {
        const QString path = local(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    static QByteArray content(qsizetype size)
    {
        QByteArray bytes;
        for (qsizetype at = 0; bytes.size() < size; ++at)
            bytes += QByteArray::number(at) + '\n';
        return bytes.left(size);
    }
    QString hashOf(const QString &relative) const
    {
        return QString::fromLatin1(
            remote(QStringLiteral("sha256sum -- ") + Shell::quoted(relative)).left(64));
    }
    QString localHash(const QString &relative) const
    {
        QFile file(local(relative));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                             .toHex())
                   : QString();
    }
    // The hidden names of ours in a server folder below the test's.
    QStringList hidden(const QString &folder = QStringLiteral(".")) const
    {
        return names(folder).filter(QRegularExpression(QStringLiteral("^\\..*\\.quillmere-")));
    }

    // Uploads the local item into the test's folder and waits until its batch is held by the
    // gate (or the entry ended); its id.
    void heldUpload(const QString &item, QUuid &id)
    {
        m_server->queue().upload({local(item)}, m_work);
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        id = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(m_sshd.gate().held() || !list().find(id)->isPending(),
                                 QuillmereTryMs);
        QVERIFY2(m_sshd.gate().held(), qPrintable(list().find(id)->error.value_or(QString())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        startServer();
        m_port = m_sshd.port();
    }
    void init()
    {
        if (!m_sshd.port())
            QVERIFY2(m_sshd.start(m_port), qPrintable(m_sshd.error()));
        resetWork();
        QVERIFY(QDir(m_local.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_local.path()));
        // The saved transfers are written as soon as they change.
        m_keeper = std::make_unique<SavedTransfers>(settings(), 0);
        m_server = server();
        startAtWork(*m_server);
    }
    void cleanup()
    {
        closeServer(m_server);
        m_keeper.reset();
        m_sshd.gate().open();
    }

    // A new file in a folder merged into the server's goes to a hidden name first: held once
    // its content is all there, nothing stands under its own name. Stopped then, clearing
    // removes it; a resume sends it whole again and it takes its name.
    void newFileInMerge_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::newRow("cleared") << false;
        QTest::newRow("resumed") << true;
    }
    void newFileInMerge()
    {
        QFETCH(bool, resume);
        settings().set(Settings::FilesExisting, ExistingFile::Skip);
        remote(QStringLiteral("mkdir H && printf kept > H/kept"));
        makeLocal(QStringLiteral("H/kept"), "not sent");
        makeLocal(QStringLiteral("H/big.bin"), content(300000));
        m_sshd.gate().holdAfter(QStringLiteral("put "));
        QUuid id;
        heldUpload(QStringLiteral("H"), id);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(names(QStringLiteral("H")).filter(QStringLiteral("big.bin")).size(), 1);
        QVERIFY(!names(QStringLiteral("H")).contains(QStringLiteral("big.bin")));
        QCOMPARE(hidden(QStringLiteral("H")).size(), 1);

        queue().stop(id);
        QVERIFY(list().find(id)->isStopped());
        QTRY_VERIFY_WITH_TIMEOUT(queue().slots().going().isEmpty(), QuillmereTryMs);
        QVERIFY(!names(QStringLiteral("H")).contains(QStringLiteral("big.bin")));
        if (!resume) {
            queue().clearFailed();
            QTRY_COMPARE_WITH_TIMEOUT(names(QStringLiteral("H")),
                                      QStringList{QStringLiteral("kept")}, QuillmereTryMs);
            return;
        }
        queue().resume(id);
        QTRY_VERIFY_WITH_TIMEOUT(list().find(id)->isDone() || list().find(id)->error,
                                 QuillmereTryMs);
        QVERIFY2(list().find(id)->isDone(), qPrintable(list().find(id)->error.value_or(QString())));
        QCOMPARE(names(QStringLiteral("H")),
                 (QStringList{QStringLiteral("big.bin"), QStringLiteral("kept")}));
        QCOMPARE(hashOf(QStringLiteral("H/big.bin")), localHash(QStringLiteral("H/big.bin")));
        QCOMPARE(remote(QStringLiteral("cat H/kept")), QByteArray("kept"));
    }

    // A new folder beside a name that prints lines of its own in a listing goes, as any new
    // folder, whole to a hidden folder first; stopped and cleared, nothing of it stays.
    void newFolderBesideABrokenListing()
    {
        remote(QStringLiteral("printf x > \"$(printf 'prompt\\nsftp> ls -lan')\""));
        makeLocal(QStringLiteral("N/a"), "a");
        makeLocal(QStringLiteral("N/b"), "b");
        m_sshd.gate().holdAfter(QStringLiteral("put "));
        QUuid id;
        heldUpload(QStringLiteral("N"), id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!names().contains(QStringLiteral("N")));
        const QStringList hiddenFolders = hidden();
        QCOMPARE(hiddenFolders.size(), 1);
        QVERIFY(hiddenFolders.first().startsWith(QStringLiteral(".N.quillmere-")));

        queue().stop(id);
        QTRY_VERIFY_WITH_TIMEOUT(queue().slots().going().isEmpty(), QuillmereTryMs);
        queue().clearFailed();
        QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{QStringLiteral("prompt\nsftp> ls -lan")},
                                  QuillmereTryMs);
    }

    // An upload cut off by the server's end while its content lay at its hidden name, then
    // cleared while the connection is down: the hidden item is removed once the server is
    // back, at the server's next connection or, after a quit, at the next start's.
    void clearedWhileDown_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("quit");
        QTest::newRow("a new file, reconnected") << QStringLiteral("big.bin") << false;
        QTest::newRow("a new file, after a quit") << QStringLiteral("big.bin") << true;
        QTest::newRow("a new folder, reconnected") << QStringLiteral("N") << false;
        QTest::newRow("a new folder, after a quit") << QStringLiteral("N") << true;
    }
    void clearedWhileDown()
    {
        QFETCH(QString, item);
        QFETCH(bool, quit);
        if (item == QLatin1String("N")) {
            makeLocal(QStringLiteral("N/a"), "a");
            makeLocal(QStringLiteral("N/b"), "b");
        } else {
            makeLocal(item, content(300000));
        }
        m_sshd.gate().holdAfter(QStringLiteral("put "));
        QUuid id;
        heldUpload(item, id);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(hidden().size(), 1);
        const QString left = hidden().first();

        // sftp, waiting at the gate for its next line, finds the connection gone with it.
        m_sshd.killWithConnections();
        m_sshd.gate().open();
        QTRY_VERIFY_WITH_TIMEOUT(list().find(id)->error, QuillmereTryMs);
        queue().clearFailed();
        QCOMPARE(list().count(), 0);
        // Remembered among the saved transfers, marked as cleared.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<QueuedTransfer> saved = QueuedTransfer::load(settings());
                return saved.size() == 1 && saved.first().cleared &&
                       saved.first().temp == m_work + QLatin1Char('/') + left;
            }(),
            QuillmereTryMs);
        QVERIFY2(m_sshd.start(m_port), qPrintable(m_sshd.error()));
        QCOMPARE(hidden(), QStringList{left});

        if (quit) {
            // The same server at the next start.
            const Host server = m_server->host();
            m_keeper->saveForQuit();
            awaitTask(m_server->close());
            m_server.reset();
            m_keeper.reset();
            m_keeper = std::make_unique<SavedTransfers>(settings(), 0);
            m_server = m_servers.server(server, settings(), m_work);
            startAtWork(*m_server);
        } else {
            awaitTask(m_server->shown().reconnect());
            QVERIFY(m_server->shown().isReady());
        }
        QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList(), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(QueuedTransfer::load(settings()).isEmpty(), QuillmereTryMs);
        QCOMPARE(list().count(), 0);
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestUploadStops)
#include "tst_uploadstops.moc"
