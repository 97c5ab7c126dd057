#include "TransferGate.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <csignal>

TransferGate::TransferGate(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(m_folder + QStringLiteral("/held"));
    // A test that acts as an unprivileged user (Unprivileged.h) may open it meanwhile.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

QString TransferGate::sftpCommand(const QString &clientConfig) const
{
    // Through the gate, sftp reads and writes 32 KiB at a time (its default, which it leaves
    // for the server's limit of about 255 KiB when not told): a part of a file the gate lets
    // through then reaches the other side whole.
    return QStringLiteral("if [ -e '%1/rule' ]; then\n"
                          "    export QUILLMERE_SFTP_GATE='%1'\n"
                          "    exec /usr/bin/sftp -S '%2' -B 32768 -F '%3' \"$@\"\n"
                          "fi\n"
                          "exec /usr/bin/sftp -F '%3' \"$@\"\n")
        .arg(m_folder, QStringLiteral(QUILLMERE_SFTP_GATE_PROGRAM), clientConfig);
}

void TransferGate::close(Way way, qint64 bytes) const
{
    // Whole at once: a run that reads the rule as it is written must not take it for none.
    QSaveFile rule(m_folder + QStringLiteral("/rule"));
    if (!rule.open(QIODevice::WriteOnly))
        qFatal("Can't write the transfer gate's rule in %s.", qPrintable(m_folder));
    const QByteArray ways = way == Way::ToServer     ? QByteArray("up")
                            : way == Way::FromServer ? QByteArray("down")
                                                     : QByteArray("both");
    rule.write(ways + ' ' + QByteArray::number(bytes) + '\n');
    if (!rule.commit())
        qFatal("Can't write the transfer gate's rule in %s.", qPrintable(m_folder));
}

void TransferGate::open() const
{
    QFile::remove(m_folder + QStringLiteral("/rule"));
}

int TransferGate::held() const
{
    int count = 0;
    // A run that was killed outright leaves its name behind: only live ones count.
    const QStringList names = QDir(m_folder + QStringLiteral("/held")).entryList(QDir::Files);
    for (const QString &name : names) {
        const qint64 pid = name.toLongLong();
        // (Acting as an unprivileged user, a test may not signal it, but it is there.)
        if (pid > 1 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            ++count;
    }
    return count;
}
