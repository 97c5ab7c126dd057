#include "files/BrowserHolds.h"

#include "platform/MainThread.h"

#include <QCoroSignal>
#include <QCoroTask>

BrowserHolds &BrowserHolds::instance()
{
    static BrowserHolds *holds = new BrowserHolds();
    return *holds;
}

void BrowserHolds::hold(const FileBrowser *browser)
{
    QM_ASSERT_MAIN_THREAD();
    ++instance().m_holds[browser];
}

void BrowserHolds::release(const FileBrowser *browser)
{
    QM_ASSERT_MAIN_THREAD();
    BrowserHolds &holds = instance();
    const auto found = holds.m_holds.find(browser);
    if (found == holds.m_holds.end())
        return;
    if (--found.value() > 0)
        return;
    holds.m_holds.erase(found);
    Q_EMIT holds.released();
}

bool BrowserHolds::held(const FileBrowser *browser)
{
    return instance().m_holds.contains(browser);
}

QCoro::Task<void> BrowserHolds::unheld(const FileBrowser *browser)
{
    while (held(browser))
        co_await qCoro(&instance(), &BrowserHolds::released);
}
