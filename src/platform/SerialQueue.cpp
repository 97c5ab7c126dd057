#include "platform/SerialQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

SerialQueue::SerialQueue(const QString &label)
    : m_label(label), m_thread(new QThread), m_worker(new QObject)
{
    // Qt names the system thread after the object, which shows the label in debuggers.
    m_thread->setObjectName(label);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    // quit() is queued behind the jobs already posted, so they all run first. It waits until
    // its posting has returned: Qt wakes the thread's event dispatcher only after it has queued
    // the event and let go of the queue's lock, and a thread already awake (ending the job
    // before) could take the quit, end, and delete that dispatcher under the wake-up.
    QSemaphore posted;
    QMetaObject::invokeMethod(
        m_worker,
        [thread = m_thread, &posted] {
            posted.acquire();
            thread->quit();
        },
        Qt::QueuedConnection);
    posted.release();
    m_thread->wait();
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
