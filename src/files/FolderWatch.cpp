#include "files/FolderWatch.h"

#include "platform/MainThread.h"
#include "platform/PackagedWork.h"
#include "platform/SerialQueue.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <algorithm>

namespace {

// One thread watches for every list: the watches cost it only while they are made.
SerialQueue &watching()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("app.quillmere.folder-watch"));
    return *queue;
}

// Runs work on the watcher's thread, after the work asked for before.
template <typename Work> auto onWatcherThread(QObject *watcher, Work &&work)
{
    auto packaged = packageWork(std::forward<Work>(work));
    QMetaObject::invokeMethod(watcher, std::move(packaged.job), Qt::QueuedConnection);
    return packaged.future;
}

} // namespace

// The folders changed since the main thread last took them: a folder whose entries change by
// the thousand is reported for each batch the system hands over, and the main thread hears of
// it once until it took the news.
struct FolderWatch::Changes {
    QMutex mutex;
    QSet<QString> folders;
};

// The watcher, telling of changed folders only when none were waiting.
class FolderWatch::Watcher : public QFileSystemWatcher {
    Q_OBJECT
public:
    explicit Watcher(std::shared_ptr<Changes> changes) : m_changes(std::move(changes))
    {
        connect(this, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
            const QMutexLocker lock(&m_changes->mutex);
            const bool first = m_changes->folders.isEmpty();
            m_changes->folders.insert(folder);
            if (first)
                Q_EMIT changed();
        });
    }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Changes> m_changes;
};

FolderWatch::FolderWatch(QObject *parent)
    : QObject(parent), m_changes(std::make_shared<Changes>()), m_watcher(new Watcher(m_changes))
{
    QM_ASSERT_MAIN_THREAD();
    // Connected before the move: the watcher's news come from its thread and are queued to
    // this one, and dropped once this object is gone.
    connect(m_watcher, &Watcher::changed, this, &FolderWatch::takeChanges, Qt::QueuedConnection);
    watching().adopt(m_watcher);
}

FolderWatch::~FolderWatch()
{
    // Its watches end on its own thread, after the requests still queued there.
    m_watcher->deleteLater();
}

void FolderWatch::takeChanges()
{
    QSet<QString> taken;
    {
        const QMutexLocker lock(&m_changes->mutex);
        taken.swap(m_changes->folders);
    }
    QStringList folders(taken.cbegin(), taken.cend());
    std::sort(folders.begin(), folders.end());
    for (const QString &folder : std::as_const(folders))
        Q_EMIT directoryChanged(folder);
}

QFuture<QStringList> FolderWatch::watchOnly(const QStringList &folders)
{
    QM_ASSERT_MAIN_THREAD();
    Watcher *watcher = m_watcher;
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
    Watcher *watcher = m_watcher;
    return onWatcherThread(watcher, [watcher] { return watcher->directories(); });
}

#include "FolderWatch.moc"
