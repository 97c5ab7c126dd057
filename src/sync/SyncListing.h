#pragma once

#include "files/FileSync.h"
#include "platform/AwaitGuard.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>

class Defaults;
class ServerSession;
class SyncRun;
class TransferQueue;

// The tree below a server folder, for a sync, over a server session: one find on the
// server's shell, or, where that fails or the files are handled as root, sftp listings one
// depth level at a time. Paths that would leave the folder are never taken. Large outputs
// are read off the main thread. One per server, made by the window's file composition, which
// hands it to the views that sync and has the server's browser show what its runs report;
// main thread only.
class SyncListing : public FileSync {
    Q_OBJECT
public:
    // session: the server's; settings give the name filters; the runs queue their copies on
    // queue, the server's transfer queue.
    SyncListing(ServerSession &session, const Defaults &settings, TransferQueue &queue,
                QObject *parent = nullptr);

    QCoro::Task<SyncTree> entries(QString below,
                                  const Cancellation *cancellation = nullptr) override;
    // Hands the plan to the server's SyncRun.
    void run(const SyncPlan &plan, QString local, QString server) override;
    // The runner of the server's sync plans, whose signals this one passes on.
    SyncRun &runner() const { return *m_run; }

    // The two ways on their own, for a connected session: the find route (throws when the
    // command fails) and the walk.
    QCoro::Task<SyncTree> found(QString below, QStringList patterns,
                                const Cancellation *cancellation = nullptr);
    QCoro::Task<SyncTree> walked(QString below, QStringList patterns,
                                 const Cancellation *cancellation = nullptr);

private:
    // The number of an owner's or a group's name on the server; none when it does not know it.
    QCoro::Task<std::optional<qint64>> numberOf(QString name, bool group);

    ServerSession &m_session;
    const Defaults &m_settings;
    // A child.
    SyncRun *m_run = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
