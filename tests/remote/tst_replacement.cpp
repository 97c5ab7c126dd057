/*
 * Compares the sftp batch lines that a Replacement produces with written-out lists, then runs such
 * lines against a server and looks at the files they leave. A full replace puts the local file at
 * a temporary name, settles owner, group and mode there, and only then renames it to the target; a
 * resumed one skips or shortens the put according to what the temporary already holds. The tables
 * for lines need no server, so the sshd and its connection are made by the first row that runs a
 * batch and shared by the later ones.
 */
#include "AwaitTask.h"
#include "SshdFixture.h"
#include "remote/Replacement.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using Have = std::optional<qint64>;
// Lets QTest keep values of these types in table columns and hand them back through QFETCH.
Q_DECLARE_METATYPE(Replacement)
Q_DECLARE_METATYPE(Have)

namespace {

// The paths as given, and as their batch lines quote them.
const QString Local = QStringLiteral("/home/me/a.txt");
const QString TempPath = QStringLiteral("/srv/.a.txt.quillmere-0A1B2C");
const QString TargetPath = QStringLiteral("/srv/a.txt");
// The aside name differs from the temporary one because the old and the new file exist side by
// side, both hidden, while the target is being changed.
const QString AsidePath = QStringLiteral("/srv/.a.txt.quillmere-D3E4F5");
const QString Put = QStringLiteral("-p \"/home/me/a.txt\"");
const QString Temp = QStringLiteral("\"/srv/.a.txt.quillmere-0A1B2C\"");
const QString Target = QStringLiteral("\"/srv/a.txt\"");
const QString Aside = QStringLiteral("\"/srv/.a.txt.quillmere-D3E4F5\"");

// An owner, group or mode left empty gets no line of its own. Asking for aside supplies a second
// hidden name, and with it the longer sequence for servers without posix-rename. keepDates is what
// puts the -p into the put line.
Replacement replacement(std::optional<qint64> owner, std::optional<qint64> group,
                        std::optional<int> mode, bool aside = false)
{
    SFTPBatch::Options options;
    options.keepDates = true;
    return Replacement{
        Local, options, TempPath, TargetPath,
        owner, group,   mode,     aside ? std::optional<QString>(AsidePath) : std::nullopt};
}

// A new file: nothing may be replaced at the target.
Replacement fresh(bool refusalFails = false)
{
    // With refusalFails the final rename loses its leading "-", the mark by which an sftp batch
    // goes on after a failed line, so a name already taken then ends the batch with an error.
    Replacement made = replacement(std::nullopt, std::nullopt, std::nullopt);
    made.fresh = true;
    made.refusalFails = refusalFails;
    return made;
}

// A file that can't be opened reads as "(none)", so a comparison tells it apart from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool writeAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// The lines of a safe replace on the server, as a table, and the lines for a server without
// posix-rename run through the real sftp against an sshd whose sftp server refuses it.
class TestReplacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settle_data()
    {
        QTest::addColumn<Replacement>("replacement");
        QTest::addColumn<QStringList>("lines");
        // Owner and group carry the "-" and may fail, as an ordinary user can't give files away.
        // chmod has none: if the mode can't be set, the batch stops while the target is still
        // untouched.
        QTest::newRow("owner, group and mode")
            << replacement(1000, 100, 0644)
            << QStringList{"-chown 1000 " + Temp, "-chgrp 100 " + Temp, "chmod 644 " + Temp};
        // Id 0 is a value like others and still gets its line; only an empty optional leaves it
        // out.
        QTest::newRow("owner and group; the put's -p gives the mode")
            << replacement(0, 0, std::nullopt)
            << QStringList{"-chown 0 " + Temp, "-chgrp 0 " + Temp};
        QTest::newRow("the mode alone, in octal")
            << replacement(std::nullopt, std::nullopt, 04755) << QStringList{"chmod 4755 " + Temp};
        // A mode of 0 differs from no mode, which the next row shows.
        QTest::newRow("no permissions at all")
            << replacement(std::nullopt, std::nullopt, 0) << QStringList{"chmod 0 " + Temp};
        QTest::newRow("nothing to settle")
            << replacement(std::nullopt, std::nullopt, std::nullopt) << QStringList{};
    }
    void settle()
    {
        QFETCH(Replacement, replacement);
        QFETCH(QStringList, lines);
        QCOMPARE(replacement.settle().lines(), lines);
    }

