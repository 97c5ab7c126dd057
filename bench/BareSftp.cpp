#include "BareSftp.h"

#include "platform/OpenSSH.h"
#include "platform/PtyProcess.h"
#include "remote/SFTPText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

QStringList BareSftp::throughMaster(const QString &socket)
{
    return {QStringLiteral("-o"),
            QStringLiteral("ControlPath=") + OpenSSH::pathOption(socket).value_or(socket),
            QStringLiteral("-o"),
            QStringLiteral("ControlMaster=no"),
            QStringLiteral("-o"),
            QStringLiteral("ProxyCommand=false"),
            QStringLiteral("-o"),
            QStringLiteral("RemoteCommand=none")};
}

double BareSftp::listing(const QStringList &through, const QString &destination,
                         const QString &folder, QByteArray *output)
{
    QTemporaryDir dir;
    const QString batchPath = dir.filePath(QStringLiteral("batch"));
    {
        QFile batch(batchPath);
        if (!batch.open(QIODevice::WriteOnly))
            return -1;
        batch.write("cd " + SFTP::escape(folder).value_or(folder).toUtf8() + "\npwd\nls -lan\n");
    }
    // The locale the browser's batches run in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_TIME"), QStringLiteral("C"));
    QStringList arguments = through;
    arguments << QStringLiteral("-b") << batchPath << QStringLiteral("--") << destination;

    int status = -1;
    QEventLoop loop;
    PtyProcess sftp;
    QObject::connect(&sftp, &PtyProcess::output,
                     [output](const QByteArray &piece) { *output += piece; });
    QObject::connect(&sftp, &PtyProcess::finished, &loop, [&](int code, PtyProcess::ExitStatus) {
        status = code;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    if (!sftp.start(OpenSSH::sftp(), arguments, environment, 24, 200))
        return -1;
    loop.exec();
    const double taken = double(timer.nsecsElapsed()) / 1e6;
    return status == 0 ? taken : -1;
}
