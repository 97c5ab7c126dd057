#include "remote/ReadingPool.h"

#include <QThreadPool>

QThreadPool &readingPool()
{
    // Never destroyed: a reading may still run while the application's statics go.
    static QThreadPool *pool = [] {
        auto *readers = new QThreadPool;
        readers->setMaxThreadCount(2);
        return readers;
    }();
    return *pool;
}

QThreadPool &localFilesPool()
{
    static QThreadPool *pool = [] {
        auto *callers = new QThreadPool;
        callers->setMaxThreadCount(16);
        return callers;
    }();
    return *pool;
}
