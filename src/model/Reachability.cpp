#include "model/Reachability.h"

#include "platform/FirstOf.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"
#include "platform/Text.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTcpSocket>
#include <memory>
#include <vector>

namespace {

using Destination = Reachability::Destination;
using Resolved = std::optional<std::optional<Destination>>;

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

// Reads the configuration ssh -G prints: one "keyword value" line each, a later line
// replacing an earlier one of the same keyword.
std::optional<Destination> destinationFromConfig(const QString &text)
{
    QHash<QString, QString> settings;
    for (const QString &line : Text::splitBy(text, Text::isLineBreak)) {
        // Split once at the first space, skipping empty pieces.
        qsizetype from = 0;
        while (from < line.size() && line.at(from) == QLatin1Char(' '))
            ++from;
        const qsizetype space = line.indexOf(QLatin1Char(' '), from);
        if (space < 0 || space + 1 >= line.size())
            continue;
        settings.insert(line.mid(from, space - from), line.mid(space + 1));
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

// Where ssh would really connect for this server; none inside when ssh says it cannot be
// probed (a proxy, no host name), none outside when ssh gave no answer in time (not worth
// remembering: the next check asks again).
QCoro::Task<Resolved> destination(QString address, int port, Reachability::Limits limits)
{
    QStringList arguments{QStringLiteral("-G")};
    if (port != 22)
        arguments << QStringLiteral("-p") << QString::number(port);
    // "--": an address can never be taken for an option.
    arguments << QStringLiteral("--") << address;
    ProgramRunner::Options options;
    options.startTimeoutMs = limits.sshStartTimeoutMs;
    options.finishTimeoutMs = limits.sshFinishTimeoutMs;
    ProgramRunner::Result ssh;
    try {
        ssh = co_await ProgramRunner::run(OpenSSH::ssh(), arguments, options);
    } catch (const ProgramRunner::Failure &) {
        co_return std::nullopt;
    }
    if (ssh.timedOut)
        co_return std::nullopt;
    co_return std::optional<Destination>(destinationFromConfig(QString::fromUtf8(ssh.output)));
}

// Resolves one server key for every check that awaits the future meanwhile.
QCoro::Task<> resolve(std::shared_ptr<QPromise<Resolved>> answer, QString address, int port,
                      Reachability::Limits limits)
{
    try {
        answer->addResult(co_await destination(address, port, limits));
    } catch (...) {
        answer->setException(std::current_exception());
    }
    answer->finish();
}

} // namespace

struct Reachability::Jobs {
    QList<Job> list;
    qsizetype next = 0;
};

Reachability::Reachability(QObject *parent) : QObject(parent) {}

Reachability::~Reachability() = default;

QCoro::Task<> Reachability::check(QList<Host> hosts)
{
    try {
        co_await checkAll(std::move(hosts));
    } catch (const AwaitGuard::Gone &) {
        // The object went meanwhile: its check ends with it.
    }
}

QCoro::Task<> Reachability::checkAll(QList<Host> hosts)
{
    QM_ASSERT_MAIN_THREAD();
    // A new check replaces the one running.
    const quint64 run = ++m_run;

    const std::optional<QDateTime> date = configDate();
    if (date != m_configChanged) {
        m_destinations.clear();
        m_configChanged = date;
    }

    // One ssh -G at a time, each key once; a key another check is resolving right now is
    // awaited rather than asked again. The answers of this check are kept here too, so that
    // an overlapping check that empties the cache cannot take them from under it.
    QHash<QString, std::optional<Destination>> targets;
    for (const Host &host : std::as_const(hosts)) {
        const QString serverKey = key(host);
        if (targets.contains(serverKey))
            continue;
        if (const auto known = m_destinations.constFind(serverKey);
            known != m_destinations.cend()) {
            targets.insert(serverKey, *known);
            continue;
        }
        QFuture<Resolved> resolving = m_resolving.value(serverKey);
        if (!resolving.isValid()) {
            auto answer = std::make_shared<QPromise<Resolved>>();
            answer->start();
            resolving = answer->future();
            m_resolving.insert(serverKey, resolving);
            resolve(answer, host.address, host.port, m_limits);
        }
        const Resolved resolved = co_await m_guard.awaited<Resolved>(std::move(resolving));
        m_resolving.remove(serverKey);
        const std::optional<Destination> target = resolved ? *resolved : std::nullopt;
        if (resolved)
            m_destinations.insert(serverKey, target);
        if (run != m_run)
            co_return;
        targets.insert(serverKey, target);
    }

    if (run != m_run)
        co_return;

    // Probes overlap, each applying its answer as it arrives, but no more run at once than
    // the limit allows.
    auto jobs = std::make_shared<Jobs>();
    jobs->list.reserve(hosts.size());
    for (const Host &host : std::as_const(hosts))
        jobs->list.append({host.id, targets.value(key(host))});
    const qsizetype workers = qMin<qsizetype>(hosts.size(), qMax(1, m_limits.probesAtOnce));
    std::vector<QCoro::Task<>> probing;
    probing.reserve(size_t(workers));
    for (qsizetype i = 0; i < workers; ++i)
        probing.push_back(probeEach(run, jobs));
    for (QCoro::Task<> &running : probing)
        co_await running;
}

QCoro::Task<> Reachability::probeEach(quint64 run, std::shared_ptr<Jobs> jobs)
{
    while (jobs->next < jobs->list.size()) {
        const Job job = jobs->list.at(jobs->next++);
        if (!job.target) {
            apply(job.server, std::nullopt);
            continue;
        }
        if (std::optional<QFuture<void>> wait = takeSlot()) {
            co_await m_guard.awaited<void>(std::move(*wait));
        }
        // Replaced while waiting: its answers are no longer wanted.
        if (run != m_run) {
            freeSlot();
            co_return;
        }
        const std::optional<bool> answer = co_await m_guard(probe(*job.target));
        freeSlot();
        // A replaced check keeps none of its late answers: its servers may have been edited
        // or removed since.
        if (run != m_run)
            co_return;
        apply(job.server, answer);
    }
}

std::optional<QFuture<void>> Reachability::takeSlot()
{
    if (m_probing < qMax(1, m_limits.probesAtOnce)) {
        ++m_probing;
        return std::nullopt;
    }
    auto slot = std::make_shared<QPromise<void>>();
    slot->start();
    m_waiting.enqueue(slot);
    return slot->future();
}

void Reachability::freeSlot()
{
    // The slot goes straight to the longest waiting probe, if any.
    if (!m_waiting.isEmpty())
        m_waiting.dequeue()->finish();
    else
        --m_probing;
}

// A plain TCP connection attempt, closed as soon as the outcome is known. The socket works
// asynchronously (Qt resolves names on its own threads), so it needs no thread of its own.
QCoro::Task<std::optional<bool>> Reachability::probe(Destination target)
{
    if (target.port <= 0 || target.port > 65535)
        co_return false;
    QTcpSocket socket;
    // Whichever comes first decides: connected, refused (or any error), or the limit.
    // The wait begins before the attempt, which may fail at once.
    const QList<SignalOf> outcomes{SignalOf(&socket, &QTcpSocket::connected),
                                   SignalOf(&socket, &QTcpSocket::errorOccurred)};
    QCoro::Task<int> first = firstOf(m_limits.probeTimeoutMs, outcomes);
    socket.connectToHost(target.host, quint16(target.port));
    constexpr int Connected = 0;
    const bool connected = co_await std::move(first) == Connected;
    // Closed without a word: abort() also stops a pending name lookup.
    socket.abort();
    co_return connected;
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
