#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QThread;
class QObject;

// One labelled worker thread that runs work in the order it was submitted. submit() returns
// a QFuture; awaiting it with co_await from the main thread resumes there with the result
// (or rethrows the work's exception).
class SerialQueue {
public:
    explicit SerialQueue(const QString &label);
    // Finishes the work already submitted, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const { return m_label; }
    // Whether the caller runs on this queue's thread.
    bool isCurrent() const;

    template <typename Work> auto submit(Work &&work) -> QFuture<std::invoke_result_t<Work>>
    {
        using Result = std::invoke_result_t<Work>;
        auto promise = std::make_shared<QPromise<Result>>();
        auto job = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, job] {
            try {
                if constexpr (std::is_void_v<Result>)
                    (*job)();
                else
                    promise->addResult((*job)());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    void post(std::function<void()> job);

    QString m_label;
    QThread *m_thread;
    QObject *m_worker;
};
