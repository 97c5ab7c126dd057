/*
 * Races several signals and an optional timer for one shared promise: the first to settle it fixes
 * the index that the coroutine awaits, and later ones find it finished.
 */
#include "platform/FirstOf.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QTimer>
#include <memory>

QCoro::Task<int> firstOf(int timeoutMs, QList<SignalOf> sources)
{
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    const auto settle = [answer](int index) {
        if (answer->future().isFinished())
            return;
        answer->addResult(index);
        answer->finish();
    };
    // Every connection ends with this object, when the wait is over.
    QObject context;
    for (qsizetype i = 0; i < sources.size(); ++i)
        sources.at(i).connect(&context, [settle, i] { settle(int(i)); });
    QTimer limit;
    // A limit of 0 still starts the timer; only a negative one leaves it idle.
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &context, [settle] { settle(-1); });
        limit.start(timeoutMs);
    }
    QFuture<int> first = answer->future();
    co_return co_await first;
}
