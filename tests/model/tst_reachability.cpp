#include "SshdFixture.h"
#include "model/Reachability.h"
#include "platform/OpenSSH.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

// Runs one check to its end, waiting on events; false if it did not end in time.
bool checked(Reachability &reachability, const QList<Host> &hosts, int timeoutMs = QuillmereTryMs)
{
    const auto done = std::make_shared<bool>(false);
    markDone(reachability.check(hosts), done);
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

Host server(const QString &address, int port)
{
    Host host;
    host.name = address;
    host.address = address;
    host.port = port;
    return host;
}

// Long enough for a loopback connection to be accepted, short enough not to wait out 3 s.
const Reachability::Limits ShortProbe{1000, 5000, 10000};

quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A listening socket whose queue of accepted connections is full: the kernel drops further
// connection attempts without an answer, like a host that drops packets.
class SilentPort {
public:
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) ||
            ::listen(m_listener, 0) ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length))
            return;
        m_port = ntohs(address.sin_port);
        // The first connection fills the queue; the second is left waiting for an answer.
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_fillers.append(filler);
        }
    }
    ~SilentPort()
    {
        for (int filler : std::as_const(m_fillers))
            ::close(filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

} // namespace

class TestReachability : public QObject {
    Q_OBJECT

    SshdFixture m_sshd;
    QTemporaryDir m_dir;
    QString m_home;
    QString m_log;

    QString userConfig() const { return m_home + QStringLiteral("/.ssh/config"); }

    // Points ssh at a wrapper that logs its arguments and passes the given client
    // configuration with -F.
    bool useClientConfig(const QByteArray &config)
    {
        const QString configPath = m_dir.filePath(QStringLiteral("client_config"));
        const QString wrapperPath = m_dir.filePath(QStringLiteral("ssh"));
        QFile configFile(configPath);
        if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            configFile.write(config) != config.size())
            return false;
        configFile.close();
        QFile wrapper(wrapperPath);
        if (!wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        wrapper.write(QStringLiteral("#!/bin/sh\n"
                                     "printf '%s\\n' \"$*\" >> '%1'\n"
                                     "exec /usr/bin/ssh -F '%2' \"$@\"\n")
                          .arg(m_log, configPath)
                          .toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        OpenSSH::setPrograms(wrapperPath, QStringLiteral("/usr/bin/sftp"));
        return true;
    }

    QStringList sshRuns() const
    {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Aliases of the fixture's server: plain, through a jump host, through a command, and
    // with a jump host of "none".
    QByteArray standardConfig() const
    {
        return QStringLiteral("Host web\n"
                              "    HostName 127.0.0.1\n"
                              "    Port %1\n"
                              "Host jumped\n"
                              "    HostName 127.0.0.1\n"
                              "    Port %1\n"
                              "    ProxyJump nowhere.invalid\n"
                              "Host commanded\n"
                              "    HostName 127.0.0.1\n"
                              "    Port %1\n"
                              "    ProxyCommand /bin/false %h %p\n"
                              "Host unjumped\n"
                              "    HostName 127.0.0.1\n"
                              "    Port %1\n"
                              "    ProxyJump none\n")
            .arg(m_sshd.port())
            .toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        // The user's ~/.ssh/config, whose changes empty the cache, is the test's own.
        m_home = m_dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.ssh")));
        qputenv("HOME", QFile::encodeName(m_home));
        QCOMPARE(QDir::homePath(), m_home);
        m_log = m_dir.filePath(QStringLiteral("ssh.log"));
    }

    void init()
    {
        QFile::remove(m_log);
        QFile::remove(userConfig());
    }

    void reachableThroughTheFixture()
    {
        m_sshd.usePrograms();
        Reachability reachability;
        QSignalSpy changed(&reachability, &Reachability::statusChanged);
        const Host host = server(m_sshd.host(), m_sshd.port());
        QVERIFY(checked(reachability, {host}));
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{host.id, true}}));
        QCOMPARE(changed.count(), 1);
        const QString key = QStringLiteral("127.0.0.1:%1").arg(m_sshd.port());
        QCOMPARE(reachability.destinations().value(key),
                 (Reachability::Destination{QStringLiteral("127.0.0.1"), m_sshd.port()}));
    }

    void closedPortIsNotReachable()
    {
        m_sshd.usePrograms();
        const quint16 port = closedPort();
        QVERIFY(port);
        Reachability reachability;
        const Host host = server(m_sshd.host(), port);
        QVERIFY(checked(reachability, {host}));
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{host.id, false}}));
    }

    void resolvesThroughTheConfiguration_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::addColumn<QString>("sshArguments");
        const int closed = closedPort();
        const std::optional<bool> none;
        QTest::newRow("alias") << "web" << 22 << std::optional(true) << "-G -- web";
        // The server's own port is passed with -p and beats the configuration's Port.
        QTest::newRow("own port") << "web" << closed << std::optional(false)
                                  << QStringLiteral("-G -p %1 -- web").arg(closed);
        QTest::newRow("proxy jump") << "jumped" << 22 << none << "-G -- jumped";
        QTest::newRow("proxy command") << "commanded" << 22 << none << "-G -- commanded";
        QTest::newRow("proxy jump none")
            << "unjumped" << 22 << std::optional(true) << "-G -- unjumped";
        // An address that looks like an option stays an address: ssh refuses the name.
        const QString marker = m_dir.filePath(QStringLiteral("injected"));
        QTest::newRow("option-like address")
            << QStringLiteral("-oProxyCommand=touch %1").arg(marker) << 22 << none
            << QStringLiteral("-G -- -oProxyCommand=touch %1").arg(marker);
    }

    void resolvesThroughTheConfiguration()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(std::optional<bool>, expected);
        QFETCH(QString, sshArguments);
        QVERIFY(useClientConfig(standardConfig()));
        Reachability reachability;
        const Host host = server(address, port);
        QVERIFY(checked(reachability, {host}));
        QCOMPARE(sshRuns(), QStringList{sshArguments});
        if (expected)
            QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{host.id, *expected}}));
        else
            QVERIFY(reachability.status().isEmpty());
        QVERIFY(reachability.destinations().contains(address + QLatin1Char(':') +
                                                     QString::number(port)));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("injected"))));
    }

    void cachesUntilTheConfigurationChanges()
    {
        QVERIFY(useClientConfig(standardConfig()));
        Reachability reachability;
        const Host first = server(QStringLiteral("web"), 22);
        const Host second = server(QStringLiteral("web"), 22);
        const Host jumped = server(QStringLiteral("jumped"), 22);
        const QList<Host> hosts{first, second, jumped};

        // Two servers with the same key: one ssh -G, two probes.
        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 2);
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{first.id, true}, {second.id, true}}));
        QCOMPARE(reachability.configChanged(), std::nullopt);

        // Nothing changed: no ssh -G, not even for the cached "no answer".
        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 2);

        // ~/.ssh/config appears, is touched, and goes: every time all servers resolve again.
        QFile config(userConfig());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.close();
        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 4);
        QCOMPARE(reachability.configChanged(), QFileInfo(userConfig()).lastModified());

        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 4);

        QVERIFY(config.open(QIODevice::ReadWrite));
        const QDateTime touched = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(config.setFileTime(touched, QFileDevice::FileModificationTime));
        config.close();
        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 6);
        QCOMPARE(reachability.configChanged(), touched);

        QVERIFY(QFile::remove(userConfig()));
        QVERIFY(checked(reachability, hosts));
        QCOMPARE(sshRuns().size(), 8);
        QCOMPARE(reachability.configChanged(), std::nullopt);
    }

    void proxiedServerLosesItsAnswer()
    {
        QVERIFY(useClientConfig(standardConfig()));
        Reachability reachability;
        Host web = server(QStringLiteral("web"), 22);
        const Host other = server(QStringLiteral("unjumped"), 22);
        QVERIFY(checked(reachability, {web, other}));
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{web.id, true}, {other.id, true}}));

        // web now goes through a proxy; the changed ~/.ssh/config makes it resolve again.
        QVERIFY(useClientConfig("Host web\n    ProxyJump bastion\n"));
        QFile config(userConfig());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.close();
        QSignalSpy changed(&reachability, &Reachability::statusChanged);
        QVERIFY(checked(reachability, {web}));
        // Only the checked server's entry goes; the other keeps its last answer.
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{other.id, true}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reachability.destinations().value(QStringLiteral("web:22")), std::nullopt);
    }

    // An ssh -G that does not answer in time is ended; the server gets no answer, and the
    // next check asks again rather than remembering the silence.
    void sshThatDoesNotAnswerIsAskedAgain()
    {
        const QString wrapperPath = m_dir.filePath(QStringLiteral("ssh-silent"));
        QFile wrapper(wrapperPath);
        QVERIFY(wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate));
        wrapper.write(QStringLiteral("#!/bin/sh\n"
                                     "printf '%s\\n' \"$*\" >> '%1'\n"
                                     "exec sleep 30\n")
                          .arg(m_log)
                          .toUtf8());
        wrapper.close();
        QVERIFY(wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        OpenSSH::setPrograms(wrapperPath, QStringLiteral("/usr/bin/sftp"));

        Reachability reachability;
        Reachability::Limits limits;
        limits.sshFinishTimeoutMs = 200;
        reachability.setLimits(limits);
        const Host host = server(QStringLiteral("web"), 22);
        QVERIFY(checked(reachability, {host}));
        QVERIFY(reachability.status().isEmpty());
        QVERIFY(reachability.destinations().isEmpty());
        QCOMPARE(sshRuns(), QStringList{QStringLiteral("-G -- web")});
        QVERIFY(checked(reachability, {host}));
        QCOMPARE(sshRuns().size(), 2);
    }

    void silentServerIsFalseAtTheLimit()
    {
        m_sshd.usePrograms();
        SilentPort silent;
        QVERIFY(silent.port());
        Reachability reachability;
        reachability.setLimits(ShortProbe);
        const Host quiet = server(m_sshd.host(), silent.port());
        const Host answering = server(m_sshd.host(), m_sshd.port());
        const auto done = std::make_shared<bool>(false);
        markDone(reachability.check({quiet, answering}), done);
        // The probes overlap: the answering server's result arrives while the silent one is
        // still waiting, although it comes second in the list.
        QTRY_VERIFY_WITH_TIMEOUT(reachability.status().contains(answering.id), QuillmereTryMs);
        QVERIFY(!reachability.status().contains(quiet.id));
        QVERIFY(!*done);
        QTRY_VERIFY_WITH_TIMEOUT(*done, QuillmereTryMs);
        QCOMPARE(reachability.status(),
                 (QHash<QUuid, bool>{{quiet.id, false}, {answering.id, true}}));
    }

    // A check replaced by a newer one, while its ssh -G runs or while it probes, stores
    // nothing that arrives afterwards: the server may have been edited since.
    void replacedCheckStoresNoLateAnswers_data()
    {
        QTest::addColumn<bool>("probing");
        QTest::newRow("while resolving") << false;
        QTest::newRow("while probing") << true;
    }

    void replacedCheckStoresNoLateAnswers()
    {
        QFETCH(bool, probing);
        m_sshd.usePrograms();
        SilentPort silent;
        QVERIFY(silent.port());
        Reachability reachability;
        reachability.setLimits(ShortProbe);
        const Host quiet = server(m_sshd.host(), silent.port());
        const Host answering = server(m_sshd.host(), m_sshd.port());
        const auto first = std::make_shared<bool>(false);
        markDone(reachability.check({quiet}), first);
        if (probing) {
            // Resolved: the probe of the silent port has started.
            QTRY_VERIFY_WITH_TIMEOUT(!reachability.destinations().isEmpty(), QuillmereTryMs);
        }
        QVERIFY(!*first);
        QVERIFY(checked(reachability, {answering}));
        QTRY_VERIFY_WITH_TIMEOUT(*first, QuillmereTryMs);
        QCOMPARE(reachability.status(), (QHash<QUuid, bool>{{answering.id, true}}));
        // The next check asks again and stores its answers.
        QVERIFY(checked(reachability, {quiet}));
        QCOMPARE(reachability.status(),
                 (QHash<QUuid, bool>{{quiet.id, false}, {answering.id, true}}));
    }

    // Connection attempts wait for a free slot: a server that refuses at once, listed after as
    // many silent ones as the limit allows at once, answers only once one of them gives up.
    void probesAtOnce_data()
    {
        QTest::addColumn<int>("silentServers");
        QTest::addColumn<int>("limit"); // 0: the default
        QTest::addColumn<bool>("refusedFirst");
        QTest::newRow("below a limit") << 3 << 4 << true;
        QTest::newRow("at a limit") << 3 << 3 << false;
        QTest::newRow("one at a time") << 1 << 1 << false;
        QTest::newRow("below the default") << 63 << 0 << true;
        QTest::newRow("at the default") << 64 << 0 << false;
    }

    void probesAtOnce()
    {
        QFETCH(int, silentServers);
        QFETCH(int, limit);
        QFETCH(bool, refusedFirst);
        m_sshd.usePrograms();
        SilentPort silent;
        QVERIFY(silent.port());
        const quint16 closed = closedPort();
        QVERIFY(closed);
        Reachability reachability;
        Reachability::Limits limits = ShortProbe;
        QCOMPARE(limits.probesAtOnce, 64);
        if (limit)
            limits.probesAtOnce = limit;
        reachability.setLimits(limits);
        QList<Host> hosts;
        for (int i = 0; i < silentServers; ++i)
            hosts.append(server(m_sshd.host(), silent.port()));
        const Host refusing = server(m_sshd.host(), closed);
        hosts.append(refusing);
        std::optional<QList<QUuid>> firstAnswers;
        connect(&reachability, &Reachability::statusChanged, this, [&] {
            if (!firstAnswers)
                firstAnswers = reachability.status().keys();
        });
        QVERIFY(checked(reachability, hosts));
        QVERIFY(firstAnswers);
        QCOMPARE(firstAnswers->contains(refusing.id), refusedFirst);
        QCOMPARE(reachability.status().size(), hosts.size());
        QCOMPARE(reachability.status().value(refusing.id, true), false);
    }

    void outlivedByItsCheck()
    {
        // The object goes while a probe is still running: the check ends without touching it.
        m_sshd.usePrograms();
        SilentPort silent;
        auto reachability = std::make_unique<Reachability>();
        reachability->setLimits(ShortProbe);
        const auto done = std::make_shared<bool>(false);
        markDone(reachability->check({server(m_sshd.host(), silent.port())}), done);
        QTRY_VERIFY_WITH_TIMEOUT(!reachability->destinations().isEmpty(), QuillmereTryMs);
        reachability.reset();
        QTRY_VERIFY_WITH_TIMEOUT(*done, QuillmereTryMs);
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
