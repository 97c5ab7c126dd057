#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/ExistingFile.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/UploadLines.h"
#include "transfers/UploadSurvey.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class FileBrowser;
class ServerSession;
class ReplaceUpload;
class Surveyor;
class TransferQueue;
struct Replacement;

namespace QCoro {
template <typename T> class Task;
}

// The uploads of one server browser into its transfer queue: local files and folders go into
// a server folder under the existing-file policy. An existing server file is never written in
// place: what replaces it goes to a hidden temporary name beside it, takes its owner and
// group, and is renamed over it in the same batch. A new file or folder goes to such a name too,
// and takes its own only when whole. A folder whose name is taken on the server is merged:
// one entry surveys both sides under the server's exact names (Surveyor) and sends only what
// the policy lets go there, its new files and folders through hidden names as well. When the
// last upload has ended, what arrived is announced, for the browser to list its folder again
// and highlight it. Main thread only; a child of the queue.
class Uploads : public QObject {
    Q_OBJECT
public:
    // What an upload of a name (or into a folder) with a line break is refused with.
    static QString lineBreakRefusal();

    // Shared by the steps of one upload entry.
    struct Start {
        // The first survey of the item against the server; none before it.
        std::optional<UploadSurvey> survey;
        // The entry's first batch has been built.
        bool started = false;
        // The upload goes on from a saved record: a run cut off before the record was next
        // written may have left temporaries it does not name.
        bool restored = false;
        // The local item's stamp when the upload began.
        std::optional<QueuedTransfer::Stamp> source;
        // The hidden temporary names a merge's batch renames into place, and the hidden folders
        // its new folders go to; what is left of them after a run that did not end well is
        // removed before a resume and when cleared.
        QList<UploadTemporary> temporaries;
        // What the last batch left out, no line being able to carry it: the upload fails
        // naming it once the rest arrived.
        QList<UploadLines::LeftOut> leftOut;
        // New files and folders go straight to their names: a record of an earlier release,
        // whose runs wrote them so, and whose partial files a resume appends to.
        bool newInPlace = false;
        // Whether "-p " carries the local times and mode; none: "filesKeepDates" decides at
        // each run.
        std::optional<bool> keepDates;
        // A folder's hidden name beside its target, chosen when the entry is queued, so that
        // a record saved before the first run began names it too: a restore then removes
        // what a run cut off meanwhile left there.
        std::optional<QString> temp;
        // The folder was new on the server: it goes whole to temp, which takes the target's
        // name only once all of it is there. Stopped or failed, the upload goes on into it;
        // clearing removes it with everything in it.
        bool fresh = false;

        // A start record for an upload being restored from record, or a new one.
        static std::shared_ptr<Start> of(const std::optional<QueuedTransfer> &record,
                                         const std::optional<QueuedTransfer::Stamp> &source);
    };

    Uploads(FileBrowser &browser, TransferQueue &queue);
    ~Uploads() override;

    FileBrowser &browser() const { return m_browser; }
    // The server's session and the settings, the queue's.
    ServerSession &session() const;
    const Defaults &settings() const;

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

    // The local item against the server at target (Surveyor).
    QCoro::Task<UploadSurvey> survey(QString localPath, QString target);
    // The local item's walk alone, going to target, with nothing known of the server.
    QCoro::Task<UploadSurvey> walked(QString localPath, QString target);
    // The survey with its paths under from moved under to, made off the main thread (a
    // large tree's survey is thousands of paths).
    QCoro::Task<UploadSurvey> movedSurvey(UploadSurvey survey, QString from, QString to);
    // The lines of a merge's first run: the missing folders and the files the policy sends.
    QCoro::Task<QStringList> merged(UploadSurvey survey, ExistingFile choice,
                                    std::shared_ptr<Start> start);
    // The lines that finish an interrupted upload against a fresh survey, given the first one
    // (what the server had, and the local files' stamps that prove what was sent). Within
    // the hidden folder of a new folder (inOwnTemporary), new items go straight to their
    // names there.
    QCoro::Task<QStringList> resumedUpload(QString localPath, QString target,
                                           std::optional<UploadSurvey> first,
                                           std::shared_ptr<Start> start, ExistingFile choice,
                                           bool inOwnTemporary = false);
    // A finished upload's server path; after the last one, arrived() tells them all.
    void uploaded(const QString &path);
    // The lines that finish a new folder's upload into its temporary (start's temp) against
    // a survey of it, then give the temporary the target's name, which fails where the name
    // was taken meanwhile.
    QCoro::Task<QStringList> intoTemporary(QString localPath, QString target,
                                           std::shared_ptr<Start> start);
    // The lines that send a new folder whole to its temporary (a survey of it going there),
    // in units that run side by side where the tree is large, then give the temporary the
    // target's name, which fails where the name was taken meanwhile.
    QCoro::Task<QStringList> freshFolder(QString localPath, QString temp, QString target,
                                         UploadSurvey survey, SFTPBatch::Options options);
    // Nothing of that name is in the server folder; false also when the folder can't be read.
    QCoro::Task<bool> nameFree(QString folder, QString name);
    // The replacement of a server file by a local one, with the old file's numbers.
    QCoro::Task<Replacement> replacement(std::optional<RemoteFile> existing, QString localPath,
                                         SFTPBatch::Options options, QString temp, QString target,
                                         std::optional<int> mode);
    // The put options of an upload under the current settings.
    SFTPBatch::Options putOptions(const Start &start) const;

    // The local item is a folder (a link to one too).
    static bool isFolder(const QString &localPath);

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
    // The survey with the owners and groups of the server files it replaces as numbers,
    // where the server knows the names.
    QCoro::Task<UploadSurvey> numbered(UploadSurvey survey);
    // The number of a user or group name, none when the server can't tell.
    QCoro::Task<std::optional<qint64>> looked(QString name, bool group);
    // The lines make gives, made off the main thread under the current settings, new items
    // in place or not; their temporaries and what they leave out go to start.
    QCoro::Task<QStringList> built(std::function<UploadLines::Made(const UploadLines &)> make,
                                   std::shared_ptr<Start> start, bool newInPlace);
    // Removes hidden folders that a cut-off run sent new folders to, with what is in them.
    QCoro::Task<void> removeLeftoverFolders(QStringList folders);

    FileBrowser &m_browser;
    TransferQueue &m_queue;
    std::unique_ptr<Surveyor> m_surveyor;
    QStringList m_arrivals;
    // Last: goes first.
    AwaitGuard m_guard;
};
