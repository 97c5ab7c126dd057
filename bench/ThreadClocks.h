#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the scheduler counts for threads: the processor time they used and how long they
// waited, ready to run, for a core. On a busy machine a step that took long while its thread
// did little was kept from a core by other work.

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs();

// Processor time in seconds, summed over threads: those of this process (ended ones too)
// and those of the programs it ran and has reaped. The kernel's own workers (which hand a
// pseudo terminal's output over) are no one's.
struct ProcessCpu {
    double own = 0;
    double programs = 0;

    double total() const { return own + programs; }
    ProcessCpu since(const ProcessCpu &before) const
    {
        return {own - before.own, programs - before.programs};
    }
};

// So far, from the kernel's account of this process and its reaped children.
ProcessCpu processCpu();

// Processor time and time waiting for a core, in nanoseconds; summed over threads by add().
struct CoreWaits {
    qint64 ran = 0;
    qint64 queued = 0;

    void add(const CoreWaits &other)
    {
        ran += other.ran;
        queued += other.queued;
    }
    CoreWaits since(const CoreWaits &before) const
    {
        return {ran - before.ran, queued - before.queued};
    }
    // Of the time the threads were ready to run, the share they spent waiting for a core.
    double waitedShare() const
    {
        return ran + queued > 0 ? double(queued) / double(ran + queued) : 0;
    }
};

// One thread's account from its schedstat file (/proc/self/task/<id>/schedstat); zero when it
// cannot be read (the thread has ended).
CoreWaits readCoreWaits(const char *schedstat);

// The calling thread's so far: its processor time from its own clock, up to date while it
// runs, and its waits (which the kernel adds to each time the thread gets a core).
CoreWaits ownCoreWaits();

// The scheduler's account of this process's threads of the given names while it lives,
// sampled every few milliseconds on a thread of its own. Threads that end keep the last
// account read of them, so a thread's last few milliseconds may be missing; the sampler's own
// processor time is told apart so that it can be taken off the process's.
class NamedThreadClocks {
public:
    explicit NamedThreadClocks(std::vector<std::string> names, int intervalMs = 5);
    ~NamedThreadClocks();
    NamedThreadClocks(const NamedThreadClocks &) = delete;
    NamedThreadClocks &operator=(const NamedThreadClocks &) = delete;

    // Samples once more and ends the sampling.
    void stop();
    // Summed over the threads of that name.
    CoreWaits of(const std::string &name) const;
    // The processor time of the sampling thread itself, in nanoseconds (once stopped).
    qint64 samplerNs() const;

private:
    void sample();

    const std::vector<std::string> m_names;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    qint64 m_samplerNs = 0;
    std::map<int, std::pair<std::string, CoreWaits>> m_threads;
    std::thread m_sampler;
};
