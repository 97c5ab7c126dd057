#pragma once

#include <QtGlobal>
#include <csignal>
#include <sys/types.h>

// Sends a signal to one process, by an id a test found (a master's, a child's, one read from
// a file). An id below 2 is refused and says so: kill() takes 0 for the caller's whole process
// group, which holds the test runner and every test beside this one, and -1 for every process
// it may signal. False when refused or when kill() failed.
inline bool signalProcess(qint64 pid, int signal)
{
    if (pid < 2) {
        qWarning("No process to signal: the id found was %lld.", static_cast<long long>(pid));
        return false;
    }
    return ::kill(pid_t(pid), signal) == 0;
}
