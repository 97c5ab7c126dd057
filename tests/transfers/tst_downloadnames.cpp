#include "RawNames.h"
#include "ServerServicesFixture.h"
#include "remote/LocalPaths.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// A server name in a shell script: every byte written as printf's octal escape.
QString shellName(const QByteArray &bytes)
{
    QString escaped;
    for (const char byte : bytes)
        escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return QStringLiteral("\"$(printf '") + escaped + QStringLiteral("')\"");
}

// A name that would retitle and clear a terminal that shows it.
const QByteArray Hostile("evil\x1b]0;pwned\x07\x1b[2J.txt");
const QString HostileRefusal =
    QStringLiteral("Quillmere can't save “evil<U+001B>]0;pwned<U+0007><U+001B>[2J.txt” under "
                   "that name here.");

} // namespace

// Downloads of folders on a real sshd, by names as they arrive: a name that may not be a
// local one is refused even when the server took it on only after the names were checked
// (the batch held by a gate meanwhile), and nothing of it reaches the user's folder; a name
// that no batch line can carry does not keep a folder of many items from arriving.
class TestDownloadNames : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_local;
    std::unique_ptr<ServerOnSshd> m_server;

    TransferQueue &queue() { return m_server->queue(); }
    const TransferList &list() { return queue().transfers(); }
    QString local(const QString &name = {}) const
    {
        return name.isEmpty() ? m_local->path() : m_local->filePath(name);
    }
    static QList<QByteArray> namesIn(const QString &folder)
    {
        return rawNames(LocalPaths::bytes(folder));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        startServer();
    }
    void init()
    {
        resetWork();
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
    }
    void cleanup()
    {
        closeServer(m_server);
        m_sshd.gate().open();
        // Names that are not UTF-8 are beyond QTemporaryDir.
        LocalPaths::removeAll(local());
        m_local.reset();
    }

    // The names below a folder were checked before its batch; the server renamed a file in it
    // to a name that may not be a local one while the batch waited: the download fails with
    // that name's refusal, and neither the destination nor its staging folder holds anything
    // of the folder. So does a drag-out, whose item is handed over to nobody.
    void renamedMeanwhile()
    {
        remote(QStringLiteral("mkdir site && printf a > site/a && printf b > site/b"));
        m_server = server();
        startAtWork(*m_server);
        // The downloads the queue reported as arrived.
        QSignalSpy downloaded(&queue(), &FileTransfers::downloaded);
        const RemoteFile site = row(*m_server, QStringLiteral("site"));
        const QString rename =
            QStringLiteral("mv site/b ") + shellName(QByteArray("site/") + Hostile);

        m_sshd.gate().holdAfter(QStringLiteral("progress"));
        const QString into = local(QStringLiteral("into"));
        m_server->queue().download(m_server->pathsOf({site}), into, false);
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_sshd.gate().held() || list().at(0).error, QuillmereTryMs);
        QVERIFY2(m_sshd.gate().held(), qPrintable(list().at(0).error.value_or(QString())));
        remote(rename);
        m_sshd.gate().open();
        QTRY_VERIFY_WITH_TIMEOUT(!list().at(0).isPending(), QuillmereTryMs);
        QCOMPARE(list().at(0).error, std::optional<QString>(HostileRefusal));
        QCOMPARE(downloaded.size(), 0);
        const QList<QByteArray> there = namesIn(into);
        QCOMPARE(there.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.quillmere-[0-9A-F]{8}$"))
                     .match(QString::fromUtf8(there.first()))
                     .hasMatch(),
                 there.first().constData());
        QCOMPARE(namesIn(into + QLatin1Char('/') + QString::fromUtf8(there.first())),
                 QList<QByteArray>());

        // The same server name back, for the drag-out's early check to let through.
        remote(QStringLiteral("mv ") + shellName(QByteArray("site/") + Hostile) +
               QStringLiteral(" site/b"));
        m_sshd.gate().holdAfter(QStringLiteral("progress"));
        const QString drag = local(QStringLiteral("drag"));
        QCoro::Task<std::optional<QString>> delivered =
            queue().downloadOne(m_server->shown().pathOf(site), site.name, drag, true);
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(2), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_sshd.gate().held() || list().at(1).error, QuillmereTryMs);
        QVERIFY2(m_sshd.gate().held(), qPrintable(list().at(1).error.value_or(QString())));
        remote(rename);
        m_sshd.gate().open();
        QCOMPARE(awaitTask(std::move(delivered)), std::nullopt);
        QCOMPARE(list().at(1).error, std::optional<QString>(HostileRefusal));
        QCOMPARE(namesIn(drag), QList<QByteArray>());
        QCOMPARE(downloaded.size(), 0);
    }

    // A folder of many items goes in several sessions at once, one line each; an item whose
    // line would be too long keeps it from none: the folder comes whole, as one "get -r".
    void manyItemsWithALongName()
    {
        QString script = QStringLiteral("mkdir site && cd site");
        for (int n = 0; n < 40; ++n)
            script += QStringLiteral(" && printf f%1 > f%1").arg(n);
        const QString longName(255, u'*');
        script += QStringLiteral(" && printf long > ") + Shell::quoted(longName);
        remote(script);
        m_server = server();
        startAtWork(*m_server);
        m_server->queue().download(m_server->pathsOf({row(*m_server, QStringLiteral("site"))}),
                                   local(), false);
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().at(0).isPending(), QuillmereTryMs);
        QVERIFY2(list().at(0).isDone(), qPrintable(list().at(0).error.value_or(QString())));
        const QList<QByteArray> arrived = namesIn(local(QStringLiteral("site")));
        QCOMPARE(arrived.size(), 41);
        QVERIFY(arrived.contains(longName.toUtf8()));
        QFile file(local(QStringLiteral("site/") + longName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("long"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadNames)
#include "tst_downloadnames.moc"
