#pragma once

#include "files/FileSync.h"
#include "platform/AwaitGuard.h"

#include <QCoreApplication>
#include <QStringList>

class Defaults;
class FileBrowser;
class ServerSession;
class SyncRun;

// The tree below a server folder, for a sync, over a browser's connection: one find on the
// server's shell, or, where that fails or the files are handled as root, sftp listings one
// depth level at a time. Paths that would leave the folder are never taken. Large outputs
// are read off the main thread. One per browser, a child of it, which shows what its sync runs
// report from when it is made; main thread only.
class SyncListing : public FileSync {
    Q_OBJECT
public:
    static SyncListing &of(FileBrowser &browser);

    QCoro::Task<SyncTree> entries(QString below,
                                  const Cancellation *cancellation = nullptr) override;
    // Hands the plan to the browser's SyncRun.
    void run(const SyncPlan &plan, QString local, QString server) override;
    // The runner of the browser's sync plans, whose signals this one passes on.
    SyncRun &runner() const { return *m_run; }

    // The two ways on their own, for a connected browser: the find route (throws when the
    // command fails) and the walk.
    QCoro::Task<SyncTree> found(QString below, QStringList patterns,
                                const Cancellation *cancellation = nullptr);
    QCoro::Task<SyncTree> walked(QString below, QStringList patterns,
                                 const Cancellation *cancellation = nullptr);

private:
    explicit SyncListing(FileBrowser &browser);

    ServerSession &m_session;
    const Defaults &m_settings;
    // A child.
    SyncRun *m_run = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
