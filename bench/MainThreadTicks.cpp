#include "MainThreadTicks.h"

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
        m_longest = std::max(m_longest, ms(m_since));
        m_since.start();
    });
    m_since.start();
    m_timer.start();
}

double MainThreadTicks::longest() const
{
    return std::max(m_longest, ms(m_since));
}
