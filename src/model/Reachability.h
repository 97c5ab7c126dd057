#pragma once

#include "model/Host.h"
#include "platform/AwaitGuard.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

// Whether each server answers on its SSH port, for the server list.
//
// The system's ssh says where a connection would really go ("ssh -G" applies the user's
// configuration: host name, port, proxies); that answer is cached until ~/.ssh/config
// changes. The server is then tried with a plain TCP connection, which is closed as soon as
// the outcome is known: nothing is sent and nobody logs in. Servers reached through a proxy
// get no answer.
//
// Lives on the main thread. ssh -G runs as an awaited child process and the probes are
// asynchronous sockets, so nothing here takes a thread; the results are applied here.
class Reachability : public QObject {
    Q_OBJECT
public:
    struct Destination {
        QString host;
        int port = 0;
        bool operator==(const Destination &) const = default;
    };

    // The waits of a check. Tests shorten them.
    struct Limits {
        // A server that has not accepted the connection by then counts as unreachable.
        int probeTimeoutMs = 3000;
        // ssh -G only reads configuration files; these stop a wedged one. A server whose
        // ssh -G did not answer in time gets no answer (and is asked again next time).
        int sshStartTimeoutMs = 5000;
        int sshFinishTimeoutMs = 10000;
        // Connection attempts open at once, over all checks: each holds a descriptor, and
        // thousands would leave none for the terminals.
        int probesAtOnce = 64;
    };

    explicit Reachability(QObject *parent = nullptr);
    ~Reachability() override;

    // For the checks that start after the call.
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // true: the port accepted a connection; false: it did not within the probe's time limit
    // (3 s); no entry: no answer (never probed, not resolvable, or behind a proxy).
    const QHash<QUuid, bool> &status() const { return m_status; }
    // Where each server key (address ":" port) resolved to; none for servers that do not
    // resolve or go through a proxy.
    const QHash<QString, std::optional<Destination>> &destinations() const
    {
        return m_destinations;
    }
    // The modification date of ~/.ssh/config when the cache was last emptied.
    std::optional<QDateTime> configChanged() const { return m_configChanged; }

    // Updates the status of exactly these servers, each as its answer arrives, and finishes
    // when all are answered. Entries of other servers stay as they are. A new check replaces
    // the one running: that one finishes early and stores none of the answers it still gets,
    // which may be about servers edited meanwhile.
    QCoro::Task<void> check(QList<Host> hosts);

Q_SIGNALS:
    void statusChanged();

private:
    struct Job {
        QUuid server;
        std::optional<Destination> target;
    };
    struct Jobs;
    // check() of an object that stays.
    QCoro::Task<void> checkAll(QList<Host> hosts);
    // Probes the jobs of one check one after another, taking the next one left.
    QCoro::Task<void> probeEach(quint64 run, std::shared_ptr<Jobs> jobs);
    QCoro::Task<std::optional<bool>> probe(Destination target);
    // A slot for one connection attempt: none when one is free now, else a future that
    // finishes when one is handed over (or is cancelled when this object goes).
    std::optional<QFuture<void>> takeSlot();
    void freeSlot();
    void apply(const QUuid &server, std::optional<bool> answer);

    QHash<QUuid, bool> m_status;
    QHash<QString, std::optional<Destination>> m_destinations;
    // ssh -G runs in progress, by server key.
    QHash<QString, QFuture<std::optional<std::optional<Destination>>>> m_resolving;
    std::optional<QDateTime> m_configChanged;
    Limits m_limits;
    // The latest check; an earlier one stores nothing more.
    quint64 m_run = 0;
    int m_probing = 0;
    QQueue<std::shared_ptr<QPromise<void>>> m_waiting;
    // Last: goes first.
    AwaitGuard m_guard;
};
