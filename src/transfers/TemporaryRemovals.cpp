#include "transfers/TemporaryRemovals.h"

#include "model/Host.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/ServerSession.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"

#include <QCoroTask>

namespace {

// The record that keeps a temporary to remove.
QueuedTransfer cleared(const ServerSession &session, const UploadTemporary &temporary)
{
    QueuedTransfer record;
    record.host = session.host().id;
    record.upload = true;
    record.local = temporary.local;
    record.remote = RemoteOperations::parentFolder(temporary.path);
    record.temp = temporary.path;
    record.cleared = true;
    return record;
}

// A temporary to remove: its record, and whether it may be a folder.
struct Left {
    QueuedTransfer record;
    bool folder = true;
};

// Removes files at hidden names in one batch; false when it could not reach the server.
QCoro::Task<bool> removedFiles(ServerSession &session, QStringList paths)
{
    SFTPBatch lines;
    for (const QString &path : std::as_const(paths)) {
        SFTPBatch removal;
        removal.rm(path, SFTPBatch::OnFailure::GoOn);
        // One that no line can carry stays: nothing reads it.
        if (!removal.refused())
            lines.append(removal);
    }
    if (lines.isEmpty())
        co_return true;
    try {
        co_await session.run(lines);
    } catch (const RemoteFailure &failure) {
        co_return failure.kind() == RemoteFailure::Kind::Other;
    }
    co_return true;
}

// Removes the temporaries: the files in one batch, then each folder with what it holds. A
// kept one leaves the keeper once removed; of the others, those that can't reach the server
// join it.
QCoro::Task<void> removing(ServerSession &session, QList<Left> left, bool kept)
{
    QList<bool> tried(left.size(), false);
    const auto ended = [&](qsizetype index, bool reached) {
        tried[index] = true;
        SavedTransfers *keeper = SavedTransfers::instance();
        if (keeper && reached && kept)
            keeper->forget(left.at(index).record);
        else if (keeper && !reached && !kept)
            keeper->leave(left.at(index).record);
    };
    try {
        QStringList files;
        for (const Left &one : std::as_const(left)) {
            if (!one.folder)
                files.append(*one.record.temp);
        }
        if (!files.isEmpty()) {
            const bool reached = co_await removedFiles(session, files);
            for (qsizetype index = 0; index < left.size(); ++index) {
                if (!left.at(index).folder)
                    ended(index, reached);
            }
        }
        for (qsizetype index = 0; index < left.size(); ++index) {
            if (left.at(index).folder)
                ended(index,
                      co_await session.operations().discard(*left.at(index).record.temp, true));
        }
    } catch (const AwaitGuard::Gone &) {
        // The browser went without closing: what was not tried yet is kept as well.
        for (qsizetype index = 0; index < left.size(); ++index) {
            if (!tried.at(index))
                ended(index, false);
        }
    }
}

} // namespace

void TemporaryRemovals::remove(ServerSession &session, const QList<UploadTemporary> &temporaries)
{
    QM_ASSERT_MAIN_THREAD();
    QList<Left> left;
    for (const UploadTemporary &temporary : temporaries) {
        // Kept only as a record can be stored and read back.
        if (temporary.local.startsWith(QLatin1Char('/')) &&
            temporary.path.startsWith(QLatin1Char('/')))
            left.append({cleared(session, temporary), temporary.folder});
    }
    if (!left.isEmpty())
        session.addCleanup(removing(session, std::move(left), false));
}

void TemporaryRemovals::sweep(ServerSession &session)
{
    QM_ASSERT_MAIN_THREAD();
    SavedTransfers *keeper = SavedTransfers::instance();
    if (!keeper)
        return;
    QList<Left> left;
    for (const QueuedTransfer &record : keeper->cleared(session.host().id)) {
        // Only a name of ours, as this application writes it, is ever removed.
        if (record.ownTemp() && !record.refusal()) {
            left.append({record, true});
        } else {
            qCInfo(lcFiles) << "A kept temporary's name is not ours: left alone";
            keeper->forget(record);
        }
    }
    if (!left.isEmpty())
        session.addCleanup(removing(session, std::move(left), true));
}
