#pragma once

#include "platform/Cancellation.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// Blocking work on a pool that a cancellation ends at once: whoever comes first, the work's
// end or the cancellation, ends the wait. The work is told to stop through the flag it is
// given, and a work held where it can't look at the flag (a walk in a hung mount) is left to
// end by itself; its result is then dropped.
namespace StoppableWork {

// The work's result, or its exception; Cancelled once the cancellation (if any) is cancelled.
template <typename T>
QCoro::Task<T> run(QThreadPool &pool, std::function<T(const std::atomic_bool &stop)> work,
                   const Cancellation *cancellation)
{
    if (cancellation)
        cancellation->throwIfCancelled();
    struct Shared {
        std::atomic_bool stop = false;
        std::atomic_bool ended = false;
        QPromise<std::shared_ptr<T>> result;
        std::exception_ptr failure;

        void end(std::shared_ptr<T> value, std::exception_ptr error = {})
        {
            if (ended.exchange(true))
                return;
            failure = std::move(error);
            result.addResult(std::move(value));
            result.finish();
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->result.start();
    QFuture<std::shared_ptr<T>> ending = shared->result.future();
    QMetaObject::Connection cancelling;
    if (cancellation)
        cancelling = QObject::connect(cancellation, &Cancellation::cancelled, [shared] {
            shared->stop = true;
            shared->end(nullptr);
        });
    pool.start([shared, work = std::move(work)] {
        try {
            shared->end(std::make_shared<T>(work(shared->stop)));
        } catch (...) {
            shared->end(nullptr, std::current_exception());
        }
    });
    const QPointer<const Cancellation> cancelled(cancellation);
    const std::shared_ptr<T> value = co_await ending;
    QObject::disconnect(cancelling);
    if (cancelled && cancelled->isCancelled())
        throw Cancelled();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    if (!value)
        throw Cancelled();
    co_return std::move(*value);
}

} // namespace StoppableWork
