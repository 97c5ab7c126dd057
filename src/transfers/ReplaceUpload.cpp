/*
 * Builds the sftp batches that bring a local file to its target by way of m_temp. planned() and
 * appended() ask the steps for the same replacement, then take either its full commands or those
 * still needed after a stop. resumed() chooses between them by the stamp held in m_start, and
 * renews that stamp when it starts over.
 */
#include "transfers/ReplaceUpload.h"

#include "remote/RemoteOperations.h"
#include "remote/Replacement.h"
#include "remote/ServerSession.h"
#include "transfers/TemporaryRemovals.h"
#include "transfers/UploadSteps.h"

#include <QCoroTask>

ReplaceUpload::ReplaceUpload(UploadSteps &steps, UploadArrivals &arrivals,
                             std::optional<RemoteFile> existing, QString target, QString localPath,
                             SFTPBatch::Options options, std::optional<int> mode, QString temp,
                             std::shared_ptr<UploadStart> start, QString folder)
    : UploadJob(steps, arrivals, std::move(localPath), std::move(folder), std::move(target),
                std::move(start)),
      m_existing(std::move(existing)), m_options(options), m_mode(mode), m_temp(std::move(temp))
{
    // The inherited target is the folder, while m_target is the full path. The parameter of the
    // same name hides the member and has been moved from, hence this-> and m_target.
    this->target = RemoteOperations::parentFolder(m_target);
}

ReplaceUpload::~ReplaceUpload() = default;

bool ReplaceUpload::carried() const
{
    return SFTPBatch::carries(m_local) && SFTPBatch::carries(m_temp) &&
           SFTPBatch::carries(m_target);
}

QCoro::Task<SFTPBatch> ReplaceUpload::planned()
{
    // The whole replace, with the old file's numbers as the server tells them now. A line too
    // long for sftp fails the entry.
    const Replacement made = co_await m_guard(
        m_steps.replacement(m_existing, m_local, m_options, m_temp, m_target, m_mode));
    SFTPBatch lines;
    co_return lines.progress().append(made.commands());
}

bool ReplaceUpload::resumable() const
{
    return true;
}

QCoro::Task<SFTPBatch> ReplaceUpload::resumed()
{
    const std::optional<QueuedTransfer::Stamp> now = QueuedTransfer::Stamp::of(m_local);
    // Appended to only where the stamp proves the local file is the one sent before.
    if (!m_start->source || now != m_start->source) {
        // Recorded before planning, so that the next resume compares with the file this run sends.
        // If the file has no stamp now, the next resume starts over as well.
        m_start->source = now;
        return planned();
    }
    return appended(now);
}

QCoro::Task<SFTPBatch> ReplaceUpload::appended(std::optional<QueuedTransfer::Stamp> now)
{
    const Replacement made = co_await m_guard(
        m_steps.replacement(m_existing, m_local, m_options, m_temp, m_target, m_mode));
    const std::optional<RemoteFile> partial = co_await m_guard(m_steps.session().rowAt(m_temp));
    // A missing temporary, or one that is no regular file, counts as nothing to append to, and the
    // file is put whole.
    const std::optional<qint64> have =
        partial && partial->isRegularFile() ? std::optional<qint64>(partial->size) : std::nullopt;
    SFTPBatch lines;
    // Of 1000 bytes, 600 there means an appending put, 1000 means no put but only the settling and
    // the move, and 1200 means a whole put. A size of -1 could match none of these, so it would
    // also lead to a whole put.
    co_return lines.progress().append(made.resumed(have, now ? now->size : -1));
}

void ReplaceUpload::removeLeft()
{
    TemporaryRemovals::remove(m_steps.session(), {{m_temp, m_local}});
}
