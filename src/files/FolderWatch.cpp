#include "files/FolderWatch.h"

#include "platform/MainThread.h"
#include "platform/PackagedWork.h"
#include "platform/SerialQueue.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QMetaObject>

namespace {

// One thread watches for every list: the watches cost it only while they are made.
SerialQueue &watching()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("app.quillmere.folder-watch"));
    return *queue;
}

// Runs work on the watcher's thread, after the work asked for before.
template <typename Work> auto onWatcherThread(QFileSystemWatcher *watcher, Work &&work)
{
    auto packaged = packageWork(std::forward<Work>(work));
    QMetaObject::invokeMethod(watcher, std::move(packaged.job), Qt::QueuedConnection);
    return packaged.future;
}

} // namespace

FolderWatch::FolderWatch(QObject *parent) : QObject(parent), m_watcher(new QFileSystemWatcher)
{
    QM_ASSERT_MAIN_THREAD();
    // Connected before the move: the watcher's signals come from its thread and are queued
    // to this one, and dropped once this object is gone.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::directoryChanged,
            Qt::QueuedConnection);
    watching().adopt(m_watcher);
}

FolderWatch::~FolderWatch()
{
    // Its watches end on its own thread, after the requests still queued there.
    m_watcher->deleteLater();
}

QFuture<QStringList> FolderWatch::watchOnly(const QStringList &folders)
{
    QM_ASSERT_MAIN_THREAD();
    QFileSystemWatcher *watcher = m_watcher;
    return onWatcherThread(watcher, [watcher, folders] {
        const QStringList live = watcher->directories();
        QStringList gone;
        for (const QString &folder : live) {
            if (!folders.contains(folder))
                gone.append(folder);
        }
        if (!gone.isEmpty())
            watcher->removePaths(gone);
        QStringList added;
        QStringList refused;
        for (const QString &folder : folders) {
            if (live.contains(folder) || added.contains(folder) || refused.contains(folder))
                continue;
            if (watcher->addPath(folder))
                added.append(folder);
            else
                refused.append(folder);
        }
        return refused;
    });
}

QFuture<QStringList> FolderWatch::folders() const
{
    QFileSystemWatcher *watcher = m_watcher;
    return onWatcherThread(watcher, [watcher] { return watcher->directories(); });
}
