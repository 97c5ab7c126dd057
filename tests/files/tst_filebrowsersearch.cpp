/*
 * Builds small file trees on a local sshd, opens a FileBrowser on them, runs ServerSearch through
 * it and compares the rows with what the tree must give. initTestCase() brings up both servers
 * before any case runs, and init() clears the folder m_work before each data row. Scripts run
 * through m_sshd, while the browser may be logged in to either server, so both have to see the
 * same files. A usual case makes its tree, calls startedIn(), awaits the search and then checks
 * the rows along with the browser's loading and problem state.
 */
#include "AwaitTask.h"
#include "BrowserFixture.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "files/FilesSettings.h"
#include "files/ServerChanges.h"
#include "files/ServerSearch.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/SFTPListing.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <memory>

// The remote name search against a real sshd: what matches, the rows as ls shows them and in
// find's order, the cap on found paths, the name filters, folders whose path needs quoting,
// names with line breaks and other hostile names, and a login that allows sftp only. Where
// the listing matters, each case runs against a server with GNU find and against one whose
// find has no -printf (a stand-in first on its PATH, as on a BSD or BusyBox server).
class TestFileBrowserSearch : public QObject, protected BrowserFixture {
    Q_OBJECT
    SshdFixture m_withoutPrintf;

    // The server of a case's form: "gnu" or "ls".
    const SshdFixture &server(const QString &form) const
    {
        // Any form but "ls" picks the server with GNU find, including the empty default that
        // startedIn() passes on.
        return form == QLatin1String("ls") ? m_withoutPrintf : m_sshd;
    }

    // The calling _data function has to add its "form" column first, since newRow() fills columns
    // that already exist.
    static void addForms()
    {
        QTest::newRow("gnu") << QStringLiteral("gnu");
        QTest::newRow("ls") << QStringLiteral("ls");
    }

    // Runs a script whose text may hold any bytes in the test user's sh, in the test's folder.
    QByteArray script(const QString &text) const
    {
        // The text goes in as the input of sh, not as part of the command line, so only names
        // inside it need quoting. The leading cd stops the script with exit code 1 rather than let
        // it write into some other folder.
        const ProcessRun run = m_sshd.asTestUser(
            QStringLiteral("sh"), RemoteText::encode(QStringLiteral("cd ") + Shell::quoted(m_work) +
                                                     QStringLiteral(" || exit 1\n") + text));
        if (run.exitCode != 0)
            qWarning("remote script failed: %s", run.err.constData());
        // Callers that need success test for this word, so a script whose output matters should
        // not print text starting with it.
        return run.exitCode == 0 ? run.out : QByteArray("failed");
    }

    // A browser started in folder (below the test's folder).
    std::unique_ptr<FileBrowser> startedIn(const QString &folder, const QString &form = {})
    {
        // Cases alternate between two servers, so the programs are chosen anew each time, before
        // the browser is made and for the same server.
        server(form).usePrograms();
        auto b = browser(server(form));
        const QString path = folder.isEmpty() ? m_work : m_work + QLatin1Char('/') + folder;
        // The path is captured by value because the task may call the function later. A browser
        // that ends up elsewhere only gives a warning here, and the case goes on to its own
        // checks.
        awaitTask(b->start([path]() -> std::optional<QString> { return path; }));
        if (b->path() != path)
            qWarning("not started in %s", qPrintable(path));
        return b;
    }

