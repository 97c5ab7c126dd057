#include "platform/SerialQueue.h"

#include <QMetaObject>
#include <QObject>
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
    // quit() is queued behind the jobs already posted, so they all run first.
    QMetaObject::invokeMethod(
        m_worker, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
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