    void commands_data()
    {
        QTest::addColumn<Replacement>("replacement");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("posix-rename: put, settle, rename")
            << replacement(1000, 100, 0644)
            << QStringList{"put " + Put + " " + Temp, "-chown 1000 " + Temp, "-chgrp 100 " + Temp,
                           "chmod 644 " + Temp, "rename " + Temp + " " + Target};
        QTest::newRow("posix-rename, nothing to settle")
            << replacement(std::nullopt, std::nullopt, std::nullopt)
            << QStringList{"put " + Put + " " + Temp, "rename " + Temp + " " + Target};
        // The mkdir tells whether the temporary left its name. If it moved in, the name is free:
        // mkdir and rmdir work, the move back was refused by the new target, and the aside file is
        // removed. If the temporary is still there, the old file has been moved back, mkdir fails
        // and, having no "-", stops the batch before the rm. The rm therefore has to stay behind
        // the mkdir, or an old file that couldn't go back would be lost.
        QTest::newRow("without posix-rename: the old file moves aside and back if need be")
            << replacement(1000, std::nullopt, std::nullopt, true)
            << QStringList{"put " + Put + " " + Temp,
                           "-chown 1000 " + Temp,
                           "-rename -l " + Target + " " + Aside,
                           "-rename -l " + Temp + " " + Target,
                           "-rename -l " + Aside + " " + Target,
                           "mkdir " + Temp,
                           "-rmdir " + Temp,
                           "-rm " + Aside};
        // With -l the rename refuses a target that exists, so a file that turned up meanwhile
        // isn't overwritten; the "-" lets the batch go on.
        QTest::newRow("a new file moves in only where its name is free")
            << fresh()
            << QStringList{"put " + Put + " " + Temp, "-rename -l " + Temp + " " + Target};
        QTest::newRow("a new file of its own batch fails where its name was taken")
            << fresh(true)
            << QStringList{"put " + Put + " " + Temp, "rename -l " + Temp + " " + Target};
    }
    void commands()
    {
        QFETCH(Replacement, replacement);
        QFETCH(QStringList, lines);
        QCOMPARE(replacement.commands().lines(), lines);
    }

    // Finishing an interrupted replace from the bytes at the temporary name: the target is
    // never removed first.
    void resumed_data()
    {
        QTest::addColumn<Replacement>("replacement");
        // The size of the temporary on the server. Empty means there is none, which isn't the same
        // as a temporary of 0 bytes.
        QTest::addColumn<Have>("have");
        // The size of the local file, or -1 where it can't be read.
        QTest::addColumn<qint64>("of");
        QTest::addColumn<QStringList>("lines");
        const Replacement posix = replacement(1000, 100, std::nullopt);
        const Replacement aside = replacement(std::nullopt, std::nullopt, 0600, true);
        QTest::newRow("no temporary: all again")
            << posix << Have() << qint64(10) << posix.commands().lines();
        QTest::newRow("complete: settle and rename over the target")
            << posix << Have(10) << qint64(10)
            << QStringList{"-chown 1000 " + Temp, "-chgrp 100 " + Temp,
                           "rename " + Temp + " " + Target};
        // 0 of 0 bytes counts as complete, so no put is sent.
        QTest::newRow("complete and empty")
            << posix << Have(0) << qint64(0)
            << QStringList{"-chown 1000 " + Temp, "-chgrp 100 " + Temp,
                           "rename " + Temp + " " + Target};
        // put -a continues from the temporary's present end, so with 5 of 10 bytes there only the
        // other 5 are sent.
        QTest::newRow("half: the rest appended")
            << posix << Have(5) << qint64(10)
            << QStringList{"put -a " + Put + " " + Temp, "-chown 1000 " + Temp,
                           "-chgrp 100 " + Temp, "rename " + Temp + " " + Target};
        // Appending can't shorten 11 bytes to 10, so the file is sent again from the start.
        QTest::newRow("longer than the local file: all again")
            << posix << Have(11) << qint64(10) << posix.commands().lines();
        QTest::newRow("local file unreadable: all again")
            << posix << Have(0) << qint64(-1) << posix.commands().lines();
        QTest::newRow("without posix-rename, complete")
            << aside << Have(10) << qint64(10)
            << QStringList{"chmod 600 " + Temp,
                           "-rename -l " + Target + " " + Aside,
                           "-rename -l " + Temp + " " + Target,
                           "-rename -l " + Aside + " " + Target,
                           "mkdir " + Temp,
                           "-rmdir " + Temp,
                           "-rm " + Aside};
        // mid(1) drops the full put at the head of the list and keeps the rest, since a resumed
        // batch differs from a full one only in its first line.
        QTest::newRow("without posix-rename, half")
            << aside << Have(5) << qint64(10)
            << QStringList{"put -a " + Put + " " + Temp} + aside.commands().lines().mid(1);
        QTest::newRow("a new file, half")
            << fresh() << Have(5) << qint64(10)
            << QStringList{"put -a " + Put + " " + Temp, "-rename -l " + Temp + " " + Target};
        QTest::newRow("a new file, complete") << fresh() << Have(10) << qint64(10)
                                              << QStringList{"-rename -l " + Temp + " " + Target};
        QTest::newRow("a new file of its own batch, half")
            << fresh(true) << Have(5) << qint64(10)
            << QStringList{"put -a " + Put + " " + Temp, "rename -l " + Temp + " " + Target};
    }
    void resumed()
    {
        QFETCH(Replacement, replacement);
        QFETCH(Have, have);
        QFETCH(qint64, of);
        QFETCH(QStringList, lines);
        QCOMPARE(replacement.resumed(have, of).lines(), lines);
    }

