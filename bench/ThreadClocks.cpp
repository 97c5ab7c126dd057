#include "ThreadClocks.h"

#include <cstdio>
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

CoreWaits readCoreWaits(const char *schedstat)
{
    CoreWaits waits;
    if (FILE *file = std::fopen(schedstat, "r")) {
        long long ran = 0, queued = 0;
        if (std::fscanf(file, "%lld %lld", &ran, &queued) == 2)
            waits = {ran, queued};
        std::fclose(file);
    }
    return waits;
}

CoreWaits ownCoreWaits()
{
    // Read at every tick of a 1 ms timer: the file stays open (one per thread that asks, for
    // the thread's life) and is read again from its start, one call each time.
    thread_local const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    qint64 queued = 0;
    if (schedstat >= 0) {
        char text[96];
        const ssize_t size = ::pread(schedstat, text, sizeof text - 1, 0);
        if (size > 0) {
            text[size] = '\0';
            char *end = nullptr;
            std::strtoll(text, &end, 10);
            queued = std::strtoll(end, nullptr, 10);
        }
    }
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
