#include "terminal/ui/FrameClock.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <cmath>

namespace {
// Rates outside these are taken as these: a display that reports none (0) or a wrong one.
constexpr qreal SlowestRate = 30;
constexpr qreal FastestRate = 240;
constexpr qint64 DrawingPerFrameNs = 8'000'000;
// The frame a paint outside the ticks counts to: one as long as a frame at 60 a second.
constexpr qint64 FrameNs = 16'666'667;
} // namespace

FrameClock::FrameClock(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_sinceTick.start();
        m_frame.start();
        m_drawnNs = 0;
        m_rate = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QScopedValueRollback ticking(m_inTick, true);
        Q_EMIT tick();
    });
}

FrameClock &FrameClock::instance()
{
    QM_ASSERT_MAIN_THREAD();
    // Goes with the application, whose event loop it needs.
    static QPointer<FrameClock> clock;
    if (!clock)
        clock = new FrameClock(QCoreApplication::instance());
    return *clock;
}

void FrameClock::request(qreal rate)
{
    m_rate = qMax(m_rate, qBound(SlowestRate, rate > 0 ? rate : 60, FastestRate));
    if (m_timer.isActive())
        return;
    // A frame one display frame after the last tick began: the drawing done in a tick counts
    // towards the interval, so a flood still gets every frame when a frame takes a while.
    const qint64 interval = qint64(std::ceil(1000 / m_rate));
    const qint64 since = m_sinceTick.isValid() ? m_sinceTick.elapsed() : interval;
    m_timer.start(int(qMax<qint64>(0, interval - since)));
}

qint64 FrameClock::drawingLeftNs()
{
    rollFrame();
    return DrawingPerFrameNs - m_drawnNs;
}

void FrameClock::drew(qint64 ns)
{
    rollFrame();
    m_drawnNs += ns;
}

void FrameClock::rollFrame()
{
    // Drawing a while after the last frame (an exposure, a window shown) starts a frame.
    if (!m_frame.isValid() || m_frame.nsecsElapsed() >= FrameNs) {
        m_frame.start();
        m_drawnNs = 0;
    }
}
