/*
 * Runs the same small sftp batch as a child process and times it in two ways, once with its output
 * read from a pseudo terminal as it arrives and once with the output going straight into a file.
 * Both ways put the batch into a temporary directory that lives until the function returns, and
 * add the same arguments after the caller's options. Each then waits in an event loop of its own,
 * so other events of the calling thread are still handled during the measurement.
 */
#include "BareSftp.h"

#include "platform/OpenSSH.h"
#include "platform/PtyProcess.h"
#include "remote/SFTPText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

QStringList BareSftp::throughMaster(const QString &socket)
{
    // ProxyCommand=false matters when the master's socket can't be used: ssh would then connect by
    // itself, but the command `false` exits at once and the connection fails. RemoteCommand=none
    // overrides a command set in the user's ssh configuration, which would get in the way of sftp.
    return {QStringLiteral("-o"),
            QStringLiteral("ControlPath=") + OpenSSH::pathOption(socket).value_or(socket),
            QStringLiteral("-o"),
            QStringLiteral("ControlMaster=no"),
            QStringLiteral("-o"),
            QStringLiteral("ProxyCommand=false"),
            QStringLiteral("-o"),
            QStringLiteral("RemoteCommand=none")};
}

namespace {

// The browser's listing batch in dir; false when it could not be written.
bool writeBatch(const QString &path, const QString &folder)
{
    QFile batch(path);
    if (!batch.open(QIODevice::WriteOnly))
        return false;
    // With -b, sftp stops at the first command that fails, so a folder that can't be entered ends
    // the run with an error instead of listing the login folder. The file is closed on return,
    // which puts the batch on disk before sftp starts.
    return batch.write("cd " + SFTP::escape(folder).value_or(folder).toUtf8() +
                       "\npwd\nls -lan\n") > 0;
}

// The locale the browser's batches run in.
QProcessEnvironment batchEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks the other locale variables; left in place, it would cancel the two set
    // below.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_TIME"), QStringLiteral("C"));
    return environment;
}

} // namespace

double BareSftp::listing(const QStringList &through, const QString &destination,
                         const QString &folder, QByteArray *output)
{
    QTemporaryDir dir;
    const QString batchPath = dir.filePath(QStringLiteral("batch"));
    if (!writeBatch(batchPath, folder))
        return -1;
    const QProcessEnvironment environment = batchEnvironment();
    QStringList arguments = through;
    // The -- ends the options, so a destination that begins with a dash is not read as one.
    arguments << QStringLiteral("-b") << batchPath << QStringLiteral("--") << destination;

    int status = -1;
    QEventLoop loop;
    PtyProcess sftp;
    // Pieces are appended, so the caller's buffer keeps what it held before; listingIntoFile
    // replaces it instead.
    QObject::connect(&sftp, &PtyProcess::output,
                     [output](const QByteArray &piece) { *output += piece; });
    QObject::connect(&sftp, &PtyProcess::finished, &loop, [&](int code, PtyProcess::ExitStatus) {
        status = code;
        loop.quit();
    });
    QElapsedTimer timer;
    // Started before the process, so the time to launch sftp counts too.
    timer.start();
    if (!sftp.start(OpenSSH::sftp(), arguments, environment, 24, 200))
        return -1;
    loop.exec();
    const double taken = double(timer.nsecsElapsed()) / 1e6;
    return status == 0 ? taken : -1;
}

double BareSftp::listingIntoFile(const QStringList &through, const QString &destination,
                                 const QString &folder, QByteArray *output)
{
    QTemporaryDir dir;
    const QString batchPath = dir.filePath(QStringLiteral("batch"));
    const QString outputPath = dir.filePath(QStringLiteral("output"));
    if (!writeBatch(batchPath, folder))
        return -1;
    QStringList arguments = through;
    arguments << QStringLiteral("-b") << batchPath << QStringLiteral("--") << destination;

    QProcess sftp;
    sftp.setProcessEnvironment(batchEnvironment());
    sftp.setStandardInputFile(QProcess::nullDevice());
    sftp.setProcessChannelMode(QProcess::MergedChannels);
    sftp.setStandardOutputFile(outputPath);
    QEventLoop loop;
    QObject::connect(&sftp, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that can't be started reports an error and never finishes, so without this the
    // loop would not end.
    QObject::connect(&sftp, &QProcess::errorOccurred, &loop,
                     [&loop](QProcess::ProcessError) { loop.quit(); });
    QElapsedTimer timer;
    timer.start();
    sftp.start(OpenSSH::sftp(), arguments);
    // A start that has already failed called quit() before the loop ran, where it has no effect;
    // exec() would then wait for ever.
    if (sftp.state() != QProcess::NotRunning)
        loop.exec();
    // Taken before the file is read back, so that reading stays out of the measured time.
    const double taken = double(timer.nsecsElapsed()) / 1e6;
    QFile written(outputPath);
    if (written.open(QIODevice::ReadOnly))
        *output = written.readAll();
    const bool ran = sftp.state() == QProcess::NotRunning &&
                     sftp.exitStatus() == QProcess::NormalExit && sftp.exitCode() == 0;
    return ran ? taken : -1;
}
