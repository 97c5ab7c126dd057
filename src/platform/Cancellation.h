#pragma once

#include "platform/Failure.h"

#include <QObject>

// What a cancelled operation throws. Views ignore it: whoever cancelled knows.
class Cancelled : public Failure {
public:
    Cancelled();

protected:
    explicit Cancelled(const QString &message);
};

// A request to stop an operation, handed to the coroutines that honour it. The owner calls
// cancel(); the operation checks isCancelled() or throwIfCancelled() between its steps, and
// listens to cancelled() while it waits (the program runner ends its child then). Cancelling
// is for good: a cancellation is not reused for the next operation.
//
// Lives on the thread of the operations it stops (normally the main thread).
class Cancellation : public QObject {
    Q_OBJECT
public:
    explicit Cancellation(QObject *parent = nullptr);

    // The first call emits cancelled(); later calls do nothing.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Throws Cancelled when cancel() was called.
    void throwIfCancelled() const;

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};
