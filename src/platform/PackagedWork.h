#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// Work wrapped for another thread: `job` runs it there and fulfils `future` with its value,
// or with the exception it threw, of its own type (co_await rethrows it).
template <typename Result> struct PackagedWork {
    QFuture<Result> future;
    std::function<void()> job;
};

template <typename Work> auto packageWork(Work &&work) -> PackagedWork<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    // Shared, so that move-only work still fits a copyable std::function.
    auto shared = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
    promise->start();
    return {promise->future(), [promise, shared] {
                try {
                    if constexpr (std::is_void_v<Result>)
                        (*shared)();
                    else
                        promise->addResult((*shared)());
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            }};
}
