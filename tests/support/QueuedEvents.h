#pragma once

#include <QCoreApplication>
#include <QEvent>

// Runs what the event loop holds queued now (posted events and calls, timers due, deferred
// deletes) and returns without waiting for anything more: for a check that a step started
// nothing, once all that the step queued has run.
inline void runQueuedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
