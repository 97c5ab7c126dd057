/*
 * Drives the remote operations through a table of calls and compares two things for each row: the
 * words the call ended with, and a listing of the server's work folder taken before and after it.
 * One sshd and one connection serve the whole run, while init() builds the work folder anew before
 * each row, so a row can't see what an earlier one left. ending() turns the ways an operation can
 * answer, by exception, by a skipped message or by an empty result, into one string that a row can
 * state.
 */
#include "AwaitTask.h"
#include "RemoteScript.h"
#include "SshdFixture.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// What each change and query of the remote operations does with a path that no sftp batch
// line can carry (one with a line break, or one that makes a line longer than sftp reads
// whole), against a real sshd: it says so, or answers nothing, and the server stays exactly as
// it was.
class TestRemoteRefusals : public QObject {
    Q_OBJECT

    SshdFixture m_sshd;
    QTemporaryDir m_sockets{QStringLiteral("/tmp/qm-refuse-XXXXXX")};
    QString m_work;
    // Members are destroyed in reverse order, so the operations, which are built on this
    // connection, go before it, and the connection goes before the server.
    std::unique_ptr<SFTPConnection> m_connection;
    std::unique_ptr<RemoteOperations> m_operations;

    // A folder whose path makes every batch line that names it, or anything in it, too long.
    static QString deep()
    {
        // Nine names of 250 characters and eight slashes make 9 * 250 + 8 = 2258 characters. One
        // name stays under the 255 bytes that Linux file systems commonly allow, and the whole
        // path under the 4096 of a system call, so the folder can really exist on the server.
        QStringList names(9, QString(250, QLatin1Char('d')));
        return names.join(QLatin1Char('/'));
    }

    QString at(const QString &relative) const { return m_work + QLatin1Char('/') + relative; }

    // Every item below the work folder with its mode, owner and group, NUL-separated.
    QByteArray state() const
    {
        // find lists in no fixed order, so the records are sorted before two listings are
        // compared. NUL ends a record because names in the work folder contain line breaks; the
        // doubled backslash leaves \0 for find itself to turn into that byte.
        return runInFolder(m_sshd, m_work,
                           QStringLiteral("find . -printf '%p %m %U %G\\0' | sort -z"));
    }

    // Runs one operation on the item (a path relative to the work folder) with the text (a new
    // name, a target folder, an owner, or whether a removed item is a "file"), and tells how it
    // ended: the message it threw, what it skipped, or "nothing" when it answered that it could
    // not be tried.
    QString ending(const QString &operation, const QString &item, const QString &text)
    {
        // A thrown message and a skipped one are returned alike, so a row fixes the words and not
        // the way they arrived. An exception of a type other than RemoteFailure isn't turned into
        // an outcome and leaves this method.
        RemoteOperations &operations = *m_operations;
        try {
            if (operation == QLatin1String("makeFolder"))
                return awaitTask(operations.makeFolder(at(item), text)).value_or("nothing");
            if (operation == QLatin1String("makeFile"))
                return awaitTask(operations.makeFile(at(item), text)).value_or("nothing");
            if (operation == QLatin1String("rename"))
                return awaitTask(operations.rename(at(item), text)).value_or("nothing");
            // The target folder goes through at() like the item, whereas the new names above are
            // passed bare. An empty skipped becomes "moved", which no row expects.
            if (operation == QLatin1String("move"))
                return awaitTask(operations.move({at(item)}, at(text))).skipped.value_or("moved");
            if (operation == QLatin1String("copy"))
                return awaitTask(operations.copy({at(item)}, at(text))).skipped.value_or("copied");
            if (operation == QLatin1String("chmod")) {
                const QList<RemoteOperations::Item> items{{at(item), RemoteFile::Kind::Folder}};
                return awaitTask(
                           operations.setPermissions(items, 0700, std::nullopt, std::nullopt, true))
                    .skipped.value_or("changed");
            }
            if (operation == QLatin1String("chown")) {
                const QList<RemoteOperations::Item> items{{at(item), RemoteFile::Kind::Link}};
                return awaitTask(operations.setPermissions(items, std::nullopt, text, text, false))
                    .skipped.value_or("changed");
            }
            if (operation == QLatin1String("remove")) {
                const RemoteFile::Kind kind = text == QLatin1String("file")
                                                  ? RemoteFile::Kind::File
                                                  : RemoteFile::Kind::Folder;
                awaitTask(operations.remove({{at(item), kind}}));
                return QStringLiteral("removed");
            }
            if (operation == QLatin1String("tree")) {
                awaitTask(operations.tree(at(item)));
                return QStringLiteral("walked");
            }
            if (operation == QLatin1String("list"))
                return awaitTask(operations.folderRows(at(item))) ? QStringLiteral("listed")
                                                                   : QStringLiteral("nothing");
        } catch (const RemoteFailure &failure) {
            return failure.message();
        }
        qFatal("unknown operation");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
        // /bin/false exits with failure and prints nothing, so a question for a password gets no
        // answer instead of holding up the run. It is set before the connection is made below.
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_work = m_sshd.workDir() + QStringLiteral("/refusals");
        m_connection = std::make_unique<SFTPConnection>(m_sshd.server(QStringLiteral("Fixture")),
                                                        m_sockets.filePath(QStringLiteral("s")));
        awaitTask(m_connection->connect(0));
        m_operations = std::make_unique<RemoteOperations>(*m_connection);
    }

