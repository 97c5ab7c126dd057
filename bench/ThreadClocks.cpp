#include "ThreadClocks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

namespace {

// A schedstat file read from its start through an open descriptor: its first two numbers,
// the time run and the time waited for a core; zero when it cannot be read.
CoreWaits readFrom(int schedstat)
{
    char text[96];
    const ssize_t size = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    if (size <= 0)
        return {};
    text[size] = '\0';
    char *end = nullptr;
    const qint64 ran = std::strtoll(text, &end, 10);
    return {ran, std::strtoll(end, nullptr, 10)};
}

} // namespace

CoreWaits readCoreWaits(const char *schedstat)
{
    const int file = ::open(schedstat, O_RDONLY | O_CLOEXEC);
    const CoreWaits waits = readFrom(file);
    if (file >= 0)
        ::close(file);
    return waits;
}

CoreWaits ownCoreWaits()
{
    // Read at every tick of a 1 ms timer: the file stays open (one per thread that asks, for
    // the thread's life) and is read again from its start, one call each time.
    thread_local const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    const qint64 queued = readFrom(schedstat).queued;
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return {qint64(now.tv_sec) * 1000000000 + now.tv_nsec, queued};
}

ProcessCpu processCpu()
{
    const auto seconds = [](const rusage &usage) {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return {seconds(self), seconds(children)};
}

NamedThreadClocks::NamedThreadClocks(std::vector<std::string> names, int intervalMs)
    : m_names(std::move(names))
{
    m_sampler = std::thread([this, intervalMs] {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            lock.unlock();
            sample();
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(intervalMs));
        }
        lock.unlock();
        sample();
        lock.lock();
        m_samplerNs = ownCoreWaits().ran;
    });
}

NamedThreadClocks::~NamedThreadClocks()
{
    stop();
}

void NamedThreadClocks::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_sampler.joinable())
        m_sampler.join();
}

CoreWaits NamedThreadClocks::of(const std::string &name) const
{
    const std::lock_guard lock(m_mutex);
    CoreWaits sum;
    for (const auto &[tid, thread] : m_threads) {
        if (thread.first == name)
            sum.add(thread.second);
    }
    return sum;
}

qint64 NamedThreadClocks::samplerNs() const
{
    const std::lock_guard lock(m_mutex);
    return m_samplerNs;
}

void NamedThreadClocks::sample()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        char name[64] = {};
        if (FILE *comm = std::fopen((task + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, comm))
                name[0] = 0;
            std::fclose(comm);
        }
        std::string thread(name);
        if (!thread.empty() && thread.back() == '\n')
            thread.pop_back();
        if (std::find(m_names.begin(), m_names.end(), thread) == m_names.end())
            continue;
        const CoreWaits waits = readCoreWaits((task + "/schedstat").c_str());
        // A thread that has just ended reads as nothing: its last account stays.
        if (waits.ran == 0 && waits.queued == 0)
            continue;
        const std::lock_guard lock(m_mutex);
        m_threads[std::atoi(entry->d_name)] = {thread, waits};
    }
    closedir(tasks);
}
