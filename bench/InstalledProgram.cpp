/*
 * Looks for a program under /usr/bin and, when it is missing, installs the package of the same
 * name, refreshing the package lists and trying once more if the first install fails.
 */
#include "InstalledProgram.h"

#include "ProcessRun.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <cstdio>

std::optional<QString> installedProgram(const QString &package)
{
    const QString program = QStringLiteral("/usr/bin/") + package;
    // Lives as long as the program, and a package is entered before its install runs, so a failed
    // one is not tried again on later calls.
    static QSet<QString> tried;
    if (!QFile::exists(program) && !tried.contains(package)) {
        tried.insert(package);
        std::printf("%s is missing: apt-get install -y %s\n", qPrintable(package),
                    qPrintable(package));
        std::fflush(stdout);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps package set-up from stopping at a question nobody would answer.
        environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
        const QStringList install{QStringLiteral("install"), QStringLiteral("-y"), package};
        if (ProcessRun::run(QStringLiteral("apt-get"), install, {}, 600000, environment).exitCode !=
            0) {
            // A machine whose package lists were never read.
            ProcessRun::run(QStringLiteral("apt-get"), {QStringLiteral("update")}, {}, 600000,
                            environment);
            const ProcessRun again =
                ProcessRun::run(QStringLiteral("apt-get"), install, {}, 600000, environment);
            if (again.exitCode != 0)
                std::fprintf(stderr, "apt-get install %s failed: %s\n", qPrintable(package),
                             again.err.right(400).constData());
        }
    }
    // The file decides, not apt-get's exit code: a package that installs its program under another
    // name still gives none.
    if (!QFile::exists(program))
        return std::nullopt;
    return program;
}
