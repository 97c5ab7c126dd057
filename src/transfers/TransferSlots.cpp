#include "transfers/TransferSlots.h"

#include "platform/Cancellation.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QList>
#include <algorithm>
#include <deque>
#include <utility>

namespace {

// Woken waiters, resumed a bounded number a turn of the event loop: stopping ten thousand
// queued transfers wakes them all, and the interface stays responsive meanwhile. Main thread
// only; it outlives every gate, so that a gate that goes still wakes its waiters.
struct Wakes {
    std::deque<std::coroutine_handle<>> handles;
    bool scheduled = false;
};

constexpr int WakesPerTurn = 256;

Wakes &wakes()
{
    static Wakes pending;
    return pending;
}

void resumeSome();

void scheduleWakes()
{
    if (std::exchange(wakes().scheduled, true))
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &resumeSome, Qt::QueuedConnection);
}

void resumeSome()
{
    Wakes &pending = wakes();
    pending.scheduled = false;
    for (int resumed = 0; resumed < WakesPerTurn && !pending.handles.empty(); ++resumed) {
        const std::coroutine_handle<> handle = pending.handles.front();
        pending.handles.pop_front();
        handle.resume();
    }
    if (!pending.handles.empty())
        scheduleWakes();
}

} // namespace

// Suspends the taking task until its waiter is woken; the waiter joins the queue only once
// the task is suspended, so that it can never be woken before.
class TransferSlots::Admission {
public:
    Admission(TransferSlots &slots, QUuid id, const Cancellation *cancellation, bool first)
        : m_slots(slots), m_id(id), m_cancellation(cancellation), m_first(first)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        Waiter waiter{m_id, handle, m_cancellation, {}};
        if (m_cancellation) {
            // Cancelling may happen anywhere; leaving is done on the main thread, later.
            waiter.cancelled = QObject::connect(m_cancellation, &Cancellation::cancelled, &m_slots,
                                                &TransferSlots::leaveCancelled, Qt::AutoConnection);
        }
        m_slots.enqueue(std::move(waiter), m_first);
    }
    void await_resume() const noexcept {}

private:
    TransferSlots &m_slots;
    QUuid m_id;
    const Cancellation *m_cancellation;
    bool m_first;
};

TransferSlots::TransferSlots(Limit limit, QObject *parent)
    : QObject(parent), m_limit(std::move(limit))
{
}

TransferSlots::~TransferSlots()
{
    for (auto &[order, waiter] : m_waiting) {
        QObject::disconnect(waiter.cancelled);
        wake(waiter.handle);
    }
}

int TransferSlots::capacity(qint64 wanted)
{
    return int(std::clamp<qint64>(wanted, 1, MostAtOnce));
}

std::optional<qint64> TransferSlots::speedShare(qint64 kilobytes, qint64 wanted, qsizetype going,
                                                qsizetype waiting)
{
    if (kilobytes < 1)
        return std::nullopt;
    constexpr qint64 Largest = (qint64(1) << 60) - 1;
    kilobytes = std::min(kilobytes, Largest);
    const qint64 inFlight = qint64(going) + qint64(waiting);
    const qint64 shares = std::min<qint64>(
        std::max<qint64>(std::min(std::max<qint64>(wanted, 1), inFlight), 1), MostAtOnce);
    const qint64 share = kilobytes * 8 / shares;
    if (share > MostBandwidth)
        return std::nullopt;
    return share;
}

QList<QUuid> TransferSlots::waiting() const
{
    QList<QUuid> ids;
    ids.reserve(qsizetype(m_waiting.size()));
    for (const auto &[order, waiter] : m_waiting)
        ids.append(waiter.id);
    return ids;
}

bool TransferSlots::isFull() const
{
    return m_going.size() >= capacity(limit());
}

QCoro::Task<void> TransferSlots::take(QUuid id, const Cancellation *cancellation)
{
    return waitFor(id, cancellation, false);
}

QCoro::Task<void> TransferSlots::takeFirst(QUuid id, const Cancellation *cancellation)
{
    return waitFor(id, cancellation, true);
}

QCoro::Task<void> TransferSlots::waitFor(QUuid id, const Cancellation *cancellation, bool first)
{
    QM_ASSERT_MAIN_THREAD();
    if (first)
        m_going.remove(id);
    // Cancelled before it queued: it goes on at once, without a slot.
    if (cancellation && cancellation->isCancelled())
        co_return;
    co_await Admission(*this, id, cancellation, first);
}

void TransferSlots::enqueue(Waiter waiter, bool first)
{
    const qint64 order = first ? --m_firstOrder : ++m_nextOrder;
    m_waiting.emplace(order, std::move(waiter));
    // One who goes first waits for a slot that another transfer frees: admitted at once, it
    // would only be refused again. With no one else going, no one would free one.
    if (!first || m_going.isEmpty())
        next();
}

void TransferSlots::next()
{
    QM_ASSERT_MAIN_THREAD();
    while (!m_waiting.empty() && !isFull()) {
        Waiter waiter = std::move(m_waiting.begin()->second);
        m_waiting.erase(m_waiting.begin());
        QObject::disconnect(waiter.cancelled);
        // Cancelled, and not swept out yet: it goes on without a slot.
        if (!waiter.cancellation || !waiter.cancellation->isCancelled())
            m_going.insert(waiter.id);
        wake(waiter.handle);
    }
}

void TransferSlots::leaveCancelled()
{
    QM_ASSERT_MAIN_THREAD();
    // One sweep however many waiters were cancelled: stopping ten thousand queued transfers
    // costs the main thread one pass over the queue, not a posted call and a lookup each.
    if (std::exchange(m_sweeping, true))
        return;
    QMetaObject::invokeMethod(this, &TransferSlots::sweep, Qt::QueuedConnection);
}

void TransferSlots::sweep()
{
    QM_ASSERT_MAIN_THREAD();
    m_sweeping = false;
    for (auto at = m_waiting.begin(); at != m_waiting.end();) {
        const Waiter &waiter = at->second;
        if (!waiter.cancellation || !waiter.cancellation->isCancelled()) {
            ++at;
            continue;
        }
        // A cancellation is for good: its signal, and so this connection, never fires again.
        wake(waiter.handle);
        at = m_waiting.erase(at);
    }
}

void TransferSlots::release(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    m_going.remove(id);
    next();
}

void TransferSlots::wake(std::coroutine_handle<> handle)
{
    wakes().handles.push_back(handle);
    scheduleWakes();
}
