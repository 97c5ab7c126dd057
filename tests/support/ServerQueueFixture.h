#pragma once

#include "ServerOnSshd.h"
#include "ServerServicesFixture.h"
#include "platform/Defaults.h"
#include "transfers/ClashQuestion.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"

#include <QTemporaryDir>
#include <memory>
#include <utility>

// The common ground of the tests of transfers through a server's queue on the fixture's sshd,
// with no browser: that of ServerServicesFixture, a local folder, the transfers' saved state in
// a folder of the test's own, and the test's server at the test's folder with its queue.
class ServerQueueFixture : protected ServerServicesFixture {
protected:
    QTemporaryDir m_local;
    QTemporaryDir m_state;
    std::unique_ptr<ServerOnSshd> m_server;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return m_server->queue(); }
    const TransferList &list() { return queue().transfers(); }

    // For initTestCase(): the transfers' state kept in the test's own folder, and the server
    // started.
    void startServerKeepingState()
    {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        startServer();
    }

    // For init(): the test's server, logged in and listing the test's folder; its queue asks
    // askClash about names already taken.
    void startQueue(ClashQuestion::Handler askClash = {})
    {
        m_server = server(std::move(askClash));
        startAtWork(*m_server);
    }
};
