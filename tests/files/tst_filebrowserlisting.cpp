#include "AwaitTask.h"
#include "BrowserFixture.h"
#include "SshdFixture.h"
#include "files/ServerChanges.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"

#include <QTest>
#include <memory>

namespace {

const QString LineBreakRefused = QStringLiteral("Quillmere can't open names with a line break.");
const QString MayBeIncomplete = QStringLiteral(
    "Some lines of this folder's listing could not be read, so the list may be incomplete.");

QString remoteName(const QByteArray &bytes)
{
    return RemoteText::decode(bytes);
}

// A row as "name|kind|size", folders without their size.
QString described(const RemoteFile &row)
{
    switch (row.kind) {
    case RemoteFile::Kind::Folder:
        return row.name + QStringLiteral("|folder");
    case RemoteFile::Kind::Link:
        return row.name + QStringLiteral("|link|") + QString::number(row.size) +
               (row.folderLink ? QStringLiteral("|to a folder") : QString());
    case RemoteFile::Kind::File:
        break;
    }
    return row.name + QStringLiteral("|file|") + QString::number(row.size);
}

QStringList described(const QList<RemoteFile> &rows)
{
    QStringList result;
    for (const RemoteFile &row : rows)
        result.append(described(row));
    result.sort();
    return result;
}

} // namespace

// What the remote browser lists against a real sshd when names are hostile: a name read back
// from sftp's escapes beside the name that holds the escape's characters, names with line
// feeds (one of them printing a whole fake row), a server without a shell.
class TestFileBrowserListing : public QObject, protected BrowserFixture {
    Q_OBJECT
    std::unique_ptr<FileBrowser> startedAt(const SshdFixture &sshd, const QString &folder)
    {
        auto b = browser(sshd);
        awaitTask(b->start([folder]() -> std::optional<QString> { return folder; }));
        if (b->path() != folder)
            qWarning("not started in %s", qPrintable(folder));
        return b;
    }

    // Runs the script in the test's folder and opens it: the browser, when it lists the rows
    // described (in any order) and shows no problem; none, with the test failed, when not.
    std::unique_ptr<FileBrowser> listsAs(const QString &script, QStringList rows)
    {
        if (!QTest::qVerify(remote(script), "remote(script)", "", __FILE__, __LINE__))
            return nullptr;
        auto b = startedAt(m_sshd, m_work);
        rows.sort();
        if (!QTest::qCompare(b->path(), m_work, "b->path()", "m_work", __FILE__, __LINE__) ||
            !QTest::qCompare(described(b->files()), rows, "described(b->files())", "rows", __FILE__,
                             __LINE__) ||
            !QTest::qCompare(b->problem(), std::nullopt, "b->problem()", "std::nullopt", __FILE__,
                             __LINE__))
            return nullptr;
        return b;
    }

private Q_SLOTS:
    void initTestCase() { startServer(QStringLiteral("listing")); }

    void init() { emptyWork(); }

    void cleanup() { m_settings.reset(); }

    // sftp prints the byte 0xFF and the four characters "\377" alike.
    void escapedNameBesideItsLookAlike_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");

