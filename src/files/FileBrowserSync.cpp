#include "files/FileBrowser.h"
#include "files/FileSync.h"
#include "platform/MainThread.h"

#include <QCoroTask>

namespace {

FileBrowser::SyncMaker &syncMaker()
{
    static FileBrowser::SyncMaker made = nullptr;
    return made;
}

} // namespace

void FileBrowser::setSyncMaker(SyncMaker make)
{
    QM_ASSERT_MAIN_THREAD();
    syncMaker() = make;
}

FileSync *FileBrowser::sync()
{
    QM_ASSERT_MAIN_THREAD();
    return syncMaker() ? &syncMaker()(*this) : nullptr;
}

QCoro::Task<SyncTree> FileBrowser::syncEntries(QString below, const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    FileSync *listing = sync();
    Q_ASSERT(listing);
    if (!listing)
        throw SFTPConnection::Failure(tr("Quillmere can't list this folder for a sync."));
    co_return co_await listing->entries(std::move(below), cancellation);
}

void FileBrowser::runSync(const SyncPlan &plan, const QString &local, const QString &server)
{
    QM_ASSERT_MAIN_THREAD();
    FileSync *syncing = sync();
    Q_ASSERT(syncing);
    if (syncing)
        syncing->run(plan, local, server);
}
