#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <climits>
#include <memory>

namespace {

// How long the application's end waits for each queue still there to finish what it was
// given: a job blocked in a call that never returns must not hold the quit for ever.
constexpr unsigned long EndWaitMs = 5000;

// The threads of the queues that exist. A queue left behind by its owner (a run awaited by a
// coroutine that the ended event loop will never resume, a queue kept for the program's life)
// would otherwise run on while the program's statics are destroyed, locking mutexes and
// freeing memory that are already gone. So the application's end ends them.
struct LiveThreads {
    QMutex mutex;
    // Each with the object its jobs are posted to.
    QHash<QThread *, QObject *> threads;
    bool endAdded = false;
};

LiveThreads &live()
{
    static auto *threads = new LiveThreads;
    return *threads;
}

// Posts the thread's quit behind the jobs already posted, so they all run first, and waits
// for it. The quit waits until its posting has returned: Qt wakes the thread's event
// dispatcher only after it has queued the event and let go of the queue's lock, and a thread
// already awake (ending the job before) could take the quit, end, and delete that dispatcher
// under the wake-up.
void endThread(QThread *thread, QObject *worker, unsigned long waitMs)
{
    // Shared: after a wait that gave up, the quit still runs once the job before it ends.
    const auto posted = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        worker,
        [thread, posted] {
            posted->acquire();
            thread->quit();
        },
        Qt::QueuedConnection);
    posted->release();
    if (!thread->wait(waitMs))
        qWarning("The queue %s was still busy when the application ended",
                 qPrintable(thread->objectName()));
}

void endLiveThreads()
{
    QHash<QThread *, QObject *> threads;
    {
        const QMutexLocker locker(&live().mutex);
        threads = live().threads;
    }
    for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
        if (!it.key()->isFinished())
            endThread(it.key(), it.value(), EndWaitMs);
    }
}

} // namespace

SerialQueue::SerialQueue(const QString &label)
    : m_label(label), m_thread(new QThread), m_worker(new QObject)
{
    // Qt names the system thread after the object, which shows the label in debuggers.
    m_thread->setObjectName(label);
    m_worker->moveToThread(m_thread);
    {
        const QMutexLocker locker(&live().mutex);
        live().threads.insert(m_thread, m_worker);
        if (!live().endAdded) {
            live().endAdded = true;
            qAddPostRoutine(endLiveThreads);
        }
    }
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    {
        const QMutexLocker locker(&live().mutex);
        live().threads.remove(m_thread);
    }
    // Ended already by the application's end: nothing runs there any more.
    if (!m_thread->isFinished())
        endThread(m_thread, m_worker, ULONG_MAX);
    delete m_worker;
    delete m_thread;
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

void SerialQueue::adopt(QObject *object) const
{
    object->moveToThread(m_thread);
}

void SerialQueue::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}
