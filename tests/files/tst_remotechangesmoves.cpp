/*
 * Drives ServerChanges through a remote browser and checks three things afterwards: the files on
 * the server, the state the browser shows (problem, highlighted and opened rows) and the sftp
 * commands that were sent. A test first builds its tree with remote(), then opens a browser on the
 * work folder, because the browser has to list the tree before row() can find an item in it. Tests
 * that compare commands call clearBatches() after that first listing, so that only the operation's
 * own batches are counted. awaitTask() must finish before the checks, since most of them read the
 * results once, without retrying. The server is shared by the whole run, while the work folder is
 * reset for each test.
 */
#include "RemoteChangesFixture.h"
#include "TestShards.h"
#include "files/ServerChanges.h"

// New folders and files, renames, moves and copies on the server through the remote
// browser, against a real sshd: each test builds a small tree, runs one operation and checks
// what is on the server afterwards and the exact sftp batches.
class TestRemoteChangesMoves : public QObject, protected RemoteChangesFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so a server started here serves them all;
    // init() and cleanup() run around each test and each data row.
    void initTestCase() { startServer(); }
    void init() { resetWork(); }
    // The browsers are locals of the tests, so they are already destroyed when the settings go.
    void cleanup() { m_settings.reset(); }

    // New items, renames and moves -------------------------------------------------------------

    void makeFolderTrimsAndHighlights()
    {
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        // The temporary ServerChanges lives until the end of the full expression, so waiting
        // inside the same expression keeps it alive while its task runs. Storing the task and
        // waiting in a later statement would not.
        awaitTask(ServerChanges(*b).makeFolder(QStringLiteral(" \tnew folder  ")));
        QCOMPARE(names(), QStringList{QStringLiteral("new folder")});
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("new folder")});
        // value(0) gives an empty list when nothing was sent, so a missing mkdir fails the
        // comparison instead of asserting. The name in the command is already trimmed.
        QCOMPARE(m_sshd.batches(RemoteText::decode).value(0),
                 QStringList{QStringLiteral("mkdir ") + q(QStringLiteral("new folder"))});
    }

    // An empty file is made in three steps: look whether the name is taken, put an empty local
    // file under a hidden temporary name, then rename that into place. The brace in the name
    // matters because sftp's ls expands patterns, while the target of put is taken literally.
    void makeFileUploadsUnderATemporaryName()
    {
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).makeFile(QStringLiteral("  notes{1}.txt ")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(), QStringList{QStringLiteral("notes{1}.txt")});
        QCOMPARE(contentOf(QStringLiteral("notes{1}.txt")), QString());
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes{1}.txt")});

        const QList<QStringList> batches = m_sshd.batches(RemoteText::decode);
        // Guards the at() calls below, which assert on an index past the end. More batches may
        // follow, so only the minimum is fixed.
        QVERIFY(batches.size() >= 3);
        // The existence check escapes the brace; the upload does not.
        QCOMPARE(batches.at(0), QStringList{QStringLiteral("ls -ln \"") + m_work +
                                            QStringLiteral("/notes\\{1}.txt\"")});
        QCOMPARE(batches.at(1).size(), 1);
        const QString put = batches.at(1).at(0);
        // The local source must lie in a folder of its own below the runtime temporary folder; the
        // rest of its name varies, so only the start is compared.
        const QString staging = QLatin1String("put \"") + RuntimeDir::temporaryFolder().path +
                                QLatin1String("/Quillmere-");
        QVERIFY2(put.startsWith(staging), qPrintable(put));
        // Takes the last argument with its quotes. Cutting at the last space works only because
        // neither the work path nor this file name has a space in it.
        const QString temporary = put.mid(put.lastIndexOf(QLatin1Char(' ')) + 1);
        // chopped(1) drops the closing quote that q() adds, which leaves a prefix to compare; what
        // follows it differs from run to run.
        QVERIFY2(temporary.startsWith(q(QStringLiteral(".notes{1}.txt.quillmere-")).chopped(1)),
                 qPrintable(temporary));
        // With -l sftp sends the plain rename, which OpenSSH's server refuses when the target
        // exists; the default rename would replace it. This covers a name that gets taken between
        // the check and the rename. The temporary still has its quotes from the put line.
        QCOMPARE(batches.at(2), QStringList{QStringLiteral("rename -l ") + temporary +
                                            QLatin1Char(' ') + q(QStringLiteral("notes{1}.txt"))});
        // The staging folder is gone.
        const QString local = put.mid(5, put.indexOf(QLatin1Char(' '), 5) - 6);
        // The path starts after the 5 characters of put, space and quote, and ends before the
        // quote that precedes the next space, hence the 6. In put "/t/Q/f" "x" that space is at
        // 12, so 6 characters are taken: /t/Q/f. Its parent is the staging folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(local).path()));
    }

    // Qt Test pairs this with the test of the same name without _data and runs that test once per
    // row, each on a fresh work folder.
    void takenNameIsRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("new folder") << "folder";
        QTest::newRow("new file") << "file";
        QTest::newRow("rename") << "rename";
    }

    void takenNameIsRefused()
    {
        QFETCH(QString, operation);
        remote(QStringLiteral("mkdir taken && echo old > other"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        // The spaces show that the name is trimmed before it is compared: untrimmed, it would
        // differ from the existing folder and be accepted.
        const QString name = QStringLiteral(" taken ");
        if (operation == QLatin1String("folder"))
            awaitTask(ServerChanges(*b).makeFolder(name));
        else if (operation == QLatin1String("file"))
            awaitTask(ServerChanges(*b).makeFile(name));
        else
            awaitTask(ServerChanges(*b).rename(row(*b, QStringLiteral("other")), name));
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral(
                                   "There's already an item named “taken” in this folder.")));
        QCOMPARE(names(), (QStringList{QStringLiteral("other"), QStringLiteral("taken")}));
        // The taken name belongs to a folder, so a move in the manner of mv would put the item
        // inside it and leave the outer listing looking right for the new items. This check
        // catches that.
        QCOMPARE(names(QStringLiteral("taken")), QStringList());
        QCOMPARE(contentOf(QStringLiteral("other")), QStringLiteral("old\n"));
    }

    // The two messages stand for two checks. Dot and dot dot share the message for empty names,
    // and they are tested after trimming, as the row with spaces around the dots shows.
    void invalidNameRunsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("A name can't be empty or have a slash in it.");
        const QString lineBreak = QStringLiteral("A name can't have a line break in it.");
        QTest::newRow("spaces") << "  \t " << empty;
        QTest::newRow("dot") << "." << empty;
        QTest::newRow("dot dot") << " .. " << empty;
        QTest::newRow("slash") << "a/b" << empty;
        QTest::newRow("line feed") << "a\nb" << lineBreak;
        QTest::newRow("carriage return") << "a\rb" << lineBreak;
        QTest::newRow("line separator") << "a\u2028b" << lineBreak;
        // Both rules are broken here, and the line break is the one reported, so that check has to
        // come before the one for a slash.
        QTest::newRow("line feed and slash") << "a/\nb" << lineBreak;
    }

    void invalidNameRunsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        remote(QStringLiteral("touch item"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).makeFolder(name));
        QCOMPARE(b->problem(), std::optional<QString>(message));
        // A problem stays set until something replaces it. Without this reset the next comparison
        // could pass on the message left by the call before.
        b->setProblem(std::nullopt);
        awaitTask(ServerChanges(*b).makeFile(name));
        QCOMPARE(b->problem(), std::optional<QString>(message));
        b->setProblem(std::nullopt);
        awaitTask(ServerChanges(*b).rename(row(*b, QStringLiteral("item")), name));
        QCOMPARE(b->problem(), std::optional<QString>(message));
        // Not even the existence check may run: the name is refused before anything goes to sftp,
        // for all three operations.
        QCOMPARE(m_sshd.batches(RemoteText::decode), QList<QStringList>());
        QCOMPARE(names(), QStringList{QStringLiteral("item")});
    }

    // sftp can't be given a name with a line break: such an item is renamed by the server's
    // shell, and only that item.
    void renameANameWithALineBreak_data()
    {
        // The doubled backslashes reach the shell as \n and \r inside printf's format, which turns
        // them into real control characters. Command substitution strips only trailing line feeds,
        // so those in the middle of the name survive.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a file, beside its first line's look-alike")
            << QStringLiteral("printf 1 > \"$(printf 'nl\\nx')\" && printf 2 > nl") << "nl\nx"
            << QStringList{QStringLiteral("nl"), QStringLiteral("plain")};
        QTest::newRow("a folder") << QStringLiteral("mkdir \"$(printf 'two\\nlines')\"")
                                  << "two\nlines" << QStringList{QStringLiteral("plain")};
        QTest::newRow("a carriage return")
            << QStringLiteral("printf 1 > \"$(printf 'cr\\rx')\" && printf 2 > cr") << "cr\rx"
            << QStringList{QStringLiteral("cr"), QStringLiteral("plain")};
    }
    void renameANameWithALineBreak()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        remote(script);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const RemoteFile item = row(*b, name);
        // Makes sure the listing gave the whole name. One cut off at the break would be nl, the
        // look-alike, and the rename would then act on the wrong file.
        QCOMPARE(item.name, name);
        awaitTask(ServerChanges(*b).rename(item, QStringLiteral(" plain ")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(), after);
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("plain")});
        // The file with the line break holds 1 and its look-alike holds 2, so this tells which of
        // the two was renamed.
        if (after.contains(QStringLiteral("nl")))
            QCOMPARE(contentOf(QStringLiteral("plain")), QStringLiteral("1"));
    }

    // Through the shell as through sftp, a taken name is refused and nothing is replaced.
    void renameANameWithALineBreakOntoATakenName()
    {
        remote(QStringLiteral("printf 1 > \"$(printf 'nl\\nx')\" && printf 2 > taken && mkdir "
                              "folder"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const QStringList before = names();
        // A file and a folder fail differently under a careless mv: the file would be overwritten,
        // the folder would take the item in. The checks on the content and on the empty folder
        // cover one each. The message carries the name, so the first round's problem can't satisfy
        // the second.
        for (const QString &taken : {QStringLiteral("taken"), QStringLiteral("folder")}) {
            awaitTask(ServerChanges(*b).rename(row(*b, QStringLiteral("nl\nx")), taken));
            QCOMPARE(b->problem(),
                     std::optional<QString>(
                         QStringLiteral("There's already an item named “%1” in this folder.")
                             .arg(taken)));
            QCOMPARE(names(), before);
            QCOMPARE(names(QStringLiteral("folder")), QStringList());
            QCOMPARE(contentOf(QStringLiteral("taken")), QStringLiteral("2"));
        }
    }

    void renameInAnExpandedFolder()
    {
        remote(QStringLiteral("mkdir -p docs/a/inner"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        b->toggle(row(*b, QStringLiteral("docs")));
        // Folders load asynchronously, and the row for docs/a exists only once the children of
        // docs have arrived, so the test has to wait before it can toggle the next level.
        QTRY_VERIFY(b->children().contains(QStringLiteral("docs")));
        b->toggle(row(*b, QStringLiteral("docs/a")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("docs/a")));

        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).rename(row(*b, QStringLiteral("docs/a")), QStringLiteral("b")));
        QCOMPARE(names(QStringLiteral("docs")), QStringList{QStringLiteral("b")});
        // The opened state is kept by path. The old path must go, or the browser would go on
        // treating a folder that no longer exists as expanded; the parent stays open.
        QVERIFY(!b->opened().contains(QStringLiteral("docs/a")));
        QVERIFY(b->opened().contains(QStringLiteral("docs")));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("docs/b")});
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("docs/a")) +
                                     QLatin1Char(' ') + q(QStringLiteral("docs/b"))}});

        // The same name again does nothing.
        m_sshd.clearBatches();
        // The trimmed name equals the current one, so this has to be noticed before the existence
        // check, which would find the item itself and call the name taken.
        awaitTask(
            ServerChanges(*b).rename(row(*b, QStringLiteral("docs/b")), QStringLiteral(" b ")));
        QCOMPARE(m_sshd.batches(RemoteText::decode), QList<QStringList>());
    }

    // Both items want the name n in z, which is free when the call starts. The first takes it; the
    // second must be checked against the folder as it is by then, is refused and stays in y. One
    // refusal doesn't undo the move already made.
    void moveSameNamedItems()
    {
        remote(QStringLiteral("mkdir x y z && echo x > x/n && echo y > y/n"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).move(
            {m_work + QStringLiteral("/x/n"), m_work + QStringLiteral("/y/n")},
            m_work + QStringLiteral("/z")));
        QCOMPARE(contentOf(QStringLiteral("z/n")), QStringLiteral("x\n"));
        QCOMPARE(names(QStringLiteral("y")), QStringList{QStringLiteral("n")});
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("There's already an item named “n” in “z”.")));
        // A single rename was sent, so the second item was stopped by the comparison of names and
        // not by a rename that failed.
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("x/n")) +
                                     QLatin1Char(' ') + q(QStringLiteral("z/n"))}});
    }

    // Names are compared as they are, never as sftp prints them: the byte E9 and the four
    // characters "\351" print alike.
    void moveComparesExactNames_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("moved");
        QTest::addColumn<bool>("taken");
        // printf turns the octal escape 351 into the one byte E9. The next string is only quoted,
        // without printf, so its backslash and three digits stay four characters.
        const QString byte = QStringLiteral("\"$(printf 'caf\\351')\"");
        const QString characters = QStringLiteral("'caf\\351'");
        QTest::newRow("the byte beside the characters")
            << QStringLiteral("printf 1 > src/%1 && printf 2 > dest/%2").arg(byte, characters)
            << QByteArray("caf\xe9") << false;
        QTest::newRow("the characters beside the byte")
            << QStringLiteral("printf 1 > src/%1 && printf 2 > dest/%2").arg(characters, byte)
            << QByteArray("caf\\351") << false;
        QTest::newRow("the byte onto the byte")
            << QStringLiteral("printf 1 > src/%1 && printf 2 > dest/%1").arg(byte)
            << QByteArray("caf\xe9") << true;
    }
    void moveComparesExactNames()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, moved);
        QFETCH(bool, taken);
        remote(QStringLiteral("mkdir src dest && ") + script);
        const QStringList before = names(QStringLiteral("dest"));
        // A lone E9 is not valid UTF-8. The decoded name is used in the path below, so it must
        // lead back to the same byte on the server for the move to find the file.
        const QString name = RemoteText::decode(moved);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).move({m_work + QStringLiteral("/src/") + name},
                                         m_work + QStringLiteral("/dest")));
        // Only the row with the same byte on both sides gets here: the item stays in src and dest
        // is unchanged.
        if (taken) {
            QCOMPARE(
                b->problem(),
                std::optional<QString>(
                    QStringLiteral("There's already an item named “%1” in “dest”.").arg(name)));
            QCOMPARE(names(QStringLiteral("src")), QStringList{name});
            QCOMPARE(names(QStringLiteral("dest")), before);
            return;
        }
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(QStringLiteral("src")), QStringList());
        // names() gives a sorted list, so the expected one is sorted too once the moved name is
        // added at the end.
        QStringList after = before + QStringList{name};
        after.sort();
        QCOMPARE(names(QStringLiteral("dest")), after);
        QCOMPARE(contentOf(QStringLiteral("dest/") + name), QStringLiteral("1"));
    }

    // Three moves that would change nothing or can't be done, on a tree where a holds the folder b
    // and the file f. They count as no move, so no problem is shown and no rename is sent.
    void moveSkipsSilently_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("into");
        QTest::newRow("into its own subfolder") << QStringList{"a"} << "a/b";
        QTest::newRow("onto itself") << QStringList{"a"} << "a";
        QTest::newRow("into the folder that holds it") << QStringList{"a/f"} << "a";
    }

    void moveSkipsSilently()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, into);
        remote(QStringLiteral("mkdir -p a/b && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        QStringList absolute;
        for (const QString &path : paths)
            absolute.append(m_work + QLatin1Char('/') + path);
        awaitTask(ServerChanges(*b).move(absolute, m_work + QLatin1Char('/') + into));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(batchesWith(QStringLiteral("rename")), QList<QStringList>());
        QCOMPARE(names(QStringLiteral("a")),
                 (QStringList{QStringLiteral("b"), QStringLiteral("f")}));
    }

    // When a folder and something inside it are both given, only the folder is moved and its
    // content goes along. The inner path is listed first on purpose: handled in that order, f
    // would land in z directly instead of in z/a.
    void moveTakesTheOutermostPaths()
    {
        remote(QStringLiteral("mkdir a z && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(
            ServerChanges(*b).move({m_work + QStringLiteral("/a/f"), m_work + QStringLiteral("/a")},
                                   m_work + QStringLiteral("/z")));
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("a")) +
                                     QLatin1Char(' ') + q(QStringLiteral("z/a"))}});
        QCOMPARE(names(QStringLiteral("z/a")), QStringList{QStringLiteral("f")});
    }

    // Copies ------------------------------------------------------------------------------------

    void duplicateTwice()
    {
        remote(QStringLiteral("echo hi > notes.txt"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/notes.txt")}, m_work));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes copy.txt")});
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/notes.txt")}, m_work));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes copy 2.txt")});
        QCOMPARE(b->problem(), std::nullopt);
        // The copy numbered 2 comes first because a space sorts before a dot.
        QCOMPARE(names(),
                 (QStringList{QStringLiteral("notes copy 2.txt"), QStringLiteral("notes copy.txt"),
                              QStringLiteral("notes.txt")}));
        QCOMPARE(contentOf(QStringLiteral("notes copy.txt")), QStringLiteral("hi\n"));

        // sftp's own copy under a temporary name, then the plain rename into place.
        const QList<QStringList> copies = batchesWith(QStringLiteral("copy "));
        QCOMPARE(copies.size(), 2);
        const QString copyLine = copies.at(0).value(0);
        QVERIFY2(copyLine.startsWith(QStringLiteral("copy ") + q(QStringLiteral("notes.txt")) +
                                     QStringLiteral(" \"") + m_work +
                                     QStringLiteral("/.notes copy.txt.quillmere-")),
                 qPrintable(copyLine));
        // This temporary name has a space in it, so cutting at the last space would split it. A
        // space, a quote and a slash together mark the start of a quoted absolute path; the 1
        // skips the space.
        const QString temporary = copyLine.mid(copyLine.lastIndexOf(QStringLiteral(" \"/")) + 1);
        QCOMPARE(batchesWith(QStringLiteral("rename")).value(0),
                 QStringList{QStringLiteral("rename -l ") + temporary + QLatin1Char(' ') +
                             q(QStringLiteral("notes copy.txt"))});
    }

    // Where a move refuses the second n, a copy gives it a free name. z has no n.txt at the start,
    // so the second name must be chosen with the first copy taken into account.
    void pasteSameNamedItems()
    {
        remote(QStringLiteral("mkdir -p x y z/sub && echo x > x/n.txt && echo y > y/n.txt"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).copy(
            {m_work + QStringLiteral("/x/n.txt"), m_work + QStringLiteral("/y/n.txt")},
            m_work + QStringLiteral("/z")));
        QCOMPARE(contentOf(QStringLiteral("z/n.txt")), QStringLiteral("x\n"));
        QCOMPARE(contentOf(QStringLiteral("z/n copy.txt")), QStringLiteral("y\n"));
        QCOMPARE(names(QStringLiteral("z")),
                 (QStringList{QStringLiteral("n copy.txt"), QStringLiteral("n.txt"),
                              QStringLiteral("sub")}));
        // Copies below the shown folder are highlighted by their path from it.
        QCOMPARE(b->highlighted(),
                 (QStringList{QStringLiteral("z/n.txt"), QStringLiteral("z/n copy.txt")}));
    }

    // Copying a into its own subfolder would never come to an end, and copying it into itself is
    // just as meaningless. Both are skipped without a problem, and one clearBatches() covers the
    // two calls.
    void copyIntoItselfDoesNothing()
    {
        remote(QStringLiteral("mkdir -p a/b"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/a")},
                                         m_work + QStringLiteral("/a/b")));
        awaitTask(
            ServerChanges(*b).copy({m_work + QStringLiteral("/a")}, m_work + QStringLiteral("/a")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(QStringLiteral("a")), QStringList{QStringLiteral("b")});
        QCOMPARE(names(QStringLiteral("a/b")), QStringList());
        // No probe of the item ran: nothing was tried.
        QVERIFY(!m_sshd.batches(RemoteText::decode)
                     .contains(QStringList{QStringLiteral("cd ") + q(QStringLiteral("a"))}));
    }

    void copyFolderThroughTheShell()
    {
        // The test creates nothing at the link's target, so finding the link in the copy shows
        // that it was carried over as a link and not followed.
        remote(QStringLiteral("mkdir -p src/sub dst && echo 1 > src/sub/f && echo 2 > src/g && "
                              "ln -s ../../outside src/link"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/src")},
                                         m_work + QStringLiteral("/dst")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(QStringLiteral("dst/src")),
                 (QStringList{QStringLiteral("g"), QStringLiteral("link"), QStringLiteral("sub")}));
        QCOMPARE(contentOf(QStringLiteral("dst/src/sub/f")), QStringLiteral("1\n"));
        // One shell command made the whole tree: no sftp mkdir, no per-file copy.
        QCOMPARE(batchesWith(QStringLiteral("mkdir")), QList<QStringList>());
        QCOMPARE(batchesWith(QStringLiteral("copy")), QList<QStringList>());
        // A temporary left beside the finished copy would show up here.
        QCOMPARE(names(QStringLiteral("dst")), QStringList{QStringLiteral("src")});
    }

    void copyFolderWithTheShellRefused()
    {
        SshdFixture sftpOnly;
        // With ForceCommand sshd runs its own sftp server whatever the client asks for, so a shell
        // command can't run and the copy has to fall back to sftp.
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        sftpOnly.usePrograms();
        const QString work = sftpOnly.workDir();
        // The test user's own shell is refused there; the tree is made through the first
        // server, which shares the home folder.
        const QString setup = QStringLiteral("cd ") + Shell::quoted(work) +
                              QStringLiteral(" && mkdir -p src/sub dst && echo 1 > src/sub/f && "
                                             "echo 2 > src/g");
        QCOMPARE(m_sshd.asTestUser(setup).exitCode, 0);

        auto b = browser(sftpOnly);
        startAtWork(*b, work);
        sftpOnly.clearBatches();
        awaitTask(
            ServerChanges(*b).copy({work + QStringLiteral("/src")}, work + QStringLiteral("/dst")));
        QCOMPARE(b->problem(), std::nullopt);
        const ProcessRun check = m_sshd.asTestUser(QStringLiteral("cd ") + Shell::quoted(work) +
                                                   QStringLiteral(" && ls -A dst && cat dst/src/g "
                                                                  "dst/src/sub/f"));
        // ls -A also lists hidden names, so a lone src means no temporary was left; then come the
        // contents of g and of sub/f.
        QCOMPARE(QString::fromUtf8(check.out), QStringLiteral("src\n2\n1\n"));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("dst/src")});

        // Rebuilt through sftp: a mkdir per folder and a copy per file, all inside the
        // temporary, which is then renamed into place.
        QStringList made;
        for (const QStringList &batch : sftpOnly.batches(RemoteText::decode)) {
            for (const QString &line : batch) {
                // Keeps just the first word of the commands that change something. Listings and
                // probes are left out, so their number can change without breaking the test.
                if (line.startsWith(QStringLiteral("mkdir ")) ||
                    line.startsWith(QStringLiteral("copy ")) ||
                    line.startsWith(QStringLiteral("rename ")))
                    made.append(line.section(QLatin1Char(' '), 0, 0));
            }
        }
        // In order: the temporary for src, g, the folder sub, f inside it, then the rename. A
        // folder must be made before anything is copied into it, and the rename comes last so that
        // a half-made tree never has the final name.
        QCOMPARE(made, (QStringList{QStringLiteral("mkdir"), QStringLiteral("copy"),
                                    QStringLiteral("mkdir"), QStringLiteral("copy"),
                                    QStringLiteral("rename")}));
        // Removed through the first server as well, because this one runs no shell commands.
        m_sshd.asTestUser(QStringLiteral("rm -rf ") + Shell::quoted(work));
    }

    // The second row has a readable file beside the unreadable one, so part of the tree can be
    // copied before the failure and there is something to clean up. Both rows need a test user
    // other than root, for whom chmod 000 would not stop reading.
    void failedCopyLeavesNoTemporary_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("item");
        QTest::newRow("unreadable file") << "echo s > item && chmod 000 item"
                                         << "item";
        QTest::newRow("folder with an unreadable file")
            << "mkdir -p item/sub && echo a > item/a && echo s > item/sub/s && chmod 000 "
               "item/sub/s"
            << "item";
    }

    void failedCopyLeavesNoTemporary()
    {
        QFETCH(QString, setup);
        QFETCH(QString, item);
        remote(QStringLiteral("mkdir dst && ") + setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).copy({m_work + QLatin1Char('/') + item},
                                         m_work + QStringLiteral("/dst")));
        // The shell's message, after sftp's copy failed too.
        QVERIFY(b->problem().has_value());
        QVERIFY2(b->problem()->contains(QStringLiteral("Permission denied")),
                 qPrintable(*b->problem()));
        // Neither the item nor a partly filled temporary may remain, and nothing is highlighted
        // because nothing was made.
        QCOMPARE(names(QStringLiteral("dst")), QStringList());
        QCOMPARE(b->highlighted(), QStringList());
    }

    // What is not a regular file is never read: a pipe would wait for a writer forever, a
    // device could give bytes without end, a link to a folder would bring the whole folder.
    void specialFilesAreNotRead_data()
    {
        QTest::addColumn<QString>("setup");
        // What the copy left, as find's type letters; empty: nothing.
        QTest::addColumn<QString>("made");
        // What the problem shown says (cp's own words); empty: none is shown.
        QTest::addColumn<QString>("problem");
        // The p is find's letter for a pipe, and the space after it comes from the format given to
        // find in the test. The pipe is made anew, not read.
        QTest::newRow("pipe: a new pipe") << "mkfifo item"
                                          << "p "
                                          << "";
        // A link given as the item itself is followed to the device, and an ordinary user can't
        // make a device node, so cp fails. Had the device been read instead, dst would hold an
        // empty regular file and find would print f.
        QTest::newRow("link to a device") << "ln -s /dev/null item"
                                          << ""
                                          << "cannot create special file";
        // In a folder that cp could not copy whole (z can't be read), sftp's walk comes to the
        // link first and copies it as a file: cp refuses it, before z is tried.
        QTest::newRow("link to a folder, walked")
            << "mkdir -p big/sub item && touch big/sub/f item/z && chmod 000 item/z && ln -s "
               "../big item/a"
            << ""
            << "omitting directory";
    }

    void specialFilesAreNotRead()
    {
        QFETCH(QString, setup);
        QFETCH(QString, made);
        QFETCH(QString, problem);
        remote(QStringLiteral("mkdir dst && ") + setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/item")},
                                         m_work + QStringLiteral("/dst")));
        QVERIFY(!b->loading());
        // mindepth 1 leaves out dst itself; whatever lies below it, at whatever depth, adds one
        // letter.
        QCOMPARE(QString::fromUtf8(remote(QStringLiteral("find dst -mindepth 1 -printf '%y '"))),
                 made);
        // Checked in both directions: a failure must be shown, and a copy that worked must not
        // leave a problem behind.
        QCOMPARE(b->problem().has_value(), !problem.isEmpty());
        if (!problem.isEmpty())
            QVERIFY2(b->problem()->contains(problem), qPrintable(*b->problem()));
    }

    // The destination doesn't exist here. The copy stops when it can't list that folder, names it
    // by its last path part, and must end the loading state on this early way out too.
    void copyIntoAFolderThatCantBeRead()
    {
        remote(QStringLiteral("touch f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).copy({m_work + QStringLiteral("/f")},
                                         m_work + QStringLiteral("/missing")));
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral("Couldn't read “missing”.")));
        QVERIFY(!b->loading());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so moc's output has to be included after
// it; without that its meta-object would be undefined at link time.
QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestRemoteChangesMoves)
#include "tst_remotechangesmoves.moc"
