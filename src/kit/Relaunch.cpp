/*
 * Leaves a detached shell polling a process id; the executable starts only once that process has
 * ended.
 */
#include "kit/Relaunch.h"

#include "platform/ProgramRunner.h"

#include <QCoreApplication>
#include <QStringList>

namespace Relaunch {

void startAfterExit(const QString &executable, qint64 pid)
{
    static const QString script = QStringLiteral(
        "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.1; done; exec \"$0\"");
    // After sh -c, the first argument following the script becomes $0 and the next $1, so this
    // order matters.
    const QStringList arguments{
        QStringLiteral("-c"), script, executable,
        QString::number(pid > 0 ? pid : QCoreApplication::applicationPid())};
    ProgramRunner::startDetached(QStringLiteral("/bin/sh"), arguments);
}

} // namespace Relaunch