    void cleanupTestCase()
    {
        // The operations were built from *m_connection, so they are dropped while it still exists.
        m_operations.reset();
        m_connection.reset();
    }

    void init()
    {
        // The steps are joined with && so that the first failure reaches the exit code checked
        // below. The deep path is relative and so comes after cd. The \n in the quoted names is a
        // real line break by the time the shell reads it, which gives one such name in the work
        // folder and one inside d.
        const QString work = Shell::quoted(m_work);
        const ProcessRun reset = m_sshd.asTestUser(
            QStringLiteral("rm -rf %1 && mkdir %1 && cd %1 && mkdir -p t %2 && touch "
                           "f %2/f && mkdir d && touch d/f \"d/a\nb\" \"a\nb\"")
                .arg(work, Shell::quoted(deep())));
        QVERIFY2(reset.exitCode == 0, reset.err.constData());
    }

    void refusedAndUnchanged_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");
        const QString lineBreak = SFTP::lineBreakRefusal();
        const QString tooLong = SFTPConnection::tooLong();
        // init() creates the items as this same user, so the rows for owners ask for the owner the
        // items already have. The output is trimmed because id ends it with a line break.
        const QString uid =
            QString::fromLatin1(m_sshd.asTestUser(QStringLiteral("id -u")).out.trimmed());

        QTest::newRow("new folder in a folder too deep")
            << "makeFolder" << deep() << "n" << tooLong;
        QTest::newRow("new file in a folder too deep") << "makeFile" << deep() << "n" << tooLong;
        QTest::newRow("rename to a name with a line break")
            << "rename"
            << "f"
            << "g\nh"
            << "A name can't have a line break in it.";
        QTest::newRow("rename in a folder too deep") << "rename" << deep() + "/f"
                                                     << "g" << tooLong;
        QTest::newRow("move a name with a line break") << "move"
                                                       << "a\nb"
                                                       << "t" << lineBreak;
        QTest::newRow("move out of a folder too deep") << "move" << deep() + "/f"
                                                       << "t" << tooLong;
        QTest::newRow("copy a name with a line break") << "copy"
                                                       << "a\nb"
                                                       << "t" << lineBreak;
        QTest::newRow("chmod of a path too long") << "chmod" << deep() << "" << tooLong;
        // The path of d itself fits a batch line; the name that doesn't is found only below it. As
        // the listing includes modes, d must still have its old one afterwards, so the refusal has
        // to come before the first change and not halfway through.
        QTest::newRow("chmod inside, a name with a line break below") << "chmod"
                                                                      << "d"
                                                                      << "" << lineBreak;
        QTest::newRow("owner of a link too deep") << "chown" << deep() + "/f" << uid << tooLong;
        QTest::newRow("owner of a name with a line break")
            << "chown"
            << "a\nb" << uid
            << "“a\nb” stays as it was: Quillmere can't change names with a line break.";
        QTest::newRow("delete a folder too deep") << "remove" << deep() << "folder" << tooLong;
        QTest::newRow("delete a file too deep") << "remove" << deep() + "/f"
                                                << "file" << tooLong;
        QTest::newRow("walk a folder too deep") << "tree" << deep() << "" << tooLong;
        // Listing answers with an empty result here, where walking the same folder in the row
        // above ends with the message.
        QTest::newRow("list a folder too deep") << "list" << deep() << ""
                                                << "nothing";
        QTest::newRow("list a folder with a line break") << "list"
                                                         << "a\nb"
                                                         << ""
                                                         << "nothing";
    }

    void refusedAndUnchanged()
    {
        QFETCH(QString, operation);
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        const QByteArray before = state();
        // Shows that the listing worked and the deep folder is there; two empty listings would
        // also be equal. The space is the one that follows the path in a record, so the file
        // inside the folder, whose path goes on with a slash, can't satisfy this.
        QVERIFY(before.contains(RemoteText::encode(QStringLiteral("./") + deep() + " ")));
        QCOMPARE(ending(operation, item, text), outcome);
        QCOMPARE(state(), before);
    }
};

QTEST_GUILESS_MAIN(TestRemoteRefusals)
#include "tst_remoterefusals.moc"
