#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "transfers/DownloadStaging.h"
#include "transfers/QueuedTransfer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class DownloadSteps;
class JobQueue;
class ShownServer;

namespace QCoro {
template <typename T> class Task;
}

// The downloads of one server browser into its transfer queue. Each item is fetched into a
// hidden staging folder of its own inside the destination, and only once it is whole moved to
// its place, which never replaces anything: an existing item the policy replaces goes to the
// trash first, and a name taken meanwhile gives the next free one. An interrupted download
// goes on from its partial data only while the server file keeps the stamp it had. This
// decides which job each item is; the jobs run with DownloadSteps. Main thread only; a child
// of the queue.
class Downloads : public QObject {
    Q_OBJECT
public:
    // What a download of a name (or into a folder) with a line break is refused with.
    static QString lineBreakRefusal();

    // The staging folders of downloads, under the names their callers know them by
    // (DownloadStaging).
    static QString stagingName() { return DownloadStaging::name(); }
    static QSet<QString> &staging() { return DownloadStaging::folders(); }
    static void removeStaging() { DownloadStaging::removeAll(); }
    static void unstage(const QString &folder) { DownloadStaging::unstage(folder); }

    Downloads(JobQueue &queue, const ShownServer &shown, QObject *parent);

    // Queues one download per server path into folder; with a restored record, the one path
    // of the record, added stopped with its staging folder.
    void download(const QStringList &paths, const QString &folder, bool reveal,
                  const std::optional<QueuedTransfer> &restoring);
    // One server item straight to a free name in folder, under the local name `name`, without
    // staging: the local path, or none when it was refused or failed (nothing is left behind
    // then). Once it arrived, downloaded() tells it, with announce.
    QCoro::Task<std::optional<QString>> downloadOne(QString path, QString name, QString folder,
                                                    bool announce);
    // The rows the browser shows (its folder and the expanded subfolders) by their full
    // paths; of a path shown twice, the first row.
    QHash<QString, RemoteFile> shown() const;
    // The steps its jobs run with.
    DownloadSteps &steps() const { return *m_steps; }

Q_SIGNALS:
    // A download can't go, or its item could not go where it belongs: why, for the problem
    // line.
    void problem(const QString &message);
    // A download arrived at localPath; announce: the notice says so.
    void downloaded(const QString &localPath, bool announce);

private:
    JobQueue &m_queue;
    const ShownServer &m_shown;
    // A child: it goes with this.
    DownloadSteps *m_steps = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
