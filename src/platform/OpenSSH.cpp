#include "platform/OpenSSH.h"

namespace {
QString &sshProgram()
{
    static QString program = QStringLiteral("/usr/bin/ssh");
    return program;
}
QString &sftpProgram()
{
    static QString program = QStringLiteral("/usr/bin/sftp");
    return program;
}
} // namespace

QString OpenSSH::ssh()
{
    return sshProgram();
}

QString OpenSSH::sftp()
{
    return sftpProgram();
}

void OpenSSH::setPrograms(const QString &ssh, const QString &sftp)
{
    sshProgram() = ssh;
    sftpProgram() = sftp;
}
