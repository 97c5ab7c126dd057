#include "panel/SyncPairing.h"

#include <QTest>

// "Synchronize…" pairs the folders a panel shows, and nothing else.
class TestSyncPairing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void request_data()
    {
        QTest::addColumn<bool>("localShown");
        QTest::addColumn<bool>("secondServer");
        QTest::addColumn<bool>("serverReady");
        QTest::addColumn<QString>("serverFolder");
        QTest::addColumn<QString>("localFolder");
        QTest::addColumn<bool>("paired");
        const QString www = QStringLiteral("/srv/www");
        const QString site = QStringLiteral("/home/ann/site");
        QTest::newRow("both lists, in a folder each")
            << true << false << true << www << site << true;
        // Beside the terminal, with "filesLocal" off, or beside a second server: the window's
        // local list still has a folder, out of sight.
        QTest::newRow("no local list shown") << false << false << true << www << site << false;
        // A second server's list in the local list's place is not the window's server list.
        QTest::newRow("a second server's panel") << true << true << true << www << site << false;
        QTest::newRow("a second server's panel, no local list")
            << false << true << true << www << site << false;
        QTest::newRow("server list logging in")
            << true << false << false << QString() << site << false;
        QTest::newRow("server list ready, no folder yet")
            << true << false << true << QString() << site << false;
        QTest::newRow("server list failed, folder kept")
            << true << false << false << www << site << false;
        QTest::newRow("local list without a folder")
            << true << false << true << www << QString() << false;
    }

    void request()
    {
        QFETCH(bool, localShown);
        QFETCH(bool, secondServer);
        QFETCH(bool, serverReady);
        QFETCH(QString, serverFolder);
        QFETCH(QString, localFolder);
        QFETCH(bool, paired);
        SyncPairing::Panel panel;
        panel.localShown = localShown;
        panel.secondServer = secondServer;
        panel.serverReady = serverReady;
        panel.serverFolder = serverFolder;
        panel.localFolder = localFolder;
        QCOMPARE(SyncPairing::possible(panel), paired);
        const std::optional<SyncRequest> request = SyncPairing::request(panel);
        QCOMPARE(request.has_value(), paired);
        if (!paired)
            return;
        QCOMPARE(request->server, serverFolder);
        QCOMPARE(request->local, localFolder);
        QVERIFY(!request->id.isNull());
        // Each request is new.
        QVERIFY(SyncPairing::request(panel)->id != request->id);
    }
};

QTEST_GUILESS_MAIN(TestSyncPairing)
#include "tst_syncpairing.moc"