    // Sorting makes the comparison independent of find's order. It goes by character code,
    // capitals first, so expected lists must be written that way: "REPORT.txt", "Report",
    // "Report/deep/reports.md", "old-report".
    static QStringList ids(const QList<RemoteFile> &rows)
    {
        QStringList result;
        for (const RemoteFile &row : rows)
            result.append(row.id());
        result.sort();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer(QStringLiteral("search"));

        // A find without -printf comes first on the second server's PATH.
        const QString plain = m_sshd.workDir() + QStringLiteral("/plain-find");
        const ProcessRun made = m_sshd.asTestUser(
            QStringLiteral("mkdir -p ") + Shell::quoted(plain) + QStringLiteral(" && cat > ") +
                Shell::quoted(plain + QStringLiteral("/find")) + QStringLiteral(" && chmod +x ") +
                Shell::quoted(plain + QStringLiteral("/find")),
            "#!/bin/sh\nfor a in \"$@\"; do case $a in -printf|-fprintf) echo \"find: "
            "-printf: unknown primary or operator\" >&2; exit 1;; esac; done\nexec /usr/bin/find "
            "\"$@\"\n");
        QCOMPARE(made.exitCode, 0);
        m_withoutPrintf.setExtraConfig(QStringLiteral("SetEnv PATH=") + plain +
                                       QStringLiteral(":/usr/local/bin:/usr/bin:/bin\n"));
        QVERIFY2(m_withoutPrintf.start(), qPrintable(m_withoutPrintf.error()));
        // Proves that the two servers differ; otherwise the "ls" rows could pass without ever
        // meeting a find that lacks -printf. The command visits only "." and prints nothing, so
        // the exit code alone gives the answer.
        QVERIFY(m_withoutPrintf.ssh(QStringLiteral("find . -prune -printf ''")).exitCode != 0);
        QCOMPARE(m_sshd.asTestUser(QStringLiteral("find . -prune -printf ''")).exitCode, 0);
    }

    // Qt calls this before each data row, not just each function. The plain mkdir in several cases
    // relies on that, as it would fail on a folder left by the previous row.
    void init() { emptyWork(); }

    // Also runs after each data row, so a row of nameFilters() does not hand its settings object
    // to the next.
    void cleanup() { m_settings.reset(); }

    // The "folder" column holds the shell commands that build the tree, not a folder name; finds()
    // passes them to remote().
    void finds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");

