#include "transfers/PlainUpload.h"

#include "platform/Paths.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/TempName.h"
#include "transfers/UploadLines.h"
#include "transfers/UploadSteps.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFileInfo>

PlainUpload::PlainUpload(UploadSteps &steps, UploadArrivals &arrivals, QString localPath,
                         QString folder, std::shared_ptr<UploadStart> start)
    : UploadJob(steps, arrivals, localPath, folder,
                Paths::joined(folder, RemoteOperations::lastComponent(localPath)),
                std::move(start)),
      m_folderItem(UploadSteps::isFolder(m_local))
{
    target = m_folder;
    if (m_folderItem && !m_start->temp)
        m_start->temp = SFTP::tempName(m_target);
    if (!m_folderItem) {
        const QFileInfo info(m_local);
        size = info.exists() ? std::optional<qint64>(info.size()) : std::nullopt;
    }
}

PlainUpload::~PlainUpload() = default;

QCoro::Task<SFTPBatch> PlainUpload::planned()
{
    SFTPBatch::Options options = m_steps.putOptions(*m_start);
    if (m_folderItem && m_start->fresh) {
        // A restored new folder goes on into its temporary: what reached it is ours, whatever
        // took the target's name meanwhile.
        m_start->started = true;
        co_return co_await m_guard(m_steps.intoTemporary(m_local, m_target, m_start));
    }
    if (m_folderItem) {
        std::optional<QString> unsurveyed;
        try {
            m_start->survey = co_await m_guard(m_steps.survey(m_local, m_target));
            if (m_start->survey->unknown.contains(m_target))
                unsurveyed = UploadLines::unknownFolder();
        } catch (const Failure &failure) {
            unsurveyed = failure.message();
        }
        // Without a survey nothing tells which server files the tree would replace, and
        // "put -r" writes into each of them in place: only a folder the server doesn't have
        // yet goes, and that whole to its hidden name, as any new folder. The entry stays
        // unstarted until then, so that a resume surveys again rather than taking the
        // server's files for partial uploads.
        if (unsurveyed) {
            m_start->survey.reset();
            const QString name = RemoteOperations::lastComponent(m_target);
            if (!co_await m_guard(m_steps.nameFree(m_folder, name)))
                throw RemoteFailure(
                    QCoreApplication::translate(
                        "Uploads", "Couldn't look through “%1” on the server, so nothing in it was "
                                   "replaced: %2")
                        .arg(m_target, *unsurveyed));
            m_start->survey = co_await m_guard(m_steps.walked(m_local, m_target));
        }
        // A folder that is already there is merged from the survey, every file over an
        // existing one through a temporary name: "put -r" would write into them.
        const bool merging = m_start->survey && !m_start->survey->folders.isEmpty() &&
                             m_start->survey->folders.first().there;
        // A new folder goes whole to a hidden name beside its target ("put -r" makes it there
        // as the copy of the local one), so that a stopped or failed upload leaves nothing
        // that looks complete; it takes the folder's name once all is there, and only where
        // the name is still free. A resume goes on into it from the survey, moved there before
        // the upload counts as started (one stopped meanwhile is planned afresh).
        std::optional<UploadSurvey> moved;
        if (!merging && m_start->survey && m_start->temp)
            moved =
                co_await m_guard(m_steps.movedSurvey(*m_start->survey, m_target, *m_start->temp));
        m_start->started = true;
        if (merging)
            co_return co_await m_guard(
                m_steps.merged(*m_start->survey, ExistingFile::Replace, m_start));
        if (moved) {
            const QString temp = *m_start->temp;
            m_start->fresh = true;
            m_start->survey = std::move(moved);
            co_return co_await m_guard(
                m_steps.freshFolder(m_local, temp, m_target, *m_start->survey, options));
        }
    }
    m_start->started = true;
    options.recursive = true;
    SFTPBatch lines;
    co_return lines.progress().put(m_local, m_folder, options);
}

bool PlainUpload::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> PlainUpload::resumed()
{
    if (!m_start->started)
        return planned();
    const std::optional<QueuedTransfer::Stamp> now = QueuedTransfer::Stamp::of(m_local);
    if (now && now != m_start->source) {
        m_start->source = now;
        return planned();
    }
    if (m_start->fresh)
        return m_steps.intoTemporary(m_local, m_target, m_start);
    // A file still as it was when its upload began: what of it reached the server is the
    // start of it.
    std::optional<UploadSurvey> first = m_start->survey;
    if (!m_folderItem && !first && now) {
        first.emplace();
        first->files.append({m_target, m_local, now->size, now->modified, std::nullopt});
    }
    return m_steps.resumedUpload(m_local, m_target, std::move(first), m_start,
                                 ExistingFile::Replace);
}
