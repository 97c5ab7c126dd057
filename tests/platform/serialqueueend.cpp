// A program whose serial queue is left behind when its application ends, as an sftp run is
// when the coroutine awaiting it is never resumed: it tells whether the end finished the
// queue's work and stopped its thread. The queue's one job is held until the application is
// being destroyed, and let go then, so that only the application's own end can wait for it.
//
// Prints "ended" and exits 0 when the job had run and the queue's thread had stopped before
// main went on past the application; prints "still going" and exits 1 otherwise.

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cstdio>

namespace {

QSemaphore held;
std::atomic<bool> ran = false;
std::atomic<QThread *> queueThread = nullptr;

void letGo()
{
    held.release();
}

} // namespace

int main(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        auto *left = new SerialQueue(QStringLiteral("left behind"));
        left->submit([] {
            queueThread = QThread::currentThread();
            held.acquire();
            ran = true;
        });
        // The application's end runs these last added first: the job is let go before
        // anything the queue asked of the end.
        qAddPostRoutine(letGo);
    }
    QThread *thread = queueThread;
    const bool ended = ran && thread && thread->isFinished();
    std::printf("%s\n", ended ? "ended" : "still going");
    std::fflush(stdout);
    return ended ? 0 : 1;
}
