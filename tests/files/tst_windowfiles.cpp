#include "ProcessRun.h"
#include "SshdFixture.h"
#include "files/WindowFiles.h"
#include "model/Host.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

// Each window's control sockets against a real sshd: a master started on a window's socket
// (as its terminal panes start it) is ended when the window closes, and only then.
class TestWindowFiles : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    std::vector<std::unique_ptr<QProcess>> m_clients;

    Host fixtureServer() const { return m_sshd.server(); }

    // Logs in on the socket the way a pane does, and waits for the master to listen there.
    bool startMaster(const Host &host, const QString &socket)
    {
        auto client = std::make_unique<QProcess>();
        client->start(m_sshd.sshWrapper(),
                      QStringList{QStringLiteral("-N")} + host.sshArgs(0, socket));
        if (!client->waitForStarted())
            return false;
        QProcess *started = client.get();
        m_clients.push_back(std::move(client));
        const bool ended = QTest::qWaitFor(
            [&] { return QFile::exists(socket) || started->state() == QProcess::NotRunning; },
            10000);
        if (!ended || !QFile::exists(socket)) {
            qWarning() << "No master at" << socket << started->readAllStandardError();
            return false;
        }
        return true;
    }

    bool masterAnswers(const Host &host, const QString &socket) const
    {
        const QStringList check = QStringList{QStringLiteral("-O"), QStringLiteral("check")} +
                                  Host::shared(socket) + QStringList{host.destination()};
        return ProcessRun::run(m_sshd.sshWrapper(), check).exitCode == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
    }

    void cleanup()
    {
        WindowFiles::endAll();
        m_clients.clear();
    }

    void enteringTheSameServerTwiceGivesOneSocket()
    {
        WindowFiles files;
        const Host host = fixtureServer();
        const auto first = files.enter(host);
        QVERIFY(first);
        QCOMPARE(files.enter(host), first);
        QCOMPARE(files.mine(), QSet<QString>{*first});
        QCOMPARE(WindowFiles::logins().value(*first), host.destination());

        Host otherPort = host;
        otherPort.port = host.port + 1;
        const auto second = files.enter(otherPort);
        QVERIFY(second);
        QVERIFY(*second != *first);
        QCOMPARE(files.mine().size(), 2);

        WindowFiles otherWindow;
        const auto elsewhere = otherWindow.enter(host);
        QVERIFY(elsewhere);
        QVERIFY(*elsewhere != *first);
        QCOMPARE(WindowFiles::logins().size(), 3);
    }

    void closingEndsTheWindowsMasters()
    {
        const Host host = fixtureServer();
        WindowFiles files;
        const auto socket = files.enter(host);
        QVERIFY(socket);
        QVERIFY(startMaster(host, *socket));
        QVERIFY(masterAnswers(host, *socket));

        files.close();
        QVERIFY(files.mine().isEmpty());
        QVERIFY(!WindowFiles::logins().contains(*socket));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(*socket), 10000);
        QVERIFY(!masterAnswers(host, *socket));
    }

    void closingAWindowLeavesOtherWindowsMasters()
    {
        const Host host = fixtureServer();
        WindowFiles working;
        const auto socket = working.enter(host);
        QVERIFY(socket);
        QVERIFY(startMaster(host, *socket));

        WindowFiles empty;
        empty.close();
        WindowFiles sameServer;
        QVERIFY(sameServer.enter(host));
        sameServer.close();

        QCOMPARE(WindowFiles::logins().value(*socket), host.destination());
        QVERIFY(masterAnswers(host, *socket));
        QVERIFY(QFile::exists(*socket));
    }

    void quittingEndsEveryMaster()
    {
        const Host host = fixtureServer();
        WindowFiles first;
        WindowFiles second;
        const auto firstSocket = first.enter(host);
        const auto secondSocket = second.enter(host);
        QVERIFY(firstSocket && secondSocket);
        QVERIFY(startMaster(host, *firstSocket));
        QVERIFY(startMaster(host, *secondSocket));

        WindowFiles::endAll();
        QVERIFY(WindowFiles::logins().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(*firstSocket) && !QFile::exists(*secondSocket),
                                 10000);
        QVERIFY(!masterAnswers(host, *firstSocket));

        // The windows close after quitting ended their masters: nothing is left to end.
        first.close();
        second.close();
        QVERIFY(WindowFiles::logins().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWindowFiles)
#include "tst_windowfiles.moc"