    // Against a server whose sftp server refuses posix-rename (so that its plain rename
    // refuses an existing target, as old servers do), through the real sftp: the lines
    // without posix-rename replace the file, leave no hidden name behind, and lose nothing
    // when a step fails.
    void withoutPosixRename_data()
    {
        QTest::addColumn<bool>("posixLines"); // the lines for posix-rename instead
        QTest::addColumn<QByteArray>("temp"); // at the temporary name before; null: nothing
        QTest::addColumn<QString>("lines");   // "commands", or "resumed" with have
        QTest::addColumn<Have>("have");
        QTest::addColumn<bool>("settleMode");   // a chmod line (0640) among the settle lines
        QTest::addColumn<bool>("asideBlocked"); // the aside name lies in a missing folder
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("tempLeft");
        // "new c", 5 of the 12 bytes that the local file has with its line break. Appending must
        // then give exactly the whole content at the target.
        const QByteArray half = QByteArray("new content").left(5);
        QTest::newRow("whole") << false << QByteArray() << "commands" << Have() << true << false
                               << false << true << false;
        // Have(12) equals the local size, so the batch has no put and what reaches the target is
        // the temporary written beforehand.
        QTest::newRow("a complete temporary")
            << false << QByteArray("new content\n") << "resumed" << Have(12) << true << false
            << false << true << false;
        QTest::newRow("half a temporary") << false << half << "resumed" << Have(half.size()) << true
                                          << false << false << true << false;
        // The temporary can't go in (with no chmod line to notice first, as over a link): the
        // old file moves aside and comes back.
        QTest::newRow("the temporary gone meanwhile")
            << false << QByteArray() << "resumed" << Have(12) << false << false << false << false
            << false;
        // The old file can't move aside: the temporary is refused the target, the batch stops,
        // and a resume finds the temporary whole.
        QTest::newRow("the aside step fails") << false << QByteArray() << "commands" << Have()
                                              << true << true << true << false << true;
        // What the lines for posix-rename do here: the rename is refused and the batch stops.
        QTest::newRow("the lines for posix-rename are refused")
            << true << QByteArray() << "commands" << Have() << true << false << true << false
            << true;
    }
    void withoutPosixRename()
    {
        QFETCH(bool, posixLines);
        QFETCH(QByteArray, temp);
        QFETCH(QString, lines);
        QFETCH(Have, have);
        QFETCH(bool, settleMode);
        QFETCH(bool, asideBlocked);
        QFETCH(bool, failed);
        QFETCH(bool, replaced);
        QFETCH(bool, tempLeft);
        // Done once, by the first row. The extra configuration goes in before start(), because
        // sshd reads its configuration as it starts; -P makes the sftp server deny the named
        // request.
        if (!m_sshd) {
            m_sshd = std::make_unique<SshdFixture>();
            m_sshd->setExtraConfig(
                QStringLiteral("Subsystem sftp internal-sftp -P posix-rename\n"));
            QVERIFY2(m_sshd->start(), qPrintable(m_sshd->error()));
            m_sshd->usePrograms();
            m_connection = std::make_unique<SFTPConnection>(
                m_sshd->server(QStringLiteral("Fixture")), m_sockets.filePath(QStringLiteral("s")));
            awaitTask(m_connection->connect(0));
        }
        const QByteArray oldContent("old\n");
        const QByteArray newContent("new content\n");
        // Each row works in a folder named after its tag, such as "the-aside-step-fails", so the
        // listing at the end holds only its own files.
        QDir folder(m_sshd->workDir() + QLatin1Char('/') +
                    QString::fromLatin1(QTest::currentDataTag())
                        .replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // The space and the braces have to survive the quoting in the batch lines.
        const QString target = folder.filePath(QStringLiteral("a {1}.txt"));
        const QString tempPath = SFTP::tempName(target);
        // The folder "missing" isn't created, so the rename to the aside name fails.
        const QString asidePath = asideBlocked ? folder.filePath(QStringLiteral("missing/aside"))
                                               : SFTP::tempName(target);
        QVERIFY(writeAll(target, oldContent));
        // Null and not merely empty: an empty temporary would still be a file on the server.
        if (!temp.isNull())
            QVERIFY(writeAll(tempPath, temp));
        // The batch runs as the test user, who needs the right to rename inside this folder.
        m_sshd->giveToTestUser(folder.path());
        const QString local = m_local.filePath(QStringLiteral("a.txt"));
        QVERIFY(writeAll(local, newContent));

        // The old owner and group (root's) can't be given by the test user: the batch goes on.
        const Replacement replacement{local,
                                      {},
                                      tempPath,
                                      target,
                                      0,
                                      0,
                                      settleMode ? std::optional<int>(0640) : std::nullopt,
                                      posixLines ? std::nullopt
                                                 : std::optional<QString>(asidePath)};
        // The local size passed as the second argument is 12, so a have of 12 sends nothing and
        // one of 5 sends the rest.
        const QStringList batch = lines == QLatin1String("commands")
                                      ? replacement.commands().lines()
                                      : replacement.resumed(have, newContent.size()).lines();
        std::optional<QString> failure;
        try {
            awaitTask(m_connection->run(batch));
        } catch (const Failure &error) {
            failure = error.message();
        }
        // When the outcome isn't the expected one, the test prints sftp's message, or "done" if
        // there was none.
        QVERIFY2(failure.has_value() == failed,
                 qPrintable(failure.value_or(QStringLiteral("done"))));
        // The target holds either the whole new content or the whole old one, also where the batch
        // failed.
        QCOMPARE(readAll(target), replaced ? newContent : oldContent);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        // The mask leaves the permission bits and drops the file type that st_mode also carries.
        if (replaced && settleMode)
            QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QStringList left{QFileInfo(target).fileName()};
        if (tempLeft) {
            left.append(QFileInfo(tempPath).fileName());
            // A temporary left after a failure has to be complete, so that a resume needs only to
            // settle and rename it.
            QCOMPARE(readAll(tempPath), newContent);
        }
        left.sort();
        // The temporary and aside names start with a dot and are listed only with Hidden; without
        // it a leftover would go unnoticed. Both lists are sorted the same way before they are
        // compared.
        QStringList found =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        found.sort();
        QCOMPARE(found, left);
    }

    void cleanupTestCase()
    {
        // There is a connection only if a row of withoutPosixRename() ran. Waiting for ended()
        // lets it finish before the members are destroyed.
        if (m_connection) {
            m_connection->close();
            awaitTask(m_connection->ended());
        }
    }

private:
    QTemporaryDir m_sockets{QStringLiteral("/tmp/qm-rep-XXXXXX")};
    QTemporaryDir m_local;
    // Declared before the connection and so destroyed after it, which keeps the server there until
    // its client is gone.
    std::unique_ptr<SshdFixture> m_sshd;
    std::unique_ptr<SFTPConnection> m_connection;
};

QTEST_GUILESS_MAIN(TestReplacement)
#include "tst_replacement.moc"
