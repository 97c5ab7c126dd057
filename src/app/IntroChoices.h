#pragma once

#include "model/Host.h"

#include <QList>
#include <QString>
#include <optional>

// What the first-run intro offers: the key sources for new servers with the hint under them,
// and the servers of the OpenSSH configuration that an import would add.
namespace IntroChoices {

// ~/.ssh/config of the user's home folder, made once per process.
const QString &sshConfig();

// The servers of sshConfig() and the files it includes; none when it cannot be read.
QList<Host> configHosts();

// How many of `parsed` have an address that no server of `stored` has.
int importable(const QList<Host> &stored, const QList<Host> &parsed);

// The key sources a new server can get, in table order: never the custom agent (its socket
// is chosen per server), and Secretive, which has no version here, only while `current`
// already names it.
QList<Host::Agent> keySources(const QString &current);

// What a new server with `agent` as its key source would be told about it.
std::optional<Host::AgentHint> keyHint(const QString &agent);

} // namespace IntroChoices
