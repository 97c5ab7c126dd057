// A program whose reading is still running when its application ends: it tells whether the
// end waited for it. The reading is held until the application is being destroyed, and let
// go then, so that only a wait of the application's own end lets it finish first.
//
// Prints "waited" and exits 0 when the reading had finished before main went on past the
// application; prints "did not wait" and exits 1 otherwise.

#include "remote/ReadingPool.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <atomic>
#include <cstdio>

namespace {

QSemaphore held;
std::atomic<bool> finished = false;

void letGo()
{
    held.release();
}

} // namespace

int main(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        readingPool().start([] {
            held.acquire();
            finished = true;
        });
        // The application's end runs these last added first: the reading is let go before
        // anything the pool asked of the end.
        qAddPostRoutine(letGo);
    }
    const bool waited = finished;
    std::printf("%s\n", waited ? "waited" : "did not wait");
    std::fflush(stdout);
    if (!waited)
        held.release(); // nothing else lets it go, and it may still be held
    return waited ? 0 : 1;
}
