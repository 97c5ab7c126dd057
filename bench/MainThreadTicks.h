#pragma once

#include "ThreadClocks.h"

#include <QElapsedTimer>
#include <QTimer>
#include <string>

namespace benchmark {
class State;
}

// The longest time, in milliseconds, between two ticks of a timer on the main thread while it
// lives: how long the main thread was busy at a stretch (plus the interval). Beside other work
// the machine may also keep the thread waiting for a processor between ticks, so of the longest
// gap it tells the thread's own work (its processor time) apart from its wait for a core; a gap
// that is mostly waiting was caused by the machine's load, not by the thread's work. busiest()
// is the most processor time the thread used between any two ticks, which other work does not
// lengthen; held() is the longest gap less its wait for a core: what the thread's own work and
// the calls it blocked in (a wait of its own) held it, which other work does not lengthen
// either.
class MainThreadTicks {
public:
    // A tick later than this after the one before is late.
    static constexpr double LateMs = 16;

    // A gap between two ticks, in milliseconds: its length, the processor time the main thread
    // used in it, and the time it waited, ready to run, for a core.
    struct Gap {
        double ms = 0;
        double workMs = 0;
        double waitingMs = 0;
    };

    explicit MainThreadTicks(int intervalMs = 1);
    Gap longestGap() const;
    double longest() const;
    // Of the longest gap: the processor time the main thread used in it, and the time it
    // waited, ready to run, for a core; in milliseconds.
    double longestWork() const;
    double longestWaiting() const;
    // The most processor time the main thread used between two ticks, in milliseconds.
    double busiest() const;
    // The longest gap less the time it waited for a core, in milliseconds: its own work, the
    // calls it blocked in, and the interval.
    double held() const;
    // The ticks that came late.
    int late() const;

    // Sets the counters <name>_ms, <name>_work_ms and <name>_wait_ms of the longest gap, which
    // BenchSummary::gapParts reads back.
    static void count(benchmark::State &state, const Gap &gap, const std::string &name = "gap");
    void count(benchmark::State &state, const std::string &name = "gap") const
    {
        count(state, longestGap(), name);
    }

private:
    // The gap since the last tick, up to now.
    Gap open() const;

    QTimer m_timer;
    QElapsedTimer m_since;
    CoreWaits m_atTick;
    Gap m_longest;
    double m_busiest = 0;
    double m_held = 0;
    int m_late = 0;
};
