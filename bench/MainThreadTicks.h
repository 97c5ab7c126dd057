#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time, in milliseconds, between two ticks of a 1 ms timer on the main thread
// while it lives: how long the main thread was busy at a stretch. Beside other work the
// machine may also keep the thread waiting for a processor between ticks; busiest() counts
// only the processor time the thread itself used between two ticks, which other work does
// not lengthen.
class MainThreadTicks {
public:
    // A tick later than this after the one before is late.
    static constexpr double LateMs = 16;

    MainThreadTicks();
    double longest() const;
    // The most processor time the main thread used between two ticks, in milliseconds.
    double busiest() const;
    // The ticks that came late.
    int late() const;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
    double m_cpuSince = 0;
    double m_busiest = 0;
    int m_late = 0;
};
