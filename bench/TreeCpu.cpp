/*
 * Adds the clock ticks of this process and its descendants, all from one snapshot, and converts
 * the sum to milliseconds.
 */
#include "TreeCpu.h"

#include "ProcessTree.h"

#include <unistd.h>

double treeCpuMs()
{
    const QHash<qint64, ProcessTree::Process> all = ProcessTree::now();
    const qint64 self = ::getpid();
    qint64 ticks = all.value(self).ticks;
    for (const qint64 pid : ProcessTree::descendants(all, self))
        ticks += all.value(pid).ticks;
    return double(ticks) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}
