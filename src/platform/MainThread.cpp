/*
 * Tells the main thread by the application object's; without that object no thread qualifies.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void assertMainThread(const char *where)
{
    if (!isMainThread())
        qFatal("%s must run on the main thread", where);
}
