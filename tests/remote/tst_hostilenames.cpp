#include "SshdFixture.h"
#include "platform/PtyProcess.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

QString remote(const QByteArray &bytes)
{
    return RemoteText::decode(bytes);
}

// Names that quoting, globbing, option parsing, line splitting or sftp's escapes could get
// wrong, each beside look-alikes that a wrong reading would reach instead.
struct Names {
    // Reached by name through sftp and the shell.
    QList<QByteArray> hostile;
    // Never named; each must stay as it was.
    QList<QByteArray> lookAlikes;
    // Names with a line break (LF, CR, U+0085): listed whole, never quoted.
    QList<QByteArray> lineBreaks;
};

Names names()
{
    Names n;
    n.hostile = {"q\"x",
                 "s'x",
                 "b\\x",
                 "star*x",
                 "q?x",
                 "br[a]",
                 "cb{a,b}",
                 "-dash",
                 "  sp  ",
                 "a -> b",
                 "t\tx",
                 "esc\x1bx",
                 "del\x7fx",
                 "ff\xffx",
                 "lit\\377",
                 "$(touch pwned)`touch pwned2`",
                 QByteArray(127, 'x').replace("x", "\xc3\xa9") + "x"};
    n.lookAlikes = {"starAx", "qAx", "bra", "cba", "cbb", "dash", "sp", "cr", "nl", "lit\xff", "a"};
    n.lineBreaks = {"nl\nx", "x\n", "cr\rx", "nel\xc2\x85x"};
    return n;
}

// The new name of a renamed file; a 255-byte name has no room for more.
QByteArray moved(const QByteArray &name)
{
    return name.size() > 200 ? name.chopped(1) + "y" : name + ".moved";
}

// The state of a server folder: each name with its content.
using Folder = QMap<QByteArray, QByteArray>;

} // namespace

class TestHostileNames : public QObject {
    Q_OBJECT

private:
    SshdFixture m_sshd;
    QString m_dir;

    // Runs a script in the test user's sh on the server.
    QByteArray shell(const QString &script)
    {
        const ProcessRun run = m_sshd.asTestUser(QStringLiteral("sh"), RemoteText::encode(script));
        if (run.exitCode != 0)
            qWarning("script failed: %s", run.err.constData());
        return run.exitCode == 0 ? run.out : QByteArray("failed");
    }

    // Every file of a folder with its content, read by the shell.
    Folder folder(const QString &path)
    {
        const QByteArray dump =
            shell(QStringLiteral("cd ") + Shell::quoted(path) +
                  QStringLiteral(" || exit 1\nfor f in * .[!.]* ..?*; do [ -e \"$f\" ] || "
                                 "continue; printf '%s\\0' \"$f\"; cat -- \"$f\"; printf "
                                 "'\\0'; done\n"));
        Folder result;
        const QList<QByteArray> parts = dump.split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            result.insert(parts.at(i), parts.at(i + 1));
        return result;
    }

    // Runs one sftp batch on a pseudo terminal, as the file side does, and answers its output.
    QString sftp(const QStringList &commands, int *exitCode)
    {
        QTemporaryFile batch;
        if (!batch.open())
            return {};
        for (const QString &command : commands)
            batch.write(RemoteText::encode(command) + '\n');
        batch.flush();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        PtyProcess process;
        QByteArray output;
        connect(&process, &PtyProcess::output, this,
                [&output](const QByteArray &bytes) { output += bytes; });
        QSignalSpy finished(&process, &PtyProcess::finished);
        const QStringList args{QStringLiteral("-P"), QString::number(m_sshd.port()),
                               QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                               QStringLiteral("-b"), batch.fileName(),
                               m_sshd.destination()};
        if (!process.start(m_sshd.sftpWrapper(), args, environment, 24, 200))
            return {};
        if (!finished.wait(QuillmereTryMs) && finished.isEmpty())
            return {};
        *exitCode = process.exitCode();
        return RemoteText::decode(output);
    }

