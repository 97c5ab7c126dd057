#pragma once

#include "AwaitTask.h"
#include "ServerFolderFixture.h"
#include "ServerSockets.h"
#include "transfers/ClashQuestion.h"

#include <QTest>
#include <memory>
#include <utility>

// The common ground of the tests of a server's services without a browser: that of
// ServerFolderFixture, the servers' sockets, the server's services started at the test's
// folder and the rows listed there by name.
class ServerServicesFixture : protected ServerFolderFixture {
protected:
    ServerSockets m_servers;

    // The fixture's server over its shared master, showing the test's folder; askClash
    // answers its queue's questions about names already taken.
    std::unique_ptr<ServerOnSshd> server(ClashQuestion::Handler askClash = {})
    {
        return m_servers.server(m_sshd, m_settings->defaults(), m_work, std::move(askClash));
    }

    // Logs the server in and lists its folder; the test fails when that did not go.
    static void startAtWork(ServerOnSshd &server)
    {
        const bool started = awaitTask(server.start());
        if (!started)
            qWarning("not started: %s",
                     qPrintable(server.shown().problem().value_or(QStringLiteral("-"))));
        QVERIFY(started);
        QVERIFY(server.shown().isReady());
    }

    static RemoteFile row(const ServerOnSshd &server, const QString &id)
    {
        const std::optional<RemoteFile> found = server.shown().row(id);
        if (!found)
            qWarning("row %s not listed", qPrintable(id));
        return found.value_or(RemoteFile());
    }

    static QList<RemoteFile> rows(const ServerOnSshd &server, const QStringList &ids)
    {
        QList<RemoteFile> result;
        for (const QString &id : ids)
            result.append(row(server, id));
        return result;
    }

    // For initTestCase(): starts the server and learns the test user's ids.
    void startServer()
    {
        QVERIFY(m_servers.isValid());
        ServerFolderFixture::startServer();
    }
};
