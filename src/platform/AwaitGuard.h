#pragma once

#include "platform/Cancellation.h"

#include <QPointer>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace QCoro {
template <typename T> class Task;
}

// An awaiting object's one guard against resuming into itself after it went: a member of the
// object (declared last, so that it goes first), through which the object awaits:
//
//     const QString output = co_await m_guard(m_connection->run(commands));
//
// Once the object has gone, such an await throws AwaitGuard::Gone instead of returning (or
// instead of passing on the awaited failure), so the coroutine unwinds without touching the
// object. The guard is also the object's own cancellation, cancelled when it goes: a run
// handed cancellation() ends with its owner. Main thread only, as the objects that await.
// Sources that await through it include <QCoroTask>.
class AwaitGuard {
public:
    // What an await through the guard of a gone object throws. Not a Failure: no handler of
    // the object's own failures catches it and goes on with the gone object, and the views,
    // which catch Failure, let it pass as well.
    class Gone : public std::exception {
    public:
        const char *what() const noexcept override;
    };

    AwaitGuard();
    // Cancels cancellation().
    ~AwaitGuard();
    AwaitGuard(const AwaitGuard &) = delete;
    AwaitGuard &operator=(const AwaitGuard &) = delete;

    // Cancelled when the owner goes.
    const Cancellation *cancellation() const { return m_life.get(); }

    // The awaited task's value or failure, once it ends with the owner still there.
    template <typename T> QCoro::Task<T> operator()(QCoro::Task<T> task) const
    {
        return guarded<T>(QPointer<const Cancellation>(m_life.get()), std::move(task));
    }
    // The same for any other awaitable that a task awaits (a QFuture, a signal, ...).
    template <typename T, typename Awaitable> QCoro::Task<T> awaited(Awaitable awaitable) const
    {
        return guarded<T>(QPointer<const Cancellation>(m_life.get()), std::move(awaitable));
    }

private:
    template <typename T, typename Awaitable>
    static QCoro::Task<T> guarded(QPointer<const Cancellation> life, Awaitable awaitable)
    {
        using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
        std::optional<Stored> value;
        std::exception_ptr failure;
        try {
            // Awaited as an lvalue, each result in a variable of its own: g++ 12 may destroy a
            // temporary of an awaited expression twice.
            if constexpr (std::is_void_v<T>) {
                co_await awaitable;
                value = true;
            } else {
                T result = co_await awaitable;
                value.emplace(std::move(result));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!life || life->isCancelled())
            throw Gone();
        if (failure)
            std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*value);
    }

    std::unique_ptr<Cancellation> m_life;
};
