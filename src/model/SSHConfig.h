#pragma once

#include "model/Host.h"

#include <QList>
#include <QString>
#include <optional>

// Reads the servers the user already reaches from the OpenSSH client configuration
// (~/.ssh/config and the files it includes) into new server records.
//
// Only plain aliases of "Host" lines become servers; the alias stays the address, so the
// system's ssh, which reads the same configuration when it connects, resolves HostName,
// proxies and the rest itself. Of the keywords only User, Port, IdentityFile and
// IdentityAgent fill in fields, and as in OpenSSH the first value given for a field wins.
namespace SSHConfig {

// The servers of the configuration file and the files it includes, each address once (the
// first definition wins). None when the configuration file itself cannot be read as UTF-8
// text; included files that cannot be read are skipped. Relative "Include" paths are taken
// from <home>/.ssh.
std::optional<QList<Host>> hosts(const QString &file, const QString &home);

} // namespace SSHConfig
