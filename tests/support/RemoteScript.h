#pragma once

#include "ProcessRun.h"
#include "SshdFixture.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"

#include <QByteArray>
#include <QString>

// Runs a script, whose text may hold any name the server can have, in the test user's sh in a
// folder on the server; its output. A script that fails says so in the test's log.
inline QByteArray runInFolder(const SshdFixture &sshd, const QString &folder, const QString &script)
{
    const ProcessRun run = sshd.asTestUser(
        QStringLiteral("sh"), RemoteText::encode(QStringLiteral("cd ") + Shell::quoted(folder) +
                                                 QStringLiteral(" && ") + script));
    if (run.exitCode != 0)
        qWarning("remote script failed: %s", run.err.constData());
    return run.out;
}
