/*
 * Runs a program with its input, collects output and exit code, and kills it at the time limit.
 * run() starts it and hands the waiting to finished(), which keeps the test's events going.
 * endProcess() is separate, for long-lived processes, and blocks while it waits.
 */
#include "ProcessRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

QString described(const QString &program, const QStringList &arguments)
{
    QString text = program;
    for (const QString &argument : arguments)
        text += QLatin1Char(' ') + argument;
    constexpr qsizetype Shown = 300;
    return text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
}

// Waits for the program to end in an event loop of its own, so that what the test started
// before (a transfer, a listing, a drop) goes on meanwhile; false when it still runs after
// timeoutMs.
bool finished(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    // Without an application object there are no events to keep going, so a plain blocking wait
    // does.
    if (!QCoreApplication::instance())
        return process.waitForFinished(timeoutMs);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error != QProcess::Timedout)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    // Asked again after connecting: a quit() that came before exec() would be lost, and the loop
    // would run to the limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return process.state() == QProcess::NotRunning;
}

} // namespace

ProcessRun ProcessRun::run(const QString &program, const QStringList &arguments,
                           const QByteArray &input, int timeoutMs,
                           const QProcessEnvironment &environment, const Start &start)
{
    ProcessRun result;
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!start.folder.isEmpty())
        process.setWorkingDirectory(start.folder);
    if (start.inChild)
        process.setChildProcessModifier(start.inChild);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        // The other fields keep their defaults here: started false and exitCode -1.
        result.err = process.errorString().toUtf8();
        return result;
    }
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    // Done even without input: a program that reads to the end of its input would otherwise wait
    // until the limit.
    process.closeWriteChannel();
    if (!finished(process, timeoutMs)) {
        result.timedOut = true;
        process.kill();
        // Lets the kill take effect, so that the output and exit status read below are final.
        process.waitForFinished(2000);
        const QString message = QStringLiteral("%1 did not finish within %2 s and was killed.")
                                    .arg(described(program, arguments))
                                    .arg(timeoutMs / 1000.0);
        qWarning("%s", qPrintable(message));
        result.err = message.toUtf8() + '\n';
    }
    result.out = process.readAllStandardOutput();
    // Appended, so after a timeout the message comes first, for 2500 ms "... within 2.5 s ...",
    // then the program's own errors.
    result.err += process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Waits up to graceMs twice, so 6 s at most with the default 3000.
void endProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(graceMs);
    }
}
