/*
 * Reads the user's SSH configuration into hosts, counts those whose address isn't stored yet, and
 * filters the agent table for new servers.
 */
#include "app/IntroChoices.h"

#include "model/SSHConfig.h"

#include <QDir>
#include <QSet>

namespace IntroChoices {

const QString &sshConfig()
{
    static const QString path = QDir::home().filePath(QStringLiteral(".ssh/config"));
    return path;
}

QList<Host> configHosts()
{
    // A failed read becomes an empty list, so callers can't tell it from a configuration without
    // servers.
    return SSHConfig::hosts(sshConfig(), QDir::homePath()).value_or(QList<Host>());
}

int importable(const QList<Host> &stored, const QList<Host> &parsed)
{
    QSet<QString> known;
    for (const Host &host : stored)
        known.insert(host.address);
    int count = 0;
    for (const Host &host : parsed) {
        // Addresses are compared exactly, and known isn't extended here: two parsed hosts that
        // share one new address count as 2.
        if (!known.contains(host.address))
            ++count;
    }
    return count;
}

QList<Host::Agent> keySources(const QString &current)
{
    QList<Host::Agent> offered;
    for (const Host::Agent &agent : Host::agents()) {
        if (agent.key == QLatin1String("custom"))
            continue;
        if (agent.key == QLatin1String("secretive") && current != agent.key)
            continue;
        offered.append(agent);
    }
    return offered;
}

std::optional<Host::AgentHint> keyHint(const QString &agent)
{
    // agentHint is a member of Host, so a default host carries the agent and nothing else
    // influences the hint.
    Host blank;
    blank.agent = agent;
    return blank.agentHint();
}

} // namespace IntroChoices
