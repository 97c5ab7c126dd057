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
    // A batch held between lines: the first one that holds a line of the pattern takes the
    // hold (only one can move the file away) and goes to sftp through a pipe, a line at a time,
    // from a process of its own that waits at the held line while the taken file is there.
    // That process ends with sftp however sftp ends.
    const QString betweenLines =
        QStringLiteral("batch=\n"
                       "prev=\n"
                       "for a; do\n"
                       "    [ \"$prev\" = -b ] && batch=$a\n"
                       "    prev=$a\n"
                       "done\n"
                       "pattern=\n"
                       "[ -n \"$batch\" ] && [ -f '%1/line' ] &&\n"
                       "    IFS= read -r pattern 2>/dev/null < '%1/line'\n"
                       "found=\n"
                       "if [ -n \"$pattern\" ]; then\n"
                       "    while IFS= read -r line || [ -n \"$line\" ]; do\n"
                       "        case $line in \"$pattern\"*) found=1; break ;; esac\n"
                       "    done < \"$batch\"\n"
                       "fi\n"
                       "if [ -n \"$found\" ] && mv '%1/line' \"%1/taken.$$\" 2>/dev/null; then\n"
                       "    fifo=\"%1/batch.$$\"\n"
                       "    mkfifo \"$fifo\" || exit 1\n"
                       "    n=$#\n"
                       "    prev=\n"
                       "    for a; do\n"
                       "        if [ \"$prev\" = -b ]; then set -- \"$@\" \"$fifo\"; else set -- "
                       "\"$@\" \"$a\"; fi\n"
                       "        prev=$a\n"
                       "    done\n"
                       "    shift $n\n"
                       "    /usr/bin/sftp -F '%2' \"$@\" &\n"
                       "    child=$!\n"
                       "    (\n"
                       "        held=\n"
                       "        while IFS= read -r line || [ -n \"$line\" ]; do\n"
                       "            printf '%s\\n' \"$line\"\n"
                       "            case $line in \"$pattern\"*)\n"
                       "                if [ -z \"$held\" ]; then\n"
                       "                    held=1\n"
                       "                    printf -- '-lmkdir \"%s\"\\n' \"%1/held/$$\"\n"
                       "                    while [ -e \"%1/taken.$$\" ]; do sleep 0.02; done\n"
                       "                    rmdir \"%1/held/$$\" 2>/dev/null\n"
                       "                fi ;;\n"
                       "            esac\n"
                       "        done < \"$batch\"\n"
                       "    ) > \"$fifo\" &\n"
                       "    writer=$!\n"
                       "    wait $child\n"
                       "    status=$?\n"
                       "    kill $writer 2>/dev/null\n"
                       "    rm -f \"$fifo\" \"%1/taken.$$\"\n"
                       "    rmdir \"%1/held/$$\" 2>/dev/null\n"
                       "    exit $status\n"
                       "fi\n")
            .arg(m_folder, clientConfig);
    // Through the gate, sftp reads and writes 32 KiB at a time (its default, which it leaves
    // for the server's limit of about 255 KiB when not told): a part of a file the gate lets
    // through then reaches the other side whole.
    return betweenLines +
           QStringLiteral("if [ -e '%1/rule' ]; then\n"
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

void TransferGate::holdAfter(const QString &prefix) const
{
    // Whole at once, as the rule.
    QSaveFile line(m_folder + QStringLiteral("/line"));
    if (!line.open(QIODevice::WriteOnly))
        qFatal("Can't write the transfer gate's line in %s.", qPrintable(m_folder));
    line.write(prefix.toUtf8() + '\n');
    if (!line.commit())
        qFatal("Can't write the transfer gate's line in %s.", qPrintable(m_folder));
}

void TransferGate::open() const
{
    QFile::remove(m_folder + QStringLiteral("/rule"));
    QFile::remove(m_folder + QStringLiteral("/line"));
    // A batch held between lines goes on once its taken hold is gone.
    QDir folder(m_folder);
    for (const QString &taken : folder.entryList({QStringLiteral("taken.*")}, QDir::Files))
        folder.remove(taken);
}

int TransferGate::held() const
{
    int count = 0;
    // A run held mid-transfer shows itself by a file, one held between lines by a folder, each
    // named by its process id. A run that was killed outright leaves its name behind: only
    // live ones count.
    const QStringList names = QDir(m_folder + QStringLiteral("/held"))
                                  .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const qint64 pid = name.toLongLong();
        // (Acting as an unprivileged user, a test may not signal it, but it is there.)
        if (pid > 1 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            ++count;
    }
    return count;
}
