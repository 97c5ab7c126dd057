#include "ThreadClocks.h"

#include <cstdlib>
#include <ctime>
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
