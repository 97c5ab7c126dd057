#include "remote/ReadingPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// How long the end of the application waits for a call on local files still running: one
// that hangs on a network mount must not hold the quit for ever, and a thread blocked in
// such a call touches nothing of the application while it hangs.
constexpr int localFilesEndWait = 5000;

// The pools are never destroyed, so that a reading started late (a browser freeing its
// rows as it goes) still finds its pool. Their threads must still have ended before the
// application's statics go: a reading that runs on while they are destroyed frees memory
// and locks mutexes that are already gone. So the application's end waits for them.
QThreadPool *madePool(int threads, int endWait)
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    static QList<std::pair<QThreadPool *, int>> pools;
    if (pools.isEmpty())
        qAddPostRoutine([] {
            for (const auto &[ended, wait] : std::as_const(pools))
                ended->waitForDone(wait);
        });
    pools.append({pool, endWait});
    return pool;
}

} // namespace

QThreadPool &readingPool()
{
    static QThreadPool *pool = madePool(2, -1);
    return *pool;
}

QThreadPool &localFilesPool()
{
    static QThreadPool *pool = madePool(16, localFilesEndWait);
    return *pool;
}
