#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "transfers/ExistingFile.h"
#include "transfers/QueuedTransfer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class JobQueue;
class ShownServer;
class ReplaceUpload;
class UploadArrivals;
class UploadSteps;

namespace QCoro {
template <typename T> class Task;
}

// The uploads of one server browser into its transfer queue: local files and folders go into
// a server folder under the existing-file policy. An existing server file is never written in
// place: what replaces it goes to a hidden temporary name beside it, takes its owner and
// group, and is renamed over it in the same batch. A new file or folder goes to such a name too,
// and takes its own only when whole. A folder whose name is taken on the server is merged:
// one entry surveys both sides under the server's exact names (Surveyor) and sends only what
// the policy lets go there, its new files and folders through hidden names as well. This
// decides which job each item is; the jobs plan their runs with UploadSteps. When the last
// upload has ended, what arrived is announced (UploadArrivals), for the browser to list its
// folder again and highlight it. Main thread only; a child of the queue.
class Uploads : public QObject {
    Q_OBJECT
public:
    // What an upload of a name (or into a folder) with a line break is refused with.
    static QString lineBreakRefusal();

    Uploads(JobQueue &queue, const ShownServer &shown, QObject *parent);
    ~Uploads() override;

    // The file side's upload: lists the folder (none: the current one) and lets the policy
    // decide, or asks, what happens to the items whose names are taken. Returns at once.
    void upload(QStringList localPaths, std::optional<QString> into);
    // Queues the items: those not in skipping go to the replacing upload below (not when a
    // record is restored); the folders among skipping are merged under choice.
    void upload(const QStringList &localPaths, const QString &folder, const QSet<QString> &skipping,
                ExistingFile choice, const QHash<QString, RemoteFile> &there,
                const std::optional<QueuedTransfer> &restoring);
    // One entry per item: a file over a regular server file or a link of the same name (in
    // replacing) is a safe replace (the link itself is replaced, nothing of it taken over); a
    // file that has no server item of its name goes to a temporary name beside it as well,
    // which moves in only where the name is still free; anything else is a plain upload. A
    // restored record goes on as it began: a plain upload of an earlier release goes on at
    // the item's own name.
    void upload(const QStringList &localPaths, const QString &folder,
                const QHash<QString, RemoteFile> &replacing,
                const std::optional<QueuedTransfer> &restoring);
    // A plain upload (PlainUpload) that no record keeps, with "-p ", of a copy between
    // servers staged in relayStaging, which goes with the entry's end.
    void plainUpload(const QString &localPath, const QString &folder, const QString &relayStaging);
    // Queues a safe replace (ReplaceUpload). False (with problem() emitted) when a path can't
    // go into a batch line.
    bool replace(std::unique_ptr<ReplaceUpload> job);

    // The entries of a server folder that items go into, by name; none, with problem() saying
    // so, when the folder can't be read.
    QCoro::Task<std::optional<QHash<QString, RemoteFile>>> target(QString folder);

    // The steps its jobs plan their runs with, and where they tell their arrival.
    UploadSteps &steps() const { return *m_steps; }
    UploadArrivals &arrivals() const { return *m_arrivals; }

Q_SIGNALS:
    // An upload can't go: why, for the problem line.
    void problem(const QString &message);
    // No upload is pending any more: the absolute server paths of those that arrived since
    // the last time.
    void arrived(const QStringList &paths);

private:
    QCoro::Task<void> uploading(QStringList localPaths, QString folder);
    QCoro::Task<void> asking(QStringList localPaths, QString folder,
                             QHash<QString, RemoteFile> there);
    void merge(const QString &localPath, const QString &folder, ExistingFile choice,
               const std::optional<QueuedTransfer> &restoring);
    void plainUpload(const QString &localPath, const QString &folder,
                     const std::optional<QueuedTransfer> &restoring);

    JobQueue &m_queue;
    const ShownServer &m_shown;
    std::unique_ptr<UploadSteps> m_steps;
    // A child: it goes with this.
    UploadArrivals *m_arrivals = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
