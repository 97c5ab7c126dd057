#pragma once

#include "SshdFixture.h"
#include "platform/OpenSSH.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds one sftp batch in the middle, where the test says, for as long as the test wants:
// the first batch that holds a line beginning with the text given to holdAfter() runs up to
// and including that line (all of it done: a put has written the whole file), then waits
// for its next line until the test opens the gate, or until the run is stopped. Every other
// batch goes through the fixture's sftp wrapper as it is (the held one is not among the
// fixture's recorded batches).
//
// The wrapper feeds the held batch to sftp through a pipe, a line at a time; after the line
// held after, it sends a local "lmkdir" of a folder the test waits for (held()), which sftp
// makes only once the lines before it are done. sftp ending (stopped, or its connection gone)
// ends the wrapper, held or not.
class SftpGate {
public:
    explicit SftpGate(const SshdFixture &sshd) : m_sshd(sshd)
    {
        const QString d = m_dir.path();
        ::mkfifo(QFile::encodeName(d + QStringLiteral("/gate")).constData(), 0600);
        const QByteArray script =
            QStringLiteral(
                "#!/bin/sh\n"
                "d='%1'\n"
                "batch=\n"
                "prev=\n"
                "for a; do\n"
                "    [ \"$prev\" = -b ] && batch=$a\n"
                "    prev=$a\n"
                "done\n"
                "pattern=\n"
                "[ -n \"$batch\" ] && [ -f \"$d/hold\" ] && IFS= read -r pattern < \"$d/hold\"\n"
                "found=\n"
                "if [ -n \"$pattern\" ]; then\n"
                "    while IFS= read -r line || [ -n \"$line\" ]; do\n"
                "        case $line in \"$pattern\"*) found=1; break ;; esac\n"
                "    done < \"$batch\"\n"
                "fi\n"
                // Only one batch is held: the one that takes the hold.
                "if [ -z \"$found\" ] || ! mv \"$d/hold\" \"$d/taken.$$\" 2>/dev/null; then\n"
                "    exec '%2' \"$@\"\n"
                "fi\n"
                "fifo=\"$d/batch.$$\"\n"
                "mkfifo \"$fifo\" || exit 1\n"
                "n=$#\n"
                "prev=\n"
                "for a; do\n"
                "    if [ \"$prev\" = -b ]; then set -- \"$@\" \"$fifo\"; else set -- \"$@\" "
                "\"$a\"; fi\n"
                "    prev=$a\n"
                "done\n"
                "shift $n\n"
                "/usr/bin/sftp -F '%3' \"$@\" &\n"
                "child=$!\n"
                // The lines go in from a process of their own, which ends with sftp however
                // sftp ends (stopped, or its connection gone) while it waits at the gate.
                "(\n"
                "    held=\n"
                "    while IFS= read -r line || [ -n \"$line\" ]; do\n"
                "        printf '%s\\n' \"$line\"\n"
                "        case $line in \"$pattern\"*)\n"
                "            if [ -z \"$held\" ]; then\n"
                "                held=1\n"
                "                printf -- '-lmkdir \"%s\"\\n' \"$d/held\"\n"
                "                read -r go < \"$d/gate\"\n"
                "            fi ;;\n"
                "        esac\n"
                "    done < \"$batch\"\n"
                ") > \"$fifo\" &\n"
                "writer=$!\n"
                "wait $child\n"
                "status=$?\n"
                "kill $writer 2>/dev/null\n"
                "rm -f \"$fifo\"\n"
                "exit $status\n")
                .arg(d, sshd.sftpWrapper(), sshd.clientConfig())
                .toUtf8();
        QFile wrapper(this->wrapper());
        if (wrapper.open(QIODevice::WriteOnly))
            wrapper.write(script);
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~SftpGate()
    {
        if (m_release >= 0)
            ::close(m_release);
    }
    SftpGate(const SftpGate &) = delete;
    SftpGate &operator=(const SftpGate &) = delete;

    bool isValid() const { return m_dir.isValid() && QFileInfo(wrapper()).isExecutable(); }
    // Points the application's OpenSSH programs at the gate (the fixture's ssh stays).
    void use() const { OpenSSH::setPrograms(m_sshd.sshWrapper(), wrapper()); }
    // The next batch with a line that begins with prefix is held once that line is done.
    void holdAfter(const QString &prefix)
    {
        QFile hold(m_dir.filePath(QStringLiteral("hold")));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        QVERIFY(hold.write(prefix.toUtf8() + '\n') > 0);
    }
    // A batch is held now (and stays held until open(), or until its run is stopped).
    bool held() const { return QFileInfo(m_dir.filePath(QStringLiteral("held"))).isDir(); }
    // Lets the held batch go on. The write end stays open while the gate lives, so that the
    // wrapper's read finds the line whenever it opens the pipe.
    void open()
    {
        if (m_release < 0)
            m_release =
                ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("gate"))).constData(),
                       O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(m_release >= 0);
        QCOMPARE(::write(m_release, "\n", 1), ssize_t(1));
    }

private:
    QString wrapper() const { return m_dir.filePath(QStringLiteral("sftp-gated")); }

    const SshdFixture &m_sshd;
    QTemporaryDir m_dir;
    int m_release = -1;
};
