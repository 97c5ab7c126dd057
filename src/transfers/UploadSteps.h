#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/ExistingFile.h"
#include "transfers/UploadLines.h"
#include "transfers/UploadSurvey.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class ServerSession;
class Surveyor;
struct Replacement;
struct UploadStart;

namespace QCoro {
template <typename T> class Task;
}

// The steps the uploads of one server's queue plan their runs with: surveys of a local item
// against the server, a merge's batch, a new folder's batch to its hidden name, the batches
// that go on into that hidden name or after an interrupted run, and a safe replace. Each
// step is given what it works on and hands back values; none knows the job that asks.
// Main thread only; owned by the queue's uploads, which outlive their jobs.
class UploadSteps {
public:
    UploadSteps(ServerSession &session, const Defaults &settings);
    ~UploadSteps();
    UploadSteps(const UploadSteps &) = delete;
    UploadSteps &operator=(const UploadSteps &) = delete;

    // The server's session every step runs over.
    ServerSession &session() const { return m_session; }

    // The local item is a folder (a link to one too).
    static bool isFolder(const QString &localPath);
    // The put options of an upload under the current settings.
    SFTPBatch::Options putOptions(const UploadStart &start) const;

    // The local item against the server at target (Surveyor).
    QCoro::Task<UploadSurvey> survey(QString localPath, QString target);
    // The local item's walk alone, going to target, with nothing known of the server.
    QCoro::Task<UploadSurvey> walked(QString localPath, QString target);
    // The survey with its paths under from moved under to, made off the main thread (a
    // large tree's survey is thousands of paths).
    QCoro::Task<UploadSurvey> movedSurvey(UploadSurvey survey, QString from, QString to);
    // The batch of a merge's first run: the missing folders and the files the policy sends.
    QCoro::Task<SFTPBatch> merged(UploadSurvey survey, ExistingFile choice,
                                  std::shared_ptr<UploadStart> start);
    // The batch that finishes an interrupted upload against a fresh survey, given the first one
    // (what the server had, and the local files' stamps that prove what was sent). Within
    // the hidden folder of a new folder (inOwnTemporary), new items go straight to their
    // names there.
    QCoro::Task<SFTPBatch> resumedUpload(QString localPath, QString target,
                                         std::optional<UploadSurvey> first,
                                         std::shared_ptr<UploadStart> start, ExistingFile choice,
                                         bool inOwnTemporary = false);
    // The batch that finishes a new folder's upload into its temporary (start's temp) against
    // a survey of it, then give the temporary the target's name, which fails where the name
    // was taken meanwhile.
    QCoro::Task<SFTPBatch> intoTemporary(QString localPath, QString target,
                                         std::shared_ptr<UploadStart> start);
    // The batch that sends a new folder whole to its temporary (a survey of it going there),
    // in units that run side by side where the tree is large, then give the temporary the
    // target's name, which fails where the name was taken meanwhile.
    QCoro::Task<SFTPBatch> freshFolder(QString localPath, QString temp, QString target,
                                       UploadSurvey survey, SFTPBatch::Options options);
    // Nothing of that name is in the server folder; false also when the folder can't be read.
    QCoro::Task<bool> nameFree(QString folder, QString name);
    // The replacement of a server file by a local one, with the old file's numbers.
    QCoro::Task<Replacement> replacement(std::optional<RemoteFile> existing, QString localPath,
                                         SFTPBatch::Options options, QString temp, QString target,
                                         std::optional<int> mode);

private:
    // The survey with the owners and groups of the server files it replaces as numbers,
    // where the server knows the names.
    QCoro::Task<UploadSurvey> numbered(UploadSurvey survey);
    // The number of a user or group name, none when the server can't tell.
    QCoro::Task<std::optional<qint64>> looked(QString name, bool group);
    // The batch make gives, made off the main thread under the current settings, new items
    // in place or not; their temporaries and what they leave out go to start.
    QCoro::Task<SFTPBatch> built(std::function<UploadLines::Made(const UploadLines &)> make,
                                 std::shared_ptr<UploadStart> start, bool newInPlace);
    // Removes hidden folders that a cut-off run sent new folders to, with what is in them.
    QCoro::Task<void> removeLeftoverFolders(QStringList folders);

    ServerSession &m_session;
    const Defaults &m_settings;
    std::unique_ptr<Surveyor> m_surveyor;
    // Last: goes first.
    AwaitGuard m_guard;
};
