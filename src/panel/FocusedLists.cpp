/*
 * Keeps the flag for browsing together and signals real changes only; a toggle just emits the
 * request, leaving the flag untouched.
 */
#include "panel/FocusedLists.h"

#include "platform/MainThread.h"

FocusedLists::FocusedLists(QObject *parent) : QObject(parent) {}

void FocusedLists::setTogether(bool together)
{
    if (together == m_together)
        return;
    m_together = together;
    Q_EMIT togetherChanged(together);
}

void FocusedLists::toggleTogether()
{
    QM_ASSERT_MAIN_THREAD();
    Q_EMIT toggleTogetherRequested();
}
