#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time, in milliseconds, between two ticks of a 1 ms timer on the main thread
// while it lives: how long the main thread was busy at a stretch.
class MainThreadTicks {
public:
    MainThreadTicks();
    double longest() const;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};