        const QString byte = QStringLiteral("\"$(printf 'lit\\377')\"");
        const QString literal = QStringLiteral("'lit\\377'");
        const QString decoded = remoteName("lit\xff");
        const QString printed = QStringLiteral("lit\\377");
        QTest::newRow("both files")
            << QStringLiteral("printf 1 > %1 && printf 22 > %2").arg(byte, literal)
            << QStringList{decoded + QStringLiteral("|file|1"),
                           printed + QStringLiteral("|file|2")};
        QTest::newRow("only the byte") << QStringLiteral("printf 1 > %1").arg(byte)
                                       << QStringList{decoded + QStringLiteral("|file|1")};
        QTest::newRow("only the characters") << QStringLiteral("printf 22 > %1").arg(literal)
                                             << QStringList{printed + QStringLiteral("|file|2")};
        QTest::newRow("both folders") << QStringLiteral("mkdir %1 %2").arg(byte, literal)
                                      << QStringList{decoded + QStringLiteral("|folder"),
                                                     printed + QStringLiteral("|folder")};
        QTest::newRow("only the characters, a folder")
            << QStringLiteral("mkdir %1").arg(literal)
            << QStringList{printed + QStringLiteral("|folder")};
        QTest::newRow("a folder of the byte, a file of the characters")
            << QStringLiteral("mkdir %1 && printf 22 > %2").arg(byte, literal)
            << QStringList{decoded + QStringLiteral("|folder"),
                           printed + QStringLiteral("|file|2")};
        QTest::newRow("links to a folder of the byte and of the characters")
            << QStringLiteral("mkdir sub && ln -s sub %1 && ln -s sub/ %2").arg(byte, literal)
            << QStringList{decoded + QStringLiteral("|link|3|to a folder"),
                           printed + QStringLiteral("|link|4|to a folder"),
                           QStringLiteral("sub|folder")};
        QTest::newRow("an escape character beside its escape's characters")
            << QStringLiteral("printf 1 > \"$(printf 'e\\033x')\" && printf 22 > 'e\\033x'")
            << QStringList{QStringLiteral("e\\033x|file|2"), QStringLiteral("e\u001bx|file|1")};
    }
    void escapedNameBesideItsLookAlike()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);

        listsAs(script, rows);
    }

    // Links that lead to folders are marked, told from names that merely look like links in
    // the listing the shell reads them from (ls -F marks a link with "@"), and from links to
    // files, whatever their names.
    void linksToFolders_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("names that end in @ beside links")
            << QStringLiteral("mkdir sub && printf 1 > f && ln -s sub to && ln -s f x && printf "
                              "22 > 'to@' && printf 333 > 'sub@' && ln -s sub 'at@'")
            << QStringList{
                   "at@|link|3|to a folder", "f|file|1", "sub@|file|3", "sub|folder", "to@|file|2",
                   "to|link|3|to a folder",  "x|link|1"};
        QTest::newRow("odd names and a broken link")
            << QStringLiteral("mkdir sub && ln -s sub \"$(printf 'tab\\tx')\" && ln -s sub "
                              "\"$(printf 'r\\303\\251pertoire')\" && ln -s nowhere gone && "
                              "ln -s sub ' lead'")
            << QStringList{QStringLiteral(" lead|link|3|to a folder"), "gone|link|7",
                           QStringLiteral("r\u00e9pertoire|link|3|to a folder"), "sub|folder",
                           QStringLiteral("tab\tx|link|3|to a folder")};
    }
    void linksToFolders()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        listsAs(script, rows);
    }

    // A folder reached by a name that prints as an escape is the folder asked for.
    void folderWithAnEscapedName()
    {
        QVERIFY(remote(QStringLiteral("mkdir \"$(printf 'lit\\377')\" 'lit\\377' && touch "
                                      "'lit\\377/inside-characters' && touch "
                                      "\"$(printf 'lit\\377')/inside-byte\"")));
        auto b = startedAt(m_sshd, m_work);
        for (const QByteArray &name : {QByteArray("lit\xff"), QByteArray("lit\\377")}) {
            const QString folder = m_work + QLatin1Char('/') + remoteName(name);
            QCOMPARE(awaitTask(b->open(folder, false, true)), std::optional<bool>(true));
            QCOMPARE(b->path(), folder);
            QCOMPARE(described(b->files()),
                     QStringList{name.endsWith("377") ? QStringLiteral("inside-characters|file|0")
                                                      : QStringLiteral("inside-byte|file|0")});
        }

        // Through a link, the folder's own path would print alike for both: the browser stays
        // on the link's path, which always leads to the folder shown.
        QVERIFY(remote(QStringLiteral("ln -s 'lit\\377' link")));
        const QString link = m_work + QStringLiteral("/link");
        QCOMPARE(awaitTask(b->open(link, false, true)), std::optional<bool>(true));
        QCOMPARE(b->path(), link);
        QCOMPARE(described(b->files()), QStringList{QStringLiteral("inside-characters|file|0")});
        awaitTask(ServerChanges(*b).remove(b->files()));
        QVERIFY(remote(QStringLiteral("! test -e 'lit\\377/inside-characters' && test -e "
                                      "\"$(printf 'lit\\377')/inside-byte\"")));
    }

    // A name with a line feed, one whose second line reads as a whole row of a file "fake",
    // with and without a real "fake" beside it.
    void lineFeedNames_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");

        const QString forged =
            QStringLiteral("x\n-rw-r--r--    1 0        0               5 Jan  1  2020 fake");
        QTest::newRow("plain line feed")
            << QStringLiteral("printf 1 > \"$(printf 'nl\\nx')\" && printf 22 > nl")
            << QStringList{QStringLiteral("nl\nx|file|1"), QStringLiteral("nl|file|2")};
        QTest::newRow("forged row")
            << QStringLiteral("printf 7 > \"$(printf 'x\\n-rw-r--r--    1 0        0         "
                              "      5 Jan  1  2020 fake')\"")
            << QStringList{forged + QStringLiteral("|file|1")};
        QTest::newRow("forged row beside the real one")
            << QStringLiteral("printf 7 > \"$(printf 'x\\n-rw-r--r--    1 0        0         "
                              "      5 Jan  1  2020 fake')\" && printf 333 > fake")
            << QStringList{forged + QStringLiteral("|file|1"), QStringLiteral("fake|file|3")};
        QTest::newRow("a link to a folder whose name's last line names another link")
            << QStringLiteral("mkdir sub && printf 1 > f && ln -s sub \"$(printf 'to\\nlink')\" && "
                              "ln -s f link")
            << QStringList{QStringLiteral("f|file|1"), QStringLiteral("link|link|1"),
                           QStringLiteral("sub|folder"),
                           QStringLiteral("to\nlink|link|3|to a folder")};
        QTest::newRow("line feed in a folder's name")
            << QStringLiteral("mkdir \"$(printf 'two\\nlines')\"")
            << QStringList{QStringLiteral("two\nlines|folder")};
        // Their first lines print rows named like the real "nl", listed before them.
        QTest::newRow("names whose first line is another name, the rest forged rows")
            << QStringLiteral("printf 22 > nl && printf 1 > \"$(printf 'nl\\n-rw-r--r--    1 0 "
                              "       0               5 Jan  1  2020 y')\" && printf 333 > "
                              "\"$(printf 'nl\\n-rw-r--r--    1 0        0               5 Jan  "
                              "1  2020 z')\"")
            << QStringList{
                   QStringLiteral("nl|file|2"),
                   QStringLiteral("nl\n-rw-r--r--    1 0        0               5 Jan  1  2020 "
                                  "y|file|1"),
                   QStringLiteral("nl\n-rw-r--r--    1 0        0               5 Jan  1  2020 "
                                  "z|file|3")};
        // sftp echoes each command of a batch as "sftp> " and the command: a name's line can
        // print such an echo, and the names listed after it stay listed.
        QTest::newRow("a line that echoes the listing command")
            << QStringLiteral("printf 1 > \"$(printf 'prompt\\nsftp> ls -lan')\" && printf 22 > "
                              "q && printf 333 > r")
            << QStringList{QStringLiteral("prompt\nsftp> ls -lan|file|1"),
                           QStringLiteral("q|file|2"), QStringLiteral("r|file|3")};
        QTest::newRow("a line that echoes an earlier command")
            << QStringLiteral("printf 1 > \"$(printf 'prompt\\nsftp> pwd')\" && printf 22 > q")
            << QStringList{QStringLiteral("prompt\nsftp> pwd|file|1"), QStringLiteral("q|file|2")};
        QTest::newRow("an echo, then a forged row of the name listed next")
            << QStringLiteral("printf 1 > \"$(printf 'p\\nsftp> ls -lan\\n-rw-r--r--    1 0        "
                              "0               5 Jan  1  2020 q')\" && printf 22 > q")
            << QStringList{QStringLiteral("p\nsftp> ls -lan\n-rw-r--r--    1 0        0        "
                                          "       5 Jan  1  2020 q|file|1"),
                           QStringLiteral("q|file|2")};
        QTest::newRow("a forged row of the name listed next, then an echo")
            << QStringLiteral("printf 1 > \"$(printf 'p\\n-rw-r--r--    1 0        0            "
                              "   5 Jan  1  2020 q\\nsftp> ls -lan')\" && printf 22 > q")
            << QStringList{QStringLiteral("p\n-rw-r--r--    1 0        0               5 Jan  1  "
                                          "2020 q\nsftp> ls -lan|file|1"),
                           QStringLiteral("q|file|2")};
    }
    void lineFeedNames()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        const std::unique_ptr<FileBrowser> b = listsAs(script, rows);
        if (!b)
            return;

        // Such a row is shown, and every operation on it is refused.
        for (const RemoteFile &file : b->files()) {
            if (!file.name.contains(QLatin1Char('\n')))
                continue;
            QCOMPARE(awaitTask(b->open(b->remotePath(file), false, true)),
                     std::optional<bool>(false));
            QCOMPARE(b->problem(), std::optional<QString>(LineBreakRefused));
            QCOMPARE(b->path(), m_work);
        }
    }

    // A link to a folder whose name's second line reads as sftp's echo of the listing command:
    // the path sftp reports for it reads as another folder's ("decoy"), so the browser stays on
    // the link's path, which leads to the folder listed.
    void folderPathThatPrintsAnEcho()
    {
        QVERIFY(remote(QStringLiteral("mkdir decoy \"$(printf 'decoy\\nsftp> ls -lan')\" && touch "
                                      "decoy/other \"$(printf 'decoy\\nsftp> ls -lan')/inside\" && "
                                      "ln -s \"$(printf 'decoy\\nsftp> ls -lan')\" link")));
        auto b = startedAt(m_sshd, m_work);
        const QString link = m_work + QStringLiteral("/link");
        QCOMPARE(awaitTask(b->open(link, false, true)), std::optional<bool>(true));
        QCOMPARE(b->path(), link);
        QCOMPARE(described(b->files()), QStringList{QStringLiteral("inside|file|0")});
    }

    // A folder whose path makes the batch's line longer than sftp reads is refused before any
    // program starts: the browser stays where it was, with its rows, and says why.
    void folderPathTooLongForABatch()
    {
        QVERIFY(remote(QStringLiteral("touch kept")));
        auto b = startedAt(m_sshd, m_work);
        QCOMPARE(described(b->files()), QStringList{QStringLiteral("kept|file|0")});
        const QString deep = m_work + QLatin1Char('/') + QString(2100, QLatin1Char('d'));
        QCOMPARE(awaitTask(b->open(deep, false, true)), std::optional<bool>(false));
        QCOMPARE(b->path(), m_work);
        QCOMPARE(described(b->files()), QStringList{QStringLiteral("kept|file|0")});
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("Quillmere can't handle a path this long.")));
        QVERIFY(!b->loading());
    }

    // A name that starts with a line feed prints a row without a name, which reads as more
    // lines of the row before it; a name may also print a whole row of a name listed later,
    // before that name's own row. Each entry is listed with its own columns, here and in an
    // expanded folder, and nothing is said missing.
    void namesThatPrintNoRowOfTheirOwn()
    {
        const QString forged =
            QStringLiteral("\n-rw-r--r--    1 0        0               5 Jan  1  2020 q");
        QVERIFY(remote(QStringLiteral("printf 1 > a && printf 2 > \"$(printf '\\nb')\" && printf "
                                      "333 > \"$(printf '\\n-rw-r--r--    1 0        0         "
                                      "      5 Jan  1  2020 q')\" && printf 22 > q && mkdir sub && "
                                      "cp a \"$(printf '\\nb')\" q sub/")));
        const QStringList inside{QStringLiteral("\nb|file|1"), QStringLiteral("a|file|1"),
                                 QStringLiteral("q|file|2")};
        auto b = startedAt(m_sshd, m_work);
        QStringList top{QStringLiteral("\nb|file|1"), forged + QStringLiteral("|file|3"),
                        QStringLiteral("a|file|1"), QStringLiteral("q|file|2"),
                        QStringLiteral("sub|folder")};
        top.sort();
        QCOMPARE(described(b->files()), top);
        // Its own date, not the forged row's.
        QVERIFY(row(b->files(), QStringLiteral("q"))->modified.date().year() > 2020);
        QCOMPARE(b->problem(), std::nullopt);

        b->toggle(*row(b->files(), QStringLiteral("sub")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("sub")));
        QCOMPARE(described(b->children().value(QStringLiteral("sub"))), inside);
        QCOMPARE(b->problem(), std::nullopt);
    }

    // A row shows in an expanded folder only for a file that is there too.
    void lineFeedNamesInAnExpandedFolder()
    {
        QVERIFY(remote(QStringLiteral("mkdir sub && printf 7 > \"sub/$(printf 'x\\n-rw-r--r--  "
                                      "  1 0        0               5 Jan  1  2020 fake')\"")));
        auto b = startedAt(m_sshd, m_work);
        b->toggle(*row(b->files(), QStringLiteral("sub")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("sub")));
        const QList<RemoteFile> inside = b->children().value(QStringLiteral("sub"));
        QCOMPARE(inside.size(), 1);
        QVERIFY(inside.first().name.startsWith(QStringLiteral("x\n")));
        QCOMPARE(inside.first().parent, QStringLiteral("sub"));
    }

    // Without a shell the names can't be checked: a listing with lines that are not rows says
    // it may be incomplete.
    void withoutAShell_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("incomplete");

        QTest::newRow("plain names")
            << QStringLiteral("touch a 'b c' \"$(printf 'e\\033x')\"") << false;
        QTest::newRow("a name with a line feed")
            << QStringLiteral("touch a \"$(printf 'nl\\nx')\"") << true;
    }
    void withoutAShell()
    {
        QFETCH(QString, script);
        QFETCH(bool, incomplete);

        SshdFixture sftpOnly;
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        const QString folder = sftpOnly.workDir() + QStringLiteral("/odd");
        QVERIFY(remote(QStringLiteral("mkdir ") + Shell::quoted(folder) +
                       QStringLiteral(" && cd ") + Shell::quoted(folder) + QStringLiteral(" && ") +
                       script));
        sftpOnly.usePrograms();
        auto b = startedAt(sftpOnly, folder);
        QCOMPARE(b->path(), folder);
        QVERIFY(!b->files().isEmpty());
        QCOMPARE(b->problem(), incomplete ? std::optional<QString>(MayBeIncomplete) : std::nullopt);
    }

    // Saved transfers stay saved while the browser has no transfer list to put them in.
    void savedTransfersStaySaved()
    {
        const QString key = QStringLiteral("filesQueue");
        const Host server = m_sshd.server(QStringLiteral("Fixture"));
        const QByteArray saved = QByteArrayLiteral("[{\"server\":\"") +
                                 server.id.toString(QUuid::WithoutBraces).toUtf8() +
                                 QByteArrayLiteral("\",\"remote\":\"/x\",\"local\":\"/tmp/x\"}]");
        m_settings->defaults().setData(key, saved);
        auto b = startedAt(m_sshd, m_work);
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(m_settings->defaults().data(key), saved);
    }
};

QTEST_GUILESS_MAIN(TestFileBrowserListing)
#include "tst_filebrowserlisting.moc"