    QString path(const QByteArray &name) const { return m_dir + QLatin1Char('/') + remote(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_dir = m_sshd.workDir() + QStringLiteral("/names");
    }

    // Each name is made by a shell script, listed by sftp and read back to its bytes, then
    // listed alone, renamed and removed through sftp batch lines and written through the
    // shell; the look-alikes stay as they were throughout.
    void roundTrip()
    {
        const Names n = names();
        QList<QByteArray> all = n.hostile + n.lookAlikes + n.lineBreaks;
        Folder made;
        QString script = QStringLiteral("set -e\nrm -rf ") + Shell::quoted(m_dir) +
                         QStringLiteral("\nmkdir ") + Shell::quoted(m_dir) + QLatin1Char('\n');
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QByteArray content = "file" + QByteArray::number(i);
            made.insert(all.at(i), content);
            script += QStringLiteral("printf %s ") + Shell::quoted(remote(content)) +
                      QStringLiteral(" > ") + Shell::quoted(path(all.at(i))) + QLatin1Char('\n');
        }
        shell(script);
        QCOMPARE(folder(m_dir), made);

        // The whole folder, as the browser lists it.
        const QStringList open{QStringLiteral("cd ") + *SFTP::escape(m_dir), QStringLiteral("pwd"),
                               QStringLiteral("ls -lan")};
        int exitCode = -1;
        const QString output = sftp(open, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(SFTP::workingDirectory(output), m_dir);
        const QList<SFTP::Listing> listed = SFTP::listings(output, open);
        QCOMPARE(listed.size(), 3);
        QVERIFY(!listed.at(2).broken);
        QStringList names;
        for (const RemoteFile &file : listed.at(2).files) {
            names.append(file.name);
            QVERIFY2(made.contains(RemoteText::encode(file.name)),
                     RemoteText::encode(file.name).toHex().constData());
            QCOMPARE(file.kind, RemoteFile::Kind::File);
        }
        // sftp prints a backslash as itself, so the name holding "\377" reads as the one
        // holding the byte: both print alike, which is what lets the browser tell them apart.
        QStringList expected;
        for (const QByteArray &name : all)
            expected.append(name == "lit\\377" ? remote("lit\xff") : remote(name));
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(SFTP::rendered(remote("lit\\377")), SFTP::rendered(remote("lit\xff")));

        for (const QByteArray &name : n.lineBreaks)
            QVERIFY(!SFTP::escape(path(name)));

        // Each hostile name alone, then renamed.
        QStringList commands;
        for (const QByteArray &name : n.hostile) {
            QVERIFY(SFTP::escape(path(name)) && SFTP::escape(path(moved(name))));
            commands << QStringLiteral("ls -ln ") + *SFTP::escapeForListing(path(name));
            commands << QStringLiteral("rename ") + *SFTP::escape(path(name)) + QLatin1Char(' ') +
                            *SFTP::escape(path(moved(name)));
        }
        const QString renamed = sftp(commands, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(renamed.right(600)));
        const QList<SFTP::Listing> alone = SFTP::listings(renamed, commands);
        for (qsizetype i = 0; i < n.hostile.size(); ++i) {
            const SFTP::Listing &listing = alone.at(2 * i);
            QVERIFY(!listing.broken);
            QCOMPARE(listing.files.size(), 1);
            QCOMPARE(SFTP::rendered(listing.files.first().name),
                     SFTP::rendered(remote(n.hostile.at(i))));
        }
        Folder renamedFolder = made;
        QString append;
        for (const QByteArray &name : n.hostile) {
            renamedFolder.insert(moved(name), renamedFolder.take(name) + "-shell");
            append += QStringLiteral("printf %s -shell >> ") + Shell::quoted(path(moved(name))) +
                      QLatin1Char('\n');
        }
        shell(append);
        QCOMPARE(folder(m_dir), renamedFolder);

        commands.clear();
        for (const QByteArray &name : n.hostile)
            commands << QStringLiteral("rm ") + *SFTP::escape(path(moved(name)));
        const QString removed = sftp(commands, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(removed.right(600)));
        Folder left = made;
        for (const QByteArray &name : n.hostile)
            left.remove(name);
        QCOMPARE(folder(m_dir), left);
        // Nothing in a name ran as a command.
        QCOMPARE(shell(QStringLiteral("test ! -e pwned && test ! -e pwned2 && echo clean")),
                 QByteArray("clean\n"));
    }

    // The progress meter of a download, read from sftp's own redraws as the runner reads
    // them, on a terminal as wide as the runner's.
    void meter_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("my big file.iso");
        QTest::newRow("accented") << QByteArray("caf\xc3\xa9 \xc3\xa9t\xc3\xa9.bin");
        QTest::newRow("escape character and 0xFF") << QByteArray("m\x1bx\xff.bin");
    }
    void meter()
    {
        QFETCH(QByteArray, name);
        const QString source = m_sshd.workDir() + QStringLiteral("/meter-") + remote(name);
        shell(QStringLiteral("head -c 300000 /dev/zero > ") + Shell::quoted(source));
        QTemporaryDir local;
        QVERIFY(local.isValid());
        const QStringList commands{QStringLiteral("progress"),
                                   QStringLiteral("get ") + *SFTP::escape(source) +
                                       QLatin1Char(' ') +
                                       *SFTP::escape(local.filePath(QStringLiteral("copy")))};
        int exitCode = -1;
        const QString output = sftp(commands, &exitCode);
        QCOMPARE(exitCode, 0);
        const std::optional<SFTP::Progress> last = SFTP::progress(output);
        QVERIFY2(last, qPrintable(output));
        QCOMPARE(last->fraction, 1.0);
        QCOMPARE(SFTP::decodedName(last->file), QStringLiteral("meter-") + remote(name));
        QVERIFY(last->bytesPerSecond);
        QVERIFY(!last->timeLeft);
        QCOMPARE(SFTP::failure(output), std::optional<QString>());
    }

