#include "model/Reachability.h"

#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/SerialQueue.h"

#include <QCoroFuture>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int ProbeTimeoutMs = 3000;
// ssh -G only reads configuration files; these limits stop a wedged one holding a thread.
constexpr int SshStartTimeoutMs = 5000;
constexpr int SshFinishTimeoutMs = 10000;

using Destination = Reachability::Destination;

QString key(const Host &host)
{
    return host.address + QLatin1Char(':') + QString::number(host.port);
}

std::optional<QDateTime> configDate()
{
    const QFileInfo config(QDir::homePath() + QStringLiteral("/.ssh/config"));
    if (!config.exists())
        return std::nullopt;
    const QDateTime modified = config.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Reads the configuration ssh -G prints: one "keyword value" line each, a later line
// replacing an earlier one of the same keyword.
std::optional<Destination> destinationFromConfig(const QString &text)
{
    QHash<QString, QString> settings;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        const QStringView line = QStringView(text).mid(start, i - start);
        start = i + 1;
        // Split once at the first space, skipping empty pieces.
        qsizetype from = 0;
        while (from < line.size() && line.at(from) == QLatin1Char(' '))
            ++from;
        const qsizetype space = line.indexOf(QLatin1Char(' '), from);
        if (space < 0 || space + 1 >= line.size())
            continue;
        settings.insert(line.mid(from, space - from).toString(), line.mid(space + 1).toString());
    }
    const auto jump = settings.constFind(QStringLiteral("proxyjump"));
    if (jump != settings.cend() && *jump != QLatin1String("none"))
        return std::nullopt;
    if (settings.contains(QStringLiteral("proxycommand")))
        return std::nullopt;
    const auto host = settings.constFind(QStringLiteral("hostname"));
    const auto port = settings.constFind(QStringLiteral("port"));
    if (host == settings.cend() || port == settings.cend())
        return std::nullopt;
    bool ok = false;
    const int number = port->toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return Destination{*host, number};
}

// Where ssh would really connect for this server. Blocks: runs off the main thread.
std::optional<Destination> destination(const QString &address, int port)
{
    QStringList arguments{QStringLiteral("-G")};
    if (port != 22)
        arguments << QStringLiteral("-p") << QString::number(port);
    // "--": an address can never be taken for an option.
    arguments << QStringLiteral("--") << address;
    QProcess ssh;
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.setStandardErrorFile(QProcess::nullDevice());
    ssh.start(OpenSSH::ssh(), arguments);
    if (!ssh.waitForStarted(SshStartTimeoutMs))
        return std::nullopt;
    if (!ssh.waitForFinished(SshFinishTimeoutMs)) {
        ssh.kill();
        ssh.waitForFinished(SshStartTimeoutMs);
        return std::nullopt;
    }
    return destinationFromConfig(QString::fromUtf8(ssh.readAllStandardOutput()));
}

// Whether a TCP connection to host:port is accepted within the time limit. Runs a local
// event loop: call it on a worker thread, where the socket is made and used.
bool answers(const QString &host, int port)
{
    port = std::clamp(port, 0, 65535);
    if (port == 0)
        return false;
    QTcpSocket socket;
    QTimer limit;
    QEventLoop loop;
    bool done = false;
    bool outcome = false;
    // Whichever comes first decides; later events change nothing.
    const auto decide = [&](bool answer) {
        if (done)
            return;
        done = true;
        outcome = answer;
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { decide(true); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] { decide(false); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { decide(false); });
    limit.setSingleShot(true);
    limit.start(ProbeTimeoutMs);
    socket.connectToHost(host, static_cast<quint16>(port));
    if (!done)
        loop.exec();
    // Closed without a word: abort() also stops a pending name lookup.
    socket.abort();
    return outcome;
}

} // namespace

Reachability::Reachability(QObject *parent) : QObject(parent) {}

Reachability::~Reachability() = default;

QCoro::Task<> Reachability::check(QList<Host> hosts)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<Reachability> self(this);

    const std::optional<QDateTime> date = configDate();
    if (date != m_configChanged) {
        m_destinations.clear();
        m_configChanged = date;
    }

    // One ssh -G at a time, each key once.
    for (const Host &host : std::as_const(hosts)) {
        const QString serverKey = key(host);
        if (m_destinations.contains(serverKey))
            continue;
        const QFuture<std::optional<Destination>> resolving =
            QtConcurrent::run(destination, host.address, host.port);
        const std::optional<Destination> resolved = co_await resolving;
        if (!self)
            co_return;
        m_destinations.insert(serverKey, resolved);
    }

    // All probes at once; each applies its answer as it arrives.
    std::vector<QCoro::Task<>> probes;
    probes.reserve(hosts.size());
    for (const Host &host : std::as_const(hosts)) {
        const std::optional<Destination> target = m_destinations.value(key(host));
        probes.push_back(probe(host.id, target));
    }
    for (QCoro::Task<> &running : probes)
        co_await running;
}

QCoro::Task<> Reachability::probe(QUuid server, std::optional<Destination> target)
{
    QPointer<Reachability> self(this);
    std::optional<bool> answer;
    if (target) {
        // Each probe has its own worker thread: the socket lives and dies there. The queue
        // is destroyed here on the main thread, after its one job has finished.
        const auto queue = std::make_unique<SerialQueue>(QStringLiteral("quillmere.reachability"));
        // Built outside the co_await expression: g++ 12 mishandles the lifetime of
        // temporaries with non-trivial members there.
        const QString host = target->host;
        const int port = target->port;
        const QFuture<bool> answered = queue->submit([host, port] { return answers(host, port); });
        answer = co_await answered;
    }
    if (self)
        apply(server, answer);
}

void Reachability::apply(const QUuid &server, std::optional<bool> answer)
{
    QM_ASSERT_MAIN_THREAD();
    if (answer) {
        const auto found = m_status.constFind(server);
        if (found != m_status.cend() && *found == *answer)
            return;
        m_status.insert(server, *answer);
    } else if (!m_status.remove(server)) {
        return;
    }
    Q_EMIT statusChanged();
}
