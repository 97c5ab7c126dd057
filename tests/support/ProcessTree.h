#pragma once

#include <QList>
#include <QtGlobal>

// The processes below one process, as /proc shows them now: what a run left alive (a master,
// an sftp, a server session) counts here until it ends, so that a count that grows from run
// to run shows a leak.
namespace ProcessTree {

struct Count {
    // Its children, theirs and so on.
    int live = 0;
    // Of those, the ones that ended and were not reaped yet.
    int unreaped = 0;
};

Count below(qint64 pid);
// Its children, theirs and so on, parents before their children.
QList<qint64> descendants(qint64 pid);

} // namespace ProcessTree