    // Names whose line breaks print lines of other kinds: a working directory reply and the
    // echo of the next command of the batch.
    void forgedLines()
    {
        const QString forged = m_sshd.workDir() + QStringLiteral("/forged");
        // A name cannot hold "/": the forged echo is of a listing of the current folder.
        const QString next = QStringLiteral("ls -ln");
        const QList<QByteArray> names{
            "wd\nRemote working directory: .", "zz\nsftp> " + RemoteText::encode(next),
            "phantom\n-rw-r--r--    ? 0        0              5 Mar  4 09:15 ghost"};
        QString script = QStringLiteral("set -e\nrm -rf ") + Shell::quoted(forged) +
                         QStringLiteral("\nmkdir ") + Shell::quoted(forged) + QLatin1Char('\n');
        for (const QByteArray &name : names)
            script += QStringLiteral(": > ") +
                      Shell::quoted(forged + QLatin1Char('/') + remote(name)) + QLatin1Char('\n');
        shell(script);

        const QStringList commands{QStringLiteral("cd ") + *SFTP::escape(forged),
                                   QStringLiteral("pwd"), QStringLiteral("ls -lan"), next};
        int exitCode = -1;
        const QString output = sftp(commands, &exitCode);
        QCOMPARE(exitCode, 0);
        // The forged reply comes later in the output; the real one follows the echo of "pwd".
        QVERIFY(output.contains(QLatin1String("\nRemote working directory: .\r\n")));
        QCOMPARE(SFTP::workingDirectory(output), forged);
        const QList<SFTP::Listing> listed = SFTP::listings(output, commands);
        QCOMPARE(listed.size(), 4);
        QVERIFY(!listed.at(0).broken);
        QVERIFY(!listed.at(1).broken);
        QVERIFY(listed.at(2).broken);
        QVERIFY(listed.at(3).broken);
    }
};

QTEST_GUILESS_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
