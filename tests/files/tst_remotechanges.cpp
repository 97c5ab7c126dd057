/*
 * Checks how a delete turns into sftp lines and what it leaves on the server. The order of the
 * lines is tested alone first, on invented trees; after that, whole deletes run through
 * ServerChanges on a browser opened at the work folder. Those that compare batches by position
 * clear the record between opening and deleting, because the listings made on opening would shift
 * the positions. The last test destroys the browser while an operation is under way and then lets
 * the operation finish.
 */
#include "RemoteChangesFixture.h"
#include "files/FileBrowser.h"
#include "files/ServerChanges.h"
#include "files/ServerSearch.h"
#include "platform/AwaitGuard.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <cstring>
#include <new>

// Deleting on the server through the remote browser, against a real sshd: each test builds a small
// tree, runs one operation and checks what is on the server afterwards and the exact sftp batches;
// and a browser that goes while one of its operations waits.
class TestRemoteChanges : public QObject, protected RemoteChangesFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { resetWork(); }
    // Runs after each data row, when the locals of the test body are gone, so the settings outlast
    // a browser owned there.
    void cleanup() { m_settings.reset(); }

    // Deleting ------------------------------------------------------------------------------

    void removalOrder_data()
    {
        // An entry is a kind letter, a colon and a path. Files and links come first as rm lines,
        // then the folders, longest path first. A folder's path is always shorter than that of
        // anything in it, so it comes up only once it is empty.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");

        QTest::newRow("empty folder") << QStringList() << QStringList{"rmdir \"/r/a\""} << false;
        QTest::newRow("files first in walk order, folders after")
            << QStringList{"f:/r/a/f", "d:/r/a/b", "f:/r/a/b/g"}
            << QStringList{"rm \"/r/a/f\"", "rm \"/r/a/b/g\"", "rmdir \"/r/a/b\"", "rmdir \"/r/a\""}
            << false;
        // The lengths are 13, 8, 6 and 4, so longname goes before s although s lies deeper.
        QTest::newRow("folders by length, not by depth")
            << QStringList{"d:/r/a/longname", "d:/r/a/x", "d:/r/a/x/s"}
            << QStringList{"rmdir \"/r/a/longname\"", "rmdir \"/r/a/x/s\"", "rmdir \"/r/a/x\"",
                           "rmdir \"/r/a\""}
            << false;
        // Both paths have 6 characters, and q stays ahead of p because it was met first, against
        // the alphabet.
        QTest::newRow("equal lengths keep the walk's order")
            << QStringList{"d:/r/a/q", "d:/r/a/p"}
            << QStringList{"rmdir \"/r/a/q\"", "rmdir \"/r/a/p\"", "rmdir \"/r/a\""} << false;
        QTest::newRow("a link to a folder is removed as a link")
            << QStringList{"l:/r/a/l"} << QStringList{"rm \"/r/a/l\"", "rmdir \"/r/a\""} << false;
        // A batch holds one command to a line, so a break inside a name would end the command
        // early and start another. The harmless file is refused along with it, so that no half of
        // the tree goes.
        QTest::newRow("a line break below refuses all")
            << QStringList{"f:/r/a/ok", "f:/r/a/n\nx"} << QStringList() << true;
    }

    void removalOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, lines);
        QFETCH(bool, refused);

        QList<RemoteOperations::TreeEntry> below;
        for (const QString &entry : entries) {
            const QChar kind = entry.at(0);
            // The path starts after the letter and the colon: "d:/r/a/b" gives a folder at /r/a/b.
            // Any letter but d and l means a file.
            below.append({entry.mid(2), kind == QLatin1Char('d')   ? RemoteFile::Kind::Folder
                                        : kind == QLatin1Char('l') ? RemoteFile::Kind::Link
                                                                   : RemoteFile::Kind::File});
        }
        try {
            QCOMPARE(RemoteOperations::removalLines(QStringLiteral("/r/a"), below), lines);
            // Reached only if no failure was thrown, so a refused row that returned lines, even
            // none, fails here.
            QVERIFY(!refused);
        } catch (const RemoteFailure &failure) {
            QVERIFY(refused);
            QCOMPARE(failure.message(), lineBreakMessage());
        }
    }

    // walks is the number of listing batches expected before the removal, and {w} in a line stands
    // for the work folder. A file or link needs no walk, an empty folder needs one to be seen as
    // empty.
    void deleteSendsOneBatch_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("walks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("left");

        QTest::newRow("one file") << "touch f k" << QStringList{"f"} << 0
                                  << QStringList{"rm \"{w}/f\""} << QStringList{"k"};
        QTest::newRow("empty folder") << "mkdir e && touch k" << QStringList{"e"} << 1
                                      << QStringList{"rmdir \"{w}/e\""} << QStringList{"k"};
        QTest::newRow("folder with a file and a subfolder")
            << "mkdir -p a/b && touch a/f a/b/g k" << QStringList{"a"} << 2
            << QStringList{"rm \"{w}/a/f\"", "rm \"{w}/a/b/g\"", "rmdir \"{w}/a/b\"",
                           "rmdir \"{w}/a\""}
            << QStringList{"k"};
        // Three listings: T, then longname and x together, then s.
        QTest::newRow("three levels, ordered by length")
            << "mkdir -p T/longname T/x/s" << QStringList{"T"} << 3
            << QStringList{"rmdir \"{w}/T/longname\"", "rmdir \"{w}/T/x/s\"", "rmdir \"{w}/T/x\"",
                           "rmdir \"{w}/T\""}
            << QStringList();
        QTest::newRow("link to a folder")
            << "mkdir keep && touch keep/k && ln -s keep l" << QStringList{"l"} << 0
            << QStringList{"rm \"{w}/l\""} << QStringList{"keep"};
        // Each chosen folder is walked and emptied by itself, so two folders of one level cost two
        // listings, and all lines for q come before those for p.
        QTest::newRow("two folders in the selection's order")
            << "mkdir p q && touch p/1 q/2" << QStringList{"q", "p"} << 2
            << QStringList{"rm \"{w}/q/2\"", "rmdir \"{w}/q\"", "rm \"{w}/p/1\"", "rmdir \"{w}/p\""}
            << QStringList();
    }

    void deleteSendsOneBatch()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, selected);
        QFETCH(int, walks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, left);

        remote(setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        // Drops the listings made by opening the folder, so that index 0 is the first batch of the
        // delete.
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).remove(rows(*b, selected)));

        QCOMPARE(b->problem(), std::nullopt);
        QVERIFY(!b->loading());
        const QList<QStringList> batches = m_sshd.batches(RemoteText::decode);
        // Makes the access at index walks valid. More batches may follow, such as the reload.
        QVERIFY(batches.size() > walks);
        for (int i = 0; i < walks; ++i) {
            // Only listings may come before the removal: nothing is deleted until the whole tree
            // is known.
            for (const QString &line : batches.at(i))
                QVERIFY2(line.startsWith(QStringLiteral("ls -lan ")), qPrintable(line));
        }
        QCOMPARE(batches.at(walks), expanded(lines));
        QCOMPARE(names(), left);
        // Only the link row leaves this folder, and its file must survive the removal of the link
        // that leads to it.
        if (left.contains(QStringLiteral("keep")))
            QCOMPARE(names(QStringLiteral("keep")), QStringList{QStringLiteral("k")});
    }

    void deleteTakesAnExpandedFolderOnce()
    {
        remote(QStringLiteral("mkdir a && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        // Expanding the folder makes a/f a row of its own, which can then be chosen together with
        // its folder.
        b->toggle(row(*b, QStringLiteral("a")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("a")));
        m_sshd.clearBatches();
        // The folder's removal already covers a/f. A second rm for it would find no file, and an
        // sftp batch stops at a command that fails.
        awaitTask(ServerChanges(*b).remove(rows(*b, {QStringLiteral("a/f"), QStringLiteral("a")})));
        QCOMPARE(
            batchesWith(QStringLiteral("rm")),
            (QList<QStringList>{QStringList{QStringLiteral("rm ") + q(QStringLiteral("a/f")),
                                            QStringLiteral("rmdir ") + q(QStringLiteral("a"))}}));
        QCOMPARE(names(), QStringList());
    }

    void wideTreeCostsOneRunPerLevel()
    {
        // Each of the 60 folders holds a file f and a folder e with a file g. A level is listed in
        // one batch with a line for each folder, so the number of runs grows with the depth and
        // not with the width.
        remote(QStringLiteral("for i in $(seq 60); do mkdir -p w/d$i/e && touch w/d$i/f "
                              "w/d$i/e/g; done"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).remove(rows(*b, {QStringLiteral("w")})));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(), QStringList());
        // Three levels walked, one batch of 241 lines, then the reload.
        const QList<QStringList> batches = m_sshd.batches(RemoteText::decode);
        QCOMPARE(batches.size(), 5);
        QCOMPARE(batches.at(0).size(), 1);
        QCOMPARE(batches.at(1).size(), 60);
        QCOMPARE(batches.at(2).size(), 60);
        // Two rm and two rmdir lines for each of the 60 folders, and one rmdir for w itself.
        QCOMPARE(batches.at(3).size(), 60 * 4 + 1);
    }

    void partialDeleteKeepsWhatFollows()
    {
        // Removing a file needs write permission on its folder, so mode 555 protects z. This does
        // not hold for root, so the server must run the commands as an ordinary user.
        remote(QStringLiteral("mkdir -p d/locked && touch d/a d/locked/z && chmod 555 d/locked"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(ServerChanges(*b).remove(rows(*b, {QStringLiteral("d")})));

        // The file before the refused one is gone; the refused one and the folders stay.
        QCOMPARE(names(QStringLiteral("d")), QStringList{QStringLiteral("locked")});
        QCOMPARE(names(QStringLiteral("d/locked")), QStringList{QStringLiteral("z")});
        QVERIFY(b->problem().has_value());
        QVERIFY(!b->problem()->isEmpty());
        QVERIFY(!b->loading());
        QVERIFY(!b->items({QStringLiteral("d")}).isEmpty());
    }

    // The names are bytes here, because one of them is not valid UTF-8.
    void deleteTouchesOnlyTheChosenItem_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QList<QByteArray>>("left");
        QTest::addColumn<bool>("refused");

        // A line cut at the break would name nl, the neighbour that must stay. The shell's $(...)
        // strips only breaks at the end, so the one inside reaches the file name.
        QTest::newRow("line break beside its prefix")
            << QByteArray("touch nl \"$(printf 'nl\\nx')\"") << QByteArray("nl\nx")
            << QList<QByteArray>{"nl", "nl\nx"} << true;
        // Octal 377 is the byte 0xFF: one file has that byte in its name, the other a backslash
        // and three digits. If the two were mixed up on the way, the wrong file would go.
        QTest::newRow("byte 0xFF beside a literal backslash escape")
            << QByteArray("touch \"$(printf 'lit\\377')\" 'lit\\377'") << QByteArray("lit\xff")
            << QList<QByteArray>{"lit\\377"} << false;
        QTest::newRow("folder with a line break")
            << QByteArray("mkdir nl \"$(printf 'nl\\nx')\"") << QByteArray("nl\nx")
            << QList<QByteArray>{"nl", "nl\nx"} << true;
    }

    void deleteTouchesOnlyTheChosenItem()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, chosen);
        QFETCH(QList<QByteArray>, left);
        QFETCH(bool, refused);

        remote(RemoteText::decode(setup));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const QString name = RemoteText::decode(chosen);
        const RemoteFile target = row(*b, name);
        // Makes sure that the row found is the one meant and not its neighbour with a similar
        // name.
        QCOMPARE(target.name, name);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).remove({target}));

        QStringList expected;
        for (const QByteArray &item : left)
            expected.append(RemoteText::decode(item));
        // Puts the expected names in one fixed order, so the order in the table does not matter.
        expected.sort();
        QCOMPARE(names(), expected);
        if (refused) {
            QCOMPARE(b->problem(), std::optional<QString>(lineBreakMessage()));
            // The refusal comes before anything is sent, not from the server.
            QCOMPARE(batchesWith(QStringLiteral("rm")), QList<QStringList>());
        } else {
            QCOMPARE(b->problem(), std::nullopt);
        }
    }

    // The browser going ---------------------------------------------------------------------

    // The browser goes while one of its operations waits for the server: the operation ends
    // with AwaitGuard::Gone and touches nothing of it. The browser's memory is overwritten
    // once it has gone, so that any later use of it would crash.
    void browserGoesWhileAnOperationWaits_data()
    {
        // These words pick the branch in the test below, where the last branch takes whatever is
        // left: a new row without a branch of its own would run the search.
        QTest::addColumn<QString>("operation");
        QTest::newRow("start") << "start";
        QTest::newRow("open a folder") << "open";
        QTest::newRow("new folder") << "makeFolder";
        QTest::newRow("copy") << "copy";
        QTest::newRow("delete") << "remove";
        QTest::newRow("search") << "search";
    }

    void browserGoesWhileAnOperationWaits()
    {
        QFETCH(QString, operation);
        remote(QStringLiteral("mkdir -p d/e && echo 1 > d/e/f"));
        // The test owns the memory, so it stays allocated and can be overwritten after the
        // browser's destructor has run.
        const auto storage = std::make_unique<unsigned char[]>(sizeof(FileBrowser));
        auto *b = new (storage.get())
            FileBrowser(std::make_unique<ServerSession>(m_sshd.server(QStringLiteral("Fixture")),
                                                        m_sockets.next(), m_settings->defaults()),
                        m_settings->defaults(), BrowserServices());
        const QString work = m_work;
        // start is itself one of the operations, so that row needs a browser not started yet; the
        // others need the folder listed.
        if (operation != QLatin1String("start"))
            startAtWork(*b, work);
        // This outer lambda is no coroutine, so it may capture by reference: it has returned
        // before anything is destroyed.
        QCoro::Task<void> task = [&]() -> QCoro::Task<void> {
            if (operation == QLatin1String("start"))
                return b->start([work]() -> std::optional<QString> { return work; });
            // A coroutine copies its parameters into its own frame but not the captures of its
            // lambda, and this lambda is gone after the return. Browser and folder are therefore
            // passed as parameters.
            if (operation == QLatin1String("open"))
                return [](FileBrowser *b, QString folder) -> QCoro::Task<void> {
                    co_await b->open(std::move(folder), false, true);
                }(b, m_work + QStringLiteral("/d"));
            // The temporary ServerChanges dies at the end of the return statement while the task
            // still waits, so its coroutine must not reach back to it after the first wait.
            if (operation == QLatin1String("makeFolder"))
                return ServerChanges(*b).makeFolder(QStringLiteral("new"));
            if (operation == QLatin1String("copy"))
                return ServerChanges(*b).copy({m_work + QStringLiteral("/d")}, work);
            if (operation == QLatin1String("remove"))
                return ServerChanges(*b).remove(rows(*b, {QStringLiteral("d")}));
            // The wrapper gives every branch the same task type, and it keeps the ServerSearch
            // alive until the search has ended.
            return [](FileBrowser *b) -> QCoro::Task<void> {
                co_await ServerSearch(*b).search(QStringLiteral("f"));
            }(b);
        }();
        // A QCoro task starts running when called. Not being ready means that it now waits; had it
        // finished, the rest would test nothing.
        QVERIFY(!task.isReady());
        // Placement new has no matching delete, so the destructor is called by hand. It must come
        // before the overwriting, since it still needs the object's members.
        b->~FileBrowser();
        std::memset(storage.get(), 0xa5, sizeof(FileBrowser));
        // Only now does the event loop run again and the waiting operation go on, with the browser
        // already gone.
        QVERIFY_THROWS_EXCEPTION(AwaitGuard::Gone, awaitTask(std::move(task)));
    }
};

// No widgets are used, so a core application with its event loop is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestRemoteChanges)
#include "tst_remotechanges.moc"
