#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Waits for a task in a nested event loop and returns its value, or rethrows its exception.
// QCoro::waitFor (0.8) never returns when the task throws; this does, and it gives up with
// std::runtime_error after timeoutMs (generous: a login on a busy machine may take a while).
template <typename T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    auto run = [&](QCoro::Task<T> awaited) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
                value = true;
            } else {
                value = co_await std::move(awaited);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    run(std::move(task));
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw std::runtime_error("the task did not finish in time");
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}
