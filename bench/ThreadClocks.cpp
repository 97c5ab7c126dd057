#include "ThreadClocks.h"

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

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
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return {qint64(now.tv_sec) * 1000000000 + now.tv_nsec,
            readCoreWaits("/proc/thread-self/schedstat").queued};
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
