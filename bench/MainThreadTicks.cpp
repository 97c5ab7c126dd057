#include "MainThreadTicks.h"

#include "ThreadClocks.h"

#include <algorithm>

namespace {

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

MainThreadTicks::MainThreadTicks()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const double gap = ms(m_since);
        m_longest = std::max(m_longest, gap);
        m_late += gap > LateMs ? 1 : 0;
        m_since.start();
        const double cpu = threadCpuMs();
        m_busiest = std::max(m_busiest, cpu - m_cpuSince);
        m_cpuSince = cpu;
    });
    m_since.start();
    m_cpuSince = threadCpuMs();
    m_timer.start();
}

double MainThreadTicks::longest() const
{
    return std::max(m_longest, ms(m_since));
}

double MainThreadTicks::busiest() const
{
    return std::max(m_busiest, threadCpuMs() - m_cpuSince);
}

int MainThreadTicks::late() const
{
    return m_late + (ms(m_since) > LateMs ? 1 : 0);
}
