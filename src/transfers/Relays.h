#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QHash>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class JobQueue;
class ShownServer;

namespace QCoro {
template <typename T> class Task;
}

// Copies from another server's browser into a folder of this browser's server. Each server is
// only ever reached over its own connection, so an item goes through a local staging folder of
// its own in the application's temporary folder: a download entry in the source's queue
// fetches it there, and once that succeeded an upload entry in this queue sends it on, over an
// existing file of the same name through a temporary name. The staging folder goes with the
// upload's end, or when either entry leaves its list unfinished. Between two browsers of the
// same server the copy is made on the server instead. Relayed entries are never kept across a
// quit. Main thread only; a child of the target's queue.
class Relays : public QObject {
    Q_OBJECT
public:
    // What a copy between servers of a name with a line break is refused with.
    static QString lineBreakRefusal();

    // The prefix of a staging folder's name.
    static constexpr QLatin1StringView StagingPrefix{"quillmere-relay-"};

    // The queue of another server's browser, which fetches what is copied from it, for as
    // long as object, the queue itself, lives.
    struct Source {
        JobQueue *queue = nullptr;
        QPointer<QObject> object;

        // The queue while it lives, else none.
        JobQueue *live() const { return object ? queue : nullptr; }
    };

    // shown: the browser of this queue's server.
    Relays(JobQueue &queue, ShownServer &shown, QObject *parent);

    // Copies the source's items (absolute paths there) into folder on this browser's server:
    // lists the folder and lets the existing-file policy decide, or asks, about the names
    // already there. Ends once the server-side copy ended or the items are queued.
    QCoro::Task<void> bring(QStringList paths, Source source, QString folder);
    // Queues one download in the source's queue per item, each handing over to an upload in
    // this queue that replaces what replacing holds under the item's name.
    void relay(const QStringList &paths, JobQueue &source, const QString &folder,
               const QHash<QString, RemoteFile> &replacing);
    // After the download of staged into staging: the upload of the staged copy into folder
    // over existing, or the staging folder's removal when it can't go.
    void handOver(const QString &staged, const QString &staging, const QString &folder,
                  const std::optional<RemoteFile> &existing);

Q_SIGNALS:
    // An item can't be copied: why, for the problem line.
    void problem(const QString &message);

private:
    JobQueue &m_queue;
    ShownServer &m_shown;
    // Last: goes first.
    AwaitGuard m_guard;
};
