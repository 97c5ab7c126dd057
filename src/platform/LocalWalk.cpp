/*
 * Recurses depth first through a folder, asking the visitor about each name and descending only
 * where it answers Enter. A false result passes up through every level and ends the walk.
 */
#include "platform/LocalWalk.h"

#include "platform/Descriptor.h"
#include "platform/LocalTree.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <vector>

bool LocalWalk::walk(int folder, Visitor &visitor, const std::atomic_bool *stop)
{
    if (stop && *stop)
        return false;
    std::vector<QByteArray> names;
    int error = 0;
    // When the visitor tolerates the failure, the names read before it are still visited.
    if (!LocalTree::names(folder, names, &error) && !visitor.failed(error))
        return false;
    for (const QByteArray &name : names) {
        if (stop && *stop)
            return false;
        switch (visitor.item(folder, name.constData())) {
        case Next::Pass:
            break;
        case Next::Stop:
            return false;
        case Next::Enter: {
            const Descriptor below(::openat(folder, name.constData(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const bool goOn =
                below.get() < 0 ? visitor.failed(errno) : walk(below.get(), visitor, stop);
            // Paired with each Enter, even when the folder didn't open or the walk is ending.
            visitor.left();
            if (!goOn)
                return false;
            break;
        }
        }
    }
    return true;
}
