/*
 * Measures how long the thread's event loop is held up, by timing the gaps between ticks of a
 * timer. Each tick folds the gap it closes into the maxima and starts the next one; the getters
 * also weigh the gap still open, so a stall is seen before its tick arrives. The clocks read are
 * those of the calling thread, so the getters belong on the thread that runs the timer.
 */
#include "MainThreadTicks.h"

#include <algorithm>
#include <benchmark/benchmark.h>

MainThreadTicks::MainThreadTicks(int intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const Gap gap = open();
        if (gap.ms > m_longest.ms)
            m_longest = gap;
        m_busiest = std::max(m_busiest, gap.workMs);
        // Each maximum is kept separately and may come from a different gap: 40 ms with 30 ms of
        // waiting and 15 ms with none give a longest of 40 but a held of 15.
        m_held = std::max(m_held, gap.ms - gap.waitingMs);
        m_late += gap.ms > LateMs ? 1 : 0;
        m_since.start();
        m_atTick = ownCoreWaits();
    });
    m_since.start();
    m_atTick = ownCoreWaits();
    m_timer.start();
}

MainThreadTicks::Gap MainThreadTicks::open() const
{
    const CoreWaits since = ownCoreWaits().since(m_atTick);
    return {double(m_since.nsecsElapsed()) / 1e6, double(since.ran) / 1e6,
            double(since.queued) / 1e6};
}

MainThreadTicks::Gap MainThreadTicks::longestGap() const
{
    const Gap now = open();
    // Returned whole, so the work and waiting belong to the same gap as the length.
    return now.ms > m_longest.ms ? now : m_longest;
}

double MainThreadTicks::longest() const
{
    return longestGap().ms;
}

double MainThreadTicks::longestWork() const
{
    return longestGap().workMs;
}

double MainThreadTicks::longestWaiting() const
{
    return longestGap().waitingMs;
}

double MainThreadTicks::busiest() const
{
    return std::max(m_busiest, open().workMs);
}

double MainThreadTicks::held() const
{
    const Gap now = open();
    return std::max(m_held, now.ms - now.waitingMs);
}

int MainThreadTicks::late() const
{
    return m_late + (open().ms > LateMs ? 1 : 0);
}

void MainThreadTicks::count(benchmark::State &state, const Gap &gap, const std::string &name)
{
    state.counters[name + "_ms"] = gap.ms;
    state.counters[name + "_work_ms"] = gap.workMs;
    state.counters[name + "_wait_ms"] = gap.waitingMs;
}
