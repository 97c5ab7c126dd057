#pragma once

#include "AwaitTask.h"
#include "editor/EditedServer.h"
#include "editor/SingleFiles.h"
#include "model/Host.h"
#include "platform/AwaitGuard.h"
#include "platform/Failure.h"
#include "platform/Paths.h"
#include "remote/RemoteFile.h"
#include "remote/RemoteOperations.h"
#include "remote/ServerSession.h"
#include "sync/SyncListing.h"
#include "transfers/ClashQuestion.h"
#include "transfers/ShownServer.h"
#include "transfers/TransferQueue.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class Defaults;

// One server folder as a transfer queue sees the browser that shows it, with no browser: the
// rows of the folder as the session lists them over real sftp, ready while the session's
// master runs after a start, a reconnect through the session, and copies on the server through
// the session's remote operations, after which the folder is listed again. Its problem() keeps
// what a copy's failure said, as a browser's problem line would.
class ShownFolder final : public ShownServer {
public:
    ShownFolder(ServerSession &session, QString folder)
        : m_session(session), m_folder(std::move(folder))
    {
    }

    bool isReady() const override { return m_started && m_session.isConnected(); }
    QCoro::Task<void> reconnect() override
    {
        if (m_session.isConnected())
            co_return;
        try {
            co_await m_guard(m_session.ensureConnected());
        } catch (const Failure &failure) {
            m_problem = failure.message();
            Q_EMIT statusChanged();
            co_return;
        }
        Q_EMIT statusChanged();
        co_await m_guard(list());
    }
    bool isLoading() const override { return m_loading; }
    bool isShown() const override { return !m_closed; }
    QString folder() const override { return m_folder; }
    QList<RemoteFile> rows() const override { return m_rows; }
    QHash<QString, QList<RemoteFile>> expanded() const override { return {}; }
    QString pathOf(const RemoteFile &row) const override
    {
        return Paths::joined(m_folder, row.id());
    }
    QCoro::Task<void> copy(QStringList paths, QString folder) override
    {
        try {
            co_await m_guard(m_session.operations().copy(std::move(paths), std::move(folder)));
        } catch (const Failure &failure) {
            m_problem = failure.message();
        }
        co_await m_guard(list());
    }

    // Connects the session (a master of its own, or the one already on its socket) and lists
    // the folder; false when the login failed.
    QCoro::Task<bool> start()
    {
        try {
            co_await m_guard(m_session.connect());
        } catch (const Failure &failure) {
            m_problem = failure.message();
            Q_EMIT statusChanged();
            co_return false;
        }
        m_started = true;
        Q_EMIT statusChanged();
        co_await m_guard(list());
        co_return true;
    }

    // Lists the folder again; rows() keeps the last listing when this one failed.
    QCoro::Task<void> list()
    {
        m_loading = true;
        Q_EMIT loadingChanged();
        const std::optional<QList<RemoteFile>> listed =
            co_await m_guard(m_session.folderRows(m_folder));
        if (listed)
            m_rows = *listed;
        m_loading = false;
        Q_EMIT loadingChanged();
    }

    // The folder is no longer shown: nothing more runs over the connection for it.
    void close()
    {
        m_closed = true;
        Q_EMIT closing();
    }

    std::optional<QString> problem() const { return m_problem; }
    // A listed row of the folder by its name.
    std::optional<RemoteFile> row(const QString &name) const
    {
        for (const RemoteFile &row : m_rows) {
            if (row.id() == name)
                return row;
        }
        return std::nullopt;
    }

private:
    ServerSession &m_session;
    const QString m_folder;
    QList<RemoteFile> m_rows;
    std::optional<QString> m_problem;
    bool m_started = false;
    bool m_loading = false;
    bool m_closed = false;
    // Last: goes first.
    AwaitGuard m_guard;
};

// A server's file services with no browser, over the sshd fixture (or another host): the
// server's session, the folder shown (ShownFolder), and the services made over that session as
// a terminal window makes them: the transfer queue at once, the sync listing and the single
// files on first use. Closing goes as a browser's close does: the shown folder closes, the
// session's clean-ups go, then the master.
class ServerOnSshd {
public:
    // A server on socket; askClash answers the queue's questions about names already taken.
    ServerOnSshd(const Host &host, const QString &socket, const Defaults &settings,
                 const QString &folder, ClashQuestion::Handler askClash = {})
        : m_settings(settings), m_session(std::make_unique<ServerSession>(host, socket, settings)),
          m_owner(std::make_unique<QObject>())
    {
        m_shown = new ShownFolder(*m_session, folder);
        m_queue =
            new TransferQueue(*m_session, settings, m_shown, std::move(askClash), m_owner.get());
        // As a browser shows what arrived: its folder listed again.
        QObject::connect(m_queue, &FileTransfers::arrived, m_shown, [this] { m_shown->list(); });
    }

    ServerSession &session() const { return *m_session; }
    const Host &host() const { return m_session->host(); }
    ShownFolder &shown() const { return *m_shown; }
    TransferQueue &queue() const { return *m_queue; }
    QString folder() const { return m_shown->folder(); }

    // The absolute server paths of rows of the folder.
    QStringList pathsOf(const QList<RemoteFile> &rows) const
    {
        QStringList paths;
        for (const RemoteFile &row : rows)
            paths.append(m_shown->pathOf(row));
        return paths;
    }

    // The sync listing of the server, over its queue; a run's end lists the folder again.
    SyncListing &sync()
    {
        if (!m_sync) {
            m_sync = new SyncListing(*m_session, m_settings, *m_queue, m_owner.get());
            QObject::connect(m_sync, &FileSync::runEnded, m_shown, [this] { m_shown->list(); });
        }
        return *m_sync;
    }
    SingleFiles &singleFiles()
    {
        if (!m_singleFiles)
            m_singleFiles = new SingleFiles(*m_session, m_owner.get());
        return *m_singleFiles;
    }
    // What an editor of a file on this server works with, as the window hands it over.
    EditedServer edited() { return {m_session.get(), &singleFiles(), &m_settings}; }

    // Logs in and lists the folder, then takes up what the last quit left unfinished on this
    // server, once, as a browser does once it is ready; false when the login failed.
    QCoro::Task<bool> start()
    {
        const bool started = co_await m_shown->start();
        if (started && !m_restored) {
            m_restored = true;
            m_queue->restore();
        }
        co_return started;
    }

    QCoro::Task<void> close()
    {
        m_shown->close();
        co_await m_session->cleanedUp();
        m_session->close();
        co_await m_session->closed();
    }

private:
    const Defaults &m_settings;
    std::unique_ptr<ServerSession> m_session;
    // The parent of the services: they go before the session they run over.
    std::unique_ptr<QObject> m_owner;
    ShownFolder *m_shown = nullptr;
    TransferQueue *m_queue = nullptr;
    SyncListing *m_sync = nullptr;
    SingleFiles *m_singleFiles = nullptr;
    bool m_restored = false;
};

// Closes a test's server, when it has one, and lets it go.
inline void closeServer(std::unique_ptr<ServerOnSshd> &server)
{
    if (server)
        awaitTask(server->close());
    server.reset();
}
