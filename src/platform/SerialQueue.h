#pragma once

#include "platform/PackagedWork.h"

#include <QString>

class QThread;
class QObject;

// One labelled worker thread that runs work in the order it was submitted. submit() returns
// a QFuture; awaiting it with co_await from the main thread resumes there with the result
// (or rethrows the work's exception).
class SerialQueue {
public:
    explicit SerialQueue(const QString &label);
    // Finishes the work already submitted, then stops the thread. A queue still there when
    // the application ends finishes its work then (waiting at most a few seconds) and stops
    // its thread before the program's statics go; work submitted after that does not run.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const { return m_label; }
    // Whether the caller runs on this queue's thread.
    bool isCurrent() const;
    // Moves an object that needs an event loop of its own (a watcher with its notifier) to
    // this queue's thread: its events and timers are then handled there, between the jobs.
    void adopt(QObject *object) const;

    template <typename Work> auto submit(Work &&work) -> QFuture<std::invoke_result_t<Work>>
    {
        auto packaged = packageWork(std::forward<Work>(work));
        post(std::move(packaged.job));
        return packaged.future;
    }

private:
    void post(std::function<void()> job);

    QString m_label;
    QThread *m_thread;
    QObject *m_worker;
};
