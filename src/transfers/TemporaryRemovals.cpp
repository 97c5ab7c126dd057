#include "transfers/TemporaryRemovals.h"

#include "files/FileBrowser.h"
#include "model/Host.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "remote/RemoteOperations.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"

#include <QCoroTask>

namespace {

// The record that keeps a temporary to remove.
QueuedTransfer cleared(const FileBrowser &browser, const UploadTemporary &temporary)
{
    QueuedTransfer record;
    record.host = browser.host().id;
    record.upload = true;
    record.local = temporary.local;
    record.remote = RemoteOperations::parentFolder(temporary.path);
    record.temp = temporary.path;
    record.cleared = true;
    return record;
}

// Removes the records' temporaries one after the other. Kept records leave the keeper once
// removed; of the others, those that can't reach the server join it.
QCoro::Task<void> removing(RemoteOperations &operations, QList<QueuedTransfer> records, bool kept)
{
    qsizetype done = 0;
    try {
        for (; done < records.size(); ++done) {
            const QueuedTransfer &record = records.at(done);
            const bool reached = co_await operations.discard(*record.temp, true);
            SavedTransfers *keeper = SavedTransfers::instance();
            if (keeper && reached && kept)
                keeper->forget(record);
            else if (keeper && !reached && !kept)
                keeper->leave(record);
        }
    } catch (const AwaitGuard::Gone &) {
        // The browser went without closing: what was not tried yet is kept as well.
        SavedTransfers *keeper = SavedTransfers::instance();
        for (; keeper && !kept && done < records.size(); ++done)
            keeper->leave(records.at(done));
    }
}

} // namespace

void TemporaryRemovals::remove(FileBrowser &browser, const QList<UploadTemporary> &temporaries)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QueuedTransfer> records;
    for (const UploadTemporary &temporary : temporaries) {
        QueuedTransfer record = cleared(browser, temporary);
        // Kept only as a record can be stored and read back.
        if (record.local.startsWith(QLatin1Char('/')) &&
            temporary.path.startsWith(QLatin1Char('/')))
            records.append(std::move(record));
    }
    if (!records.isEmpty())
        browser.addCleanup(removing(browser.operations(), std::move(records), false));
}

void TemporaryRemovals::sweep(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    SavedTransfers *keeper = SavedTransfers::instance();
    if (!keeper)
        return;
    QList<QueuedTransfer> left;
    for (const QueuedTransfer &record : keeper->cleared(browser.host().id)) {
        // Only a name of ours, as this application writes it, is ever removed.
        if (record.ownTemp() && !record.refusal()) {
            left.append(record);
        } else {
            qCInfo(lcFiles) << "A kept temporary's name is not ours: left alone";
            keeper->forget(record);
        }
    }
    if (!left.isEmpty())
        browser.addCleanup(removing(browser.operations(), std::move(left), true));
}
