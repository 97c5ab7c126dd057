#pragma once

#include "AwaitTask.h"
#include "SocketFolder.h"
#include "SshdFixture.h"
#include "files/FileBrowser.h"
#include "remote/ServerSession.h"

#include <memory>
#include <utility>

class Defaults;

// Remote file browsers for tests. A browser of the sshd fixture's server joins the fixture's
// own master, so that a test case waits for no login; a browser that tests its own master
// (killing it, restarting sshd under it, counting its sessions) takes one of its own with
// ownBrowser(). Other servers' browsers get a control socket of their own each, all in one
// SocketFolder. Every browser gets the services the test composed for it (none by default:
// such a browser refuses to transfer, sync or edit).
class BrowserSockets {
public:
    explicit BrowserSockets(BrowserServices services = {}) : m_services(std::move(services)) {}

    bool isValid() const { return m_sockets.isValid(); }

    // A socket path not used before.
    QString next() { return m_sockets.next(); }

    // A new browser of host on a socket of its own.
    std::unique_ptr<FileBrowser> browser(const Host &host, const Defaults &settings)
    {
        return std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(host, next(), settings), settings, m_services);
    }
    // A new browser of the sshd's server, logged in to as its test user through the fixture's
    // master (or on a socket of its own when the fixture has none).
    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd, const Defaults &settings)
    {
        const QString shared = sshd.sharedSocket();
        if (shared.isEmpty())
            return ownBrowser(sshd, settings);
        return std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(sshd.server(QStringLiteral("Fixture")), shared,
                                            settings),
            settings, m_services);
    }
    // A new browser of the sshd's server with an ssh master of its own.
    std::unique_ptr<FileBrowser> ownBrowser(const SshdFixture &sshd, const Defaults &settings)
    {
        return browser(sshd.server(QStringLiteral("Fixture")), settings);
    }

    // The same browsers, logged in and showing folder (as far as the login and the listing
    // went: a test checks what it needs).
    std::unique_ptr<FileBrowser> started(const Host &host, const Defaults &settings,
                                         const QString &folder)
    {
        auto made = browser(host, settings);
        awaitTask(made->start([folder]() -> std::optional<QString> { return folder; }));
        return made;
    }
    std::unique_ptr<FileBrowser> started(const SshdFixture &sshd, const Defaults &settings,
                                         const QString &folder)
    {
        auto made = browser(sshd, settings);
        awaitTask(made->start([folder]() -> std::optional<QString> { return folder; }));
        return made;
    }

private:
    BrowserServices m_services;
    SocketFolder m_sockets;
};

// Closes a test's browser, when it has one, and lets it go.
inline void closeBrowser(std::unique_ptr<FileBrowser> &browser)
{
    if (browser)
        awaitTask(browser->close());
    browser.reset();
}
