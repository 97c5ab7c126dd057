/*
 * Uploads a local item into the path of the same name on the server, surveying both first and then
 * planning a batch by the chosen policy. The survey is kept in the shared UploadStart, from which
 * a resume goes on.
 */
#include "transfers/MergeUpload.h"

#include "platform/Paths.h"
#include "remote/RemoteOperations.h"
#include "transfers/UploadSteps.h"

#include <QCoroTask>

MergeUpload::MergeUpload(UploadSteps &steps, UploadArrivals &arrivals, QString localPath,
                         QString folder, ExistingFile choice, std::shared_ptr<UploadStart> start)
    : UploadJob(steps, arrivals, localPath, folder,
                Paths::joined(folder, RemoteOperations::lastComponent(localPath)),
                std::move(start)),
      m_choice(choice)
{
    target = m_folder;
}

MergeUpload::~MergeUpload() = default;

QCoro::Task<SFTPBatch> MergeUpload::planned()
{
    UploadSurvey surveyed = co_await m_guard(m_steps.survey(m_local, m_target));
    // Stored before merged() is awaited and the survey moved into it, so a run that stops there
    // can still resume.
    m_start->survey = surveyed;
    m_start->started = true;
    co_return co_await m_guard(m_steps.merged(std::move(surveyed), m_choice, m_start));
}

bool MergeUpload::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> MergeUpload::resumed()
{
    // Without a finished survey there is nothing to resume from, so it plans afresh.
    if (!m_start->started)
        return planned();
    return m_steps.resumedUpload(m_local, m_target, m_start->survey, m_start, m_choice);
}
