#pragma once

#include "platform/PackagedWork.h"

#include <QThreadPool>

// Runs blocking work on the global thread pool, as a detached task. Awaiting the returned
// future with co_await resumes on the awaiting thread with the work's value, or rethrows the
// exception the work threw, of its own type.
template <typename Work> auto detached(Work &&work) -> QFuture<std::invoke_result_t<Work>>
{
    auto packaged = packageWork(std::forward<Work>(work));
    QThreadPool::globalInstance()->start(std::move(packaged.job));
    return packaged.future;
}
