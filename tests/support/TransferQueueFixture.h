#pragma once

#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "files/FileBrowser.h"
#include "platform/Defaults.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"

#include <QTemporaryDir>
#include <memory>
#include <utility>

// The common ground of the tests of transfers through a browser's queue on the fixture's sshd:
// that of RemoteChangesFixture, a local folder, the transfers' saved state in a folder of the
// test's own, and the test's browser at the test's folder with its queue.
class TransferQueueFixture : protected RemoteChangesFixture {
protected:
    // services: what the browsers of the test are made with (see BrowserSockets).
    explicit TransferQueueFixture(BrowserServices services)
        : RemoteChangesFixture(std::move(services))
    {
    }

    QTemporaryDir m_local;
    QTemporaryDir m_state;
    std::unique_ptr<FileBrowser> m_browser;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return queueOf(*m_browser); }
    const TransferList &list() { return queue().transfers(); }

    // For initTestCase(): the transfers' state kept in the test's own folder, and the server
    // started.
    void startServerKeepingState()
    {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        startServer();
    }

    // For init(): the test's browser, logged in and listing the test's folder.
    void startBrowser()
    {
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
    }
};
