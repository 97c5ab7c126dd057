#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

template <typename T> class QFuture;

// Watches local folders for changes on a thread of its own: asking the system to watch a
// folder makes it mark every entry in it, which for a folder of many thousand entries holds
// the asking thread for milliseconds. The changes are reported on the thread that made this
// object. Main thread only.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly these folders from now on: a folder no longer asked for stops being
    // watched, a watch still live on a folder asked for again stays as it is, and one the
    // system dropped (the folder went) is made anew. The future ends once the watches are in
    // place, with the folders the system refused to watch (its watch limit, a folder that is
    // not there).
    QFuture<QStringList> watchOnly(const QStringList &folders);
    // The folders being watched once the requests made before are in place.
    QFuture<QStringList> folders() const;

Q_SIGNALS:
    // Something in a watched folder changed, or the folder itself went; changes that come
    // faster than this thread takes them are told once.
    void directoryChanged(const QString &folder);

private:
    struct Changes;
    class Watcher;

    // Emits the changes the watcher gathered since they were last taken.
    void takeChanges();

    std::shared_ptr<Changes> m_changes;
    // Lives on the watching thread; only its jobs touch it.
    Watcher *m_watcher;
};