        const QString made =
            QStringLiteral("mkdir -p report/Report/deep && touch report/REPORT.txt "
                           "report/old-report report/Report/deep/reports.md "
                           "report/other \"report/it's\" report/itxs "
                           "report/a.b report/axb");
        // Blanks around the text are dropped. Matching goes by an entry's own name: "Report/deep"
        // and "other" are not expected although their paths hold the word, and neither is the
        // start folder "report" itself.
        QTest::newRow("text with spaces, any case")
            << made << QStringLiteral(" Report\t")
            << QStringList{QStringLiteral("REPORT.txt"), QStringLiteral("Report"),
                           QStringLiteral("Report/deep/reports.md"), QStringLiteral("old-report")};
        // "itxs" is in the tree as a near miss: it would turn up if the quote were replaced by a
        // pattern character that matches anything.
        QTest::newRow("single quote")
            << made << QStringLiteral("it's") << QStringList{QStringLiteral("it's")};
        QTest::newRow("pattern characters keep their meaning")
            << made << QStringLiteral("a?b")
            << QStringList{QStringLiteral("a.b"), QStringLiteral("axb")};
        // No match is still a search that ran: finds() requires a value holding an empty list,
        // unlike the missing value for blank text.
        QTest::newRow("no match") << made << QStringLiteral("zzz") << QStringList();
    }

    void finds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(QStringList, found);

        QVERIFY(remote(folder));
        auto b = startedIn(QStringLiteral("report"));
        // The temporary ServerSearch lives until the end of the full expression, so it outlasts
        // the task that awaitTask() waits for. Splitting this line would need a named object.
        const auto rows = awaitTask(ServerSearch(*b).search(text));
        QVERIFY(rows);
        QCOMPARE(ids(*rows), found);
        QVERIFY(!b->loading());
        QCOMPARE(b->problem(), std::nullopt);
    }

    void blankTextIsNoSearch()
    {
        auto b = startedIn(QString());
        // A problem set beforehand shows that a blank search leaves the browser's state alone,
        // neither clearing the message nor adding its own.
        b->setProblem(QStringLiteral("kept"));
        QCOMPARE(awaitTask(ServerSearch(*b).search(QStringLiteral(" \t "))), std::nullopt);
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY(!b->loading());
    }

    void atMostAThousand_data()
    {
        QTest::addColumn<QString>("form");
        addForms();
    }

    void atMostAThousand()
    {
        QFETCH(QString, form);
        // All 1500 names hold "match", so the result has to be cut to reach exactly SearchLimit.
        // The ":" builtin creates each empty file without starting a process.
        QVERIFY(remote(QStringLiteral("mkdir many && cd many && i=0; while [ $i -lt 1500 ]; do "
                                      ": > match$i; i=$((i+1)); done")));
        auto b = startedIn(QStringLiteral("many"), form);
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("match")), 60000);
        QVERIFY(rows);
        QCOMPARE(rows->size(), FileBrowser::SearchLimit);
    }

    // Each row is what `ls -ldn` of its path shows (numeric owner and group, times in UTC to
    // the minute within the past six months, else the day), in the order find walks the paths.
    void rowsAsLsShowsThem_data()
    {
        QTest::addColumn<QString>("form");
        addForms();
    }

    void rowsAsLsShowsThem()
    {
        QFETCH(QString, form);
        // One entry for each form a row can take: old, recent and future times, setuid and sticky
        // bits, a pipe, links, and a link whose own name contains " -> ". Ten names hold a k;
        // "deep" does not and must stay out.
        QVERIFY(remote(QStringLiteral(
            "mkdir -p same/sub-k/deep same/folder-k && cd same && printf 12345 > file-k && "
            "ln -s file-k link-k && ln -s missing 'k -> x' && printf 1 > old-k && touch -d "
            "'2001-02-03 04:05:06' old-k && printf 12 > ahead-k && touch -d '+3 days' ahead-k && "
            "touch -d '-2 hours' sub-k/deep/recent-k && printf 123 > setuid-k && chmod 4750 "
            "setuid-k && mkfifo pipe-k && chmod 1777 folder-k")));
        // Each path and its ls row end in a NUL, which no name can contain. The fixed locale and
        // time zone keep the columns readable by SFTP::file(), and -d lists a folder itself
        // instead of its contents.
        const QByteArray listed = script(QStringLiteral(
            "cd same && find . ! -path . -iname '*k*' -exec sh -c 'for p; do printf \"%s\\0\" "
            "\"$p\"; LC_ALL=C TZ=UTC0 ls -ldn -- \"$p\"; printf \"\\0\"; done' sh {} +"));
        const QList<QByteArray> parts = listed.split('\0');
        QList<RemoteFile> expected;
        const QDateTime now = QDateTime::currentDateTime();
        // The last NUL leaves an empty piece behind: ten paths give 21 parts, the last pair starts
        // at 18, and the loop stops at 20.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            const QString path = RemoteText::decode(parts.at(i));
            std::optional<RemoteFile> row =
                SFTP::file(RemoteText::decode(parts.at(i + 1).trimmed()), now, QTimeZone::utc());
            QVERIFY2(row, parts.at(i + 1).constData());
            // Name and parent come from the path, since " -> " in a row of ls can belong to the
            // name. "./sub-k/deep/recent-k" gives "recent-k" and "sub-k/deep"; "./file-k" gives an
            // empty parent.
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            row->name = path.mid(slash + 1);
            row->parent = path.left(slash).mid(2);
            expected.append(*row);
        }
        QCOMPARE(expected.size(), 10);

        auto b = startedIn(QStringLiteral("same"), form);
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("K")));
        QVERIFY(rows);
        QCOMPARE(rows->size(), expected.size());
        // Rows are compared unsorted because find's order is part of the check. Id and time come
        // before the whole row so that a failure names the field that differs.
        for (qsizetype i = 0; i < rows->size(); ++i) {
            QCOMPARE(rows->at(i).id(), expected.at(i).id());
            QCOMPARE(rows->at(i).modified, expected.at(i).modified);
            QCOMPARE(rows->at(i), expected.at(i));
        }
    }

    void nameFilters_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("found");

        // The lists join the results of two searches, for "x" and ".log". With hiding on only
        // "a/b.log" goes: "*.log" does not touch the folder "logs", and "build/out/" does not
        // remove "build/out/x".
        QTest::newRow("hiding off")
            << false
            << QStringList{QStringLiteral("a/b.log"), QStringLiteral("build/out/x"),
                           QStringLiteral("logs/x")};
        QTest::newRow("hiding on")
            << true << QStringList{QStringLiteral("build/out/x"), QStringLiteral("logs/x")};
    }

    void nameFilters()
    {
        QFETCH(bool, hide);
        QFETCH(QStringList, found);

        QVERIFY(remote(QStringLiteral("mkdir -p top/a top/build/out top/logs && "
                                      "touch top/a/b.log top/build/out/x top/logs/x")));
        // The two patterns are separated by a comma and a line break together, which must not
        // produce an extra filter that hides more.
        m_settings->defaults().set(Settings::FilesFilters, QStringLiteral("*.log,\nbuild/out/"));
        m_settings->defaults().set(Settings::FilesHideFiltered, hide);
        auto b = startedIn(QStringLiteral("top"));
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("x")));
        QVERIFY(rows);
        QStringList kept = ids(*rows);
        const auto rowsLog = awaitTask(ServerSearch(*b).search(QStringLiteral(".log")));
        QVERIFY(rowsLog);
        kept += ids(*rowsLog);
        kept.sort();
        QCOMPARE(kept, found);
    }

    void folderNeedingQuotes()
    {
        // "$HOME" is part of the literal name, so a shell that expanded it would look in a
        // different folder.
        const QString folder = QStringLiteral("it's a \"folder\" $HOME");
        QVERIFY(remote(QStringLiteral("mkdir ") + Shell::quoted(folder) +
                       QStringLiteral(" && touch ") +
                       Shell::quoted(folder + QStringLiteral("/needle"))));
        auto b = startedIn(folder);
        QCOMPARE(b->path(), m_work + QLatin1Char('/') + folder);
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("needle")));
        QVERIFY(rows);
        QCOMPARE(ids(*rows), QStringList{QStringLiteral("needle")});
    }

    // A name holding a line break of any kind is one row under that whole name, with its own
    // size, and no part of it reads as another path; removing such rows leaves the files
    // named like their lines alone.
    void lineBreaksSplitNoName_data()
    {
        QTest::addColumn<QString>("form");
        addForms();
    }

    void lineBreaksSplitNoName()
    {
        QFETCH(QString, form);
        // LF, CR, VT, FF, NEL, LS and PS.
        const QList<QByteArray> lineBreaks = {"\n",       "\r",           "\v",          "\f",
                                              "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};
        QString made = QStringLiteral("mkdir breaks && cd breaks && printf x > cr && printf xxx "
                                      "> cr-x");
        QMap<QString, qint64> expected{{QStringLiteral("cr"), 1}, {QStringLiteral("cr-x"), 3}};
        // Both halves of every name are themselves real files, so a split name would pass for "cr"
        // or "cr-x". Sizes run from 5 for LF to 11 for PS, apart from the 1 and 3 of the plain
        // files, and so show which file a row describes.
        for (qsizetype i = 0; i < lineBreaks.size(); ++i) {
            const QString name = QStringLiteral("cr") + RemoteText::decode(lineBreaks.at(i)) +
                                 QStringLiteral("cr-x");
            made += QStringLiteral(" && printf %1 > ").arg(QString(int(i) + 5, QLatin1Char('x'))) +
                    Shell::quoted(name);
            expected.insert(name, i + 5);
        }
        QVERIFY(!script(made).startsWith("failed"));
        auto b = startedIn(QStringLiteral("breaks"), form);
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("cr")));
        QVERIFY(rows);
        QMap<QString, qint64> sizes;
        for (const RemoteFile &row : *rows)
            sizes.insert(row.id(), row.size);
        QCOMPARE(sizes, expected);
        // The map merges rows with the same id, so only the count reveals a duplicate.
        QCOMPARE(rows->size(), expected.size());

        QList<RemoteFile> broken = *rows;
        broken.removeIf([](const RemoteFile &row) {
            return row.name == QLatin1String("cr") || row.name == QLatin1String("cr-x");
        });
        QCOMPARE(broken.size(), lineBreaks.size());
        awaitTask(ServerChanges(*b).remove(broken));
        // One x from "cr" and three from "cr-x". Had the removal taken either file, cat would fail
        // and script() would return "failed".
        QCOMPARE(script(QStringLiteral("cat breaks/cr breaks/cr-x")), QByteArray("xxxx"));
    }

    // Names that quoting, pattern matching, option parsing or a reading of ls's columns could
    // get wrong are found exactly, each with its own kind and size; a link is found by its own
    // name, whatever its name or its target holds.
    void hostileNamesAreExact_data()
    {
        QTest::addColumn<QString>("form");
        addForms();
    }

    void hostileNamesAreExact()
    {
        QFETCH(QString, form);
        // Some names are paired to collide if misread: the raw byte 0xff and the literal text
        // "\377" that could stand for it, or the file "apple-k" and the link "apple-k -> x", which
        // shortens to it when cut at the arrow.
        const QList<QByteArray> files = {
            "k\"q",     "k's",   "b\\k",   "k*",        "k?",
            "[k]",      "-k",    "  k  ",  "k -> x",    "t\tk",
            "esc\x1bk", "k\xff", "k\\377", "k\xc3\xa9", "$(touch pwned)k",
            "apple-k"};
        // A target whose second line reads as a row of ls.
        const QString forged = QStringLiteral("x\n-rw-r--r-- 1 0 0 5 Jan  1  2020 ./k-forged");
        QString made = QStringLiteral("mkdir odd && cd odd && ln -s target 'apple-k -> x' && "
                                      "ln -s ") +
                       Shell::quoted(forged) + QStringLiteral(" link-k");
        // A link's size is the length of its target: "target" gives 6. The forged target is plain
        // ASCII, so its character count equals its byte count.
        QMap<QString, QString> expected{
            {QStringLiteral("apple-k -> x"), QStringLiteral("link 6")},
            {QStringLiteral("link-k"), QStringLiteral("link %1").arg(forged.size())}};
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = RemoteText::decode(files.at(i));
            made +=
                QStringLiteral(" && printf %1 > ./").arg(QString(int(i) + 1, QLatin1Char('x'))) +
                Shell::quoted(name);
            expected.insert(name, QStringLiteral("file %1").arg(i + 1));
        }
        QVERIFY(!script(made).startsWith("failed"));
        auto b = startedIn(QStringLiteral("odd"), form);
        const auto rows = awaitTask(ServerSearch(*b).search(QStringLiteral("k")));
        QVERIFY(rows);
        QMap<QString, QString> found;
        for (const RemoteFile &row : *rows) {
            found.insert(row.id(), (row.kind == RemoteFile::Kind::Link ? QStringLiteral("link ")
                                                                       : QStringLiteral("file ")) +
                                       QString::number(row.size));
        }
        QCOMPARE(found, expected);
        QCOMPARE(rows->size(), expected.size());
        // The line end matters: the hostile name itself contains "pwned", but followed by ")".
        // Only a file created by running that name would end a line with it.
        QVERIFY(script(QStringLiteral("ls odd")).indexOf("pwned\n") < 0);
    }

    void loginWithoutShell()
    {
        // Declared before the browser, so the server is destroyed after the browser that is
        // connected to it.
        SshdFixture sftpOnly;
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        sftpOnly.usePrograms();
        auto b = browser(sftpOnly);
        const QString work = sftpOnly.workDir();
        awaitTask(b->start([work]() -> std::optional<QString> { return work; }));
        // Starting must succeed over SFTP first, so that the failure below can only come from the
        // search.
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(b->path(), work);
        // No value here comes with a problem to show, whereas blank text gives no value and leaves
        // the problem as it was.
        QCOMPARE(awaitTask(ServerSearch(*b).search(QStringLiteral("x"))), std::nullopt);
        QCOMPARE(b->problem(),
                 std::optional<QString>(QStringLiteral(
                     "Searching in subfolders needs a shell on the server for this login.")));
        QVERIFY(!b->loading());
    }
};

QTEST_GUILESS_MAIN(TestFileBrowserSearch)
#include "tst_filebrowsersearch.moc"
