#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

// The processes on the machine as /proc shows them now, and those below one process: what a
// run left alive (a master, an sftp, a server session) counts here until it ends, so that a
// count that grows from run to run shows a leak.
namespace ProcessTree {

struct Process {
    qint64 parent = 0;
    // The state letter of its stat file ('Z': ended, not reaped yet).
    char state = '?';
    // utime + stime + cutime + cstime: its own processor time and that of the children it
    // has waited for, in clock ticks.
    qint64 ticks = 0;
};

// Every process, by its id.
QHash<qint64, Process> now();
// Its children, theirs and so on, parents before their children.
QList<qint64> descendants(const QHash<qint64, Process> &all, qint64 pid);
QList<qint64> descendants(qint64 pid);

struct Count {
    // Its children, theirs and so on.
    int live = 0;
    // Of those, the ones that ended and were not reaped yet.
    int unreaped = 0;
};

Count below(qint64 pid);

} // namespace ProcessTree
