#pragma once

#include <QtGlobal>

// Interface state, stores and browsers live on the main thread. Code that touches them
// calls assertMainThread(); a call from another thread is a programming error and stops
// the process, in release builds too, rather than racing silently.
bool isMainThread();
void assertMainThread(const char *where);

#define QM_ASSERT_MAIN_THREAD() assertMainThread(Q_FUNC_INFO)
