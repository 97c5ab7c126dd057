#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <coroutine>
#include <functional>
#include <map>
#include <optional>

class Cancellation;

namespace QCoro {
template <typename T> class Task;
}

// The admission gate of one browser's transfers: a transfer holds a slot while it prepares
// and runs its batch, at most capacity() transfers hold one at once, and the others wait in
// the order they asked. The wanted number is read anew at every admission check, so a
// changed setting applies to the next admission and never stops a running transfer.
//
// A waiter is resumed on a later turn of the event loop, never from inside the call that
// admits it, so that admitting, leaving and releasing never run into each other. Main thread
// only.
class TransferSlots : public QObject {
    Q_OBJECT
public:
    // The wanted number of simultaneous transfers.
    using Limit = std::function<qint64()>;

    // The most transfers that ever run at once: all share the master's one connection.
    static constexpr int MostAtOnce = 6;

    explicit TransferSlots(Limit limit, QObject *parent = nullptr);
    // Wakes every waiter still queued: each then finds its queue gone.
    ~TransferSlots() override;

    // The wanted number clamped to 1...MostAtOnce.
    static int capacity(qint64 wanted);
    // The bandwidth limit of one run in kbit/s, or none: the user's limit in KB a second
    // (1024 bytes; sftp's kbit is 1024 bits) shared by the transfers in flight, counted at
    // most up to capacity. Limits of 2^60 KB a second or more are clamped before they are
    // multiplied; a share above MostBandwidth is no limit, as sftp refuses larger values.
    static std::optional<qint64> speedShare(qint64 kilobytes, qint64 wanted, qsizetype going,
                                            qsizetype waiting);
    // sftp's largest "-l" value (kbit/s); it prints its usage and fails above it.
    static constexpr qint64 MostBandwidth = 104857600;

    qint64 limit() const { return m_limit(); }
    const QSet<QUuid> &going() const { return m_going; }
    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }
    // The waiting ids, oldest first.
    QList<QUuid> waiting() const;
    bool isFull() const;

    // Waits for a slot for id; returns once admitted (id is then in going()), or once
    // cancellation was cancelled (before or while waiting: id then holds no slot).
    QCoro::Task<void> take(QUuid id, const Cancellation *cancellation);
    // For a transfer that holds a slot but found the server had no session to spare: gives
    // the slot back and waits ahead of everyone, admitted by the next release or take (at
    // once when no other transfer goes).
    QCoro::Task<void> takeFirst(QUuid id, const Cancellation *cancellation);
    // Admits waiters, oldest first, while the gate is not full.
    void next();
    // A transfer gives its slot back (nothing when it holds none), and the oldest waiter
    // moves up.
    void release(const QUuid &id);

private:
    struct Waiter {
        QUuid id;
        std::coroutine_handle<> handle;
        // Lives while its task waits here.
        const Cancellation *cancellation = nullptr;
        QMetaObject::Connection cancelled;
    };
    class Admission;

    QCoro::Task<void> waitFor(QUuid id, const Cancellation *cancellation, bool first);
    void enqueue(Waiter waiter, bool first);
    // A waiter's cancellation was cancelled: the cancelled waiters leave on the next turn of
    // the event loop, without a slot, and their tasks are woken.
    void leaveCancelled();
    void sweep();
    static void wake(std::coroutine_handle<> handle);

    Limit m_limit;
    QSet<QUuid> m_going;
    // Waiters by order of asking; takeFirst() uses keys below every earlier one.
    std::map<qint64, Waiter> m_waiting;
    qint64 m_nextOrder = 0;
    qint64 m_firstOrder = 0;
    bool m_sweeping = false;
};
