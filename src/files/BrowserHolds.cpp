/*
 * Counts the holds on each server session, so that a coroutine can wait in unheld() until the last
 * one is released.
 */
#include "files/BrowserHolds.h"

#include "platform/MainThread.h"

#include <QCoroSignal>
#include <QCoroTask>

BrowserHolds &BrowserHolds::instance()
{
    static BrowserHolds *holds = new BrowserHolds();
    return *holds;
}

void BrowserHolds::hold(const ServerSession *session)
{
    QM_ASSERT_MAIN_THREAD();
    ++instance().m_holds[session];
}

void BrowserHolds::release(const ServerSession *session)
{
    QM_ASSERT_MAIN_THREAD();
    BrowserHolds &holds = instance();
    const auto found = holds.m_holds.find(session);
    if (found == holds.m_holds.end())
        return;
    if (--found.value() > 0)
        return;
    // The entry goes before the signal, so waiters that wake on it find the session no longer
    // held.
    holds.m_holds.erase(found);
    Q_EMIT holds.released();
}

bool BrowserHolds::held(const ServerSession *session)
{
    return instance().m_holds.contains(session);
}

QCoro::Task<void> BrowserHolds::unheld(const ServerSession *session)
{
    // released() doesn't say which session it concerns, so each wake-up checks again.
    while (held(session))
        co_await qCoro(&instance(), &BrowserHolds::released);
}
