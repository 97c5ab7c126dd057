#pragma once

#include "ServerOnSshd.h"
#include "SocketFolder.h"
#include "SshdFixture.h"
#include "model/Host.h"
#include "transfers/ClashQuestion.h"

#include <QString>
#include <memory>
#include <utility>

class Defaults;

// The servers of a test: the sshd fixture's over its shared master (so that a case waits for
// no login) or on a master of its own, and other hosts each on a socket of its own.
class ServerSockets {
public:
    bool isValid() const { return m_sockets.isValid(); }
    QString next() { return m_sockets.next(); }

    std::unique_ptr<ServerOnSshd> server(const Host &host, const Defaults &settings,
                                         const QString &folder,
                                         ClashQuestion::Handler askClash = {})
    {
        return std::make_unique<ServerOnSshd>(host, next(), settings, folder, std::move(askClash));
    }
    std::unique_ptr<ServerOnSshd> server(const SshdFixture &sshd, const Defaults &settings,
                                         const QString &folder,
                                         ClashQuestion::Handler askClash = {})
    {
        const QString shared = sshd.sharedSocket();
        if (shared.isEmpty())
            return ownServer(sshd, settings, folder, std::move(askClash));
        return std::make_unique<ServerOnSshd>(sshd.server(QStringLiteral("Fixture")), shared,
                                              settings, folder, std::move(askClash));
    }
    std::unique_ptr<ServerOnSshd> ownServer(const SshdFixture &sshd, const Defaults &settings,
                                            const QString &folder,
                                            ClashQuestion::Handler askClash = {})
    {
        return server(sshd.server(QStringLiteral("Fixture")), settings, folder,
                      std::move(askClash));
    }

private:
    SocketFolder m_sockets;
};
