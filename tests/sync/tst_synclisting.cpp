#include "ServerServicesFixture.h"
#include "SyncTrees.h"
#include "files/FilesSettings.h"
#include "sync/SyncListing.h"
#include "sync/SyncPlan.h"

#include <QCoroTask>

// The server's tree for a sync, against the real sshd: the find command and the sftp walk
// give the same tree, filters prune both, and the server's sync listing hands it out.
class TestSyncListing : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    std::unique_ptr<ServerOnSshd> m_server;

    // The server's sync listing, once it is logged in.
    SyncListing &listing()
    {
        m_server = server();
        startAtWork(*m_server);
        return m_server->sync();
    }
    // The tree as the views ask for it, through the listing's side of the file services.
    static QCoro::Task<SyncTree> treeOf(FileSync &sync, QString below)
    {
        return sync.entries(std::move(below));
    }

    // Every kind of item, a name with a space, one that is not UTF-8, and folders that
    // filters prune.
    void makeTree()
    {
        remote(QStringLiteral(
            "mkdir -p sub/deep node_modules/x build/o src/build/o 'with space' && "
            "printf hello > a.txt && printf bb > sub/b.txt && printf ccc > sub/deep/c && "
            "printf x > node_modules/x/y && printf o > build/o/f && printf o > src/build/o/f && "
            "ln -s a.txt link && mkfifo fifo && printf s > 'with space/s' && "
            "printf l > \"$(printf 'caf\\351')\" && chmod 600 sub/b.txt && touch -d "
            "'2020-01-02 03:04:05' sub/deep/c"));
    }

    static QString keys(const SyncTree &tree)
    {
        QStringList all;
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            all.append(RemoteText::shown(it.key()));
        all.sort();
        return all.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { resetWork(); }
    void cleanup()
    {
        closeServer(m_server);
        m_settings.reset();
    }

    void bothWaysAgree_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("keys");

        const QString common = QStringLiteral(
            "a.txt build build/o build/o/f caf\uFFFD fifo link node_modules node_modules/x "
            "node_modules/x/y src src/build src/build/o src/build/o/f sub sub/b.txt sub/deep "
            "sub/deep/c with space with space/s");
        QTest::newRow("no filters") << QStringList() << common;
        // A filtered folder is listed, nothing below it; /build is the top one only.
        QTest::newRow("a name and an anchored path")
            << QStringList{"node_modules", "/build"}
            << QStringLiteral("a.txt build caf\uFFFD fifo link node_modules src src/build "
                              "src/build/o src/build/o/f sub sub/b.txt sub/deep sub/deep/c "
                              "with space with space/s");
        QTest::newRow("a plain name prunes at every depth")
            << QStringList{"build"}
            << QStringLiteral("a.txt build caf\uFFFD fifo link node_modules node_modules/x "
                              "node_modules/x/y src src/build sub sub/b.txt sub/deep sub/deep/c "
                              "with space with space/s");
    }

    void bothWaysAgree()
    {
        QFETCH(QStringList, filters);
        QFETCH(QString, keys);

        makeTree();
        SyncListing &sync = listing();
        const SyncTree found = awaitTask(sync.found(m_work, filters));
        const SyncTree walked = awaitTask(sync.walked(m_work, filters));
        QCOMPARE(this->keys(found), keys);
        QCOMPARE(this->keys(walked), keys);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const QString &path = it.key();
            const SyncEntry &a = it.value();
            const SyncEntry &b = walked.value(path);
            QCOMPARE(a.folder, b.folder);
            // The walk sees only symbolic links as links: a FIFO is a file there.
            QCOMPARE(b.link, path == QLatin1String("link"));
            QCOMPARE(a.link, path == QLatin1String("link") || path == QLatin1String("fifo"));
            QCOMPARE(a.size, b.size);
            QCOMPARE(a.mode, b.mode);
            QCOMPARE(a.owner.value_or(-1), m_uid.toLongLong());
            QCOMPARE(b.owner.value_or(-1), m_uid.toLongLong());
            QCOMPARE(b.group.value_or(-1), m_gid.toLongLong());
            // sftp shows an old date as a day only.
            const double precision = path == QLatin1String("sub/deep/c") ? 86400.0 : 60.0;
            QVERIFY2(qAbs(a.modified.secsTo(b.modified)) <= precision, qPrintable(path));
            QCOMPARE(a.precision, 1.0);
            QCOMPARE(b.precision, precision);
        }
        QCOMPARE(found.value(QStringLiteral("sub/b.txt")).mode, std::optional<int>(0600));
        QCOMPARE(found.value(QStringLiteral("sub/deep/c")).modified.toLocalTime(),
                 QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    }

    // The views' own call: the find way when the server has a shell.
    void browserCall()
    {
        makeTree();
        m_settings->defaults().set(Settings::FilesFilters, QStringLiteral("node_modules"));
        SyncListing &sync = listing();
        const SyncTree entries = awaitTask(treeOf(m_server->sync(), m_work));
        QCOMPARE(entries, awaitTask(sync.found(m_work, {QStringLiteral("node_modules")})));
        QVERIFY(!entries.contains(QStringLiteral("node_modules/x")));
        QCOMPARE(entries.value(QStringLiteral("a.txt")).precision, 1.0);
    }

    // Patterns that look like find's words are names: nothing is deleted or run.
    void hostilePatterns()
    {
        makeTree();
        m_settings->defaults().set(Settings::FilesFilters,
                                   QStringLiteral("-delete, -exec, ', -o, )"));
        listing();
        const SyncTree entries = awaitTask(treeOf(m_server->sync(), m_work));
        QCOMPARE(entries.value(QStringLiteral("a.txt")).precision, 1.0);
        QVERIFY(entries.contains(QStringLiteral("sub/deep/c")));
        QCOMPARE(contentOf(QStringLiteral("sub/deep/c")), QStringLiteral("ccc"));
        QCOMPARE(names(QStringLiteral("sub")), (QStringList{"b.txt", "deep"}));
    }

    // A folder with a line feed: find lists it and what it holds; the walk refuses to go in.
    void lineFeedFolder()
    {
        remote(QStringLiteral("mkdir \"$(printf 'line\\nfeed')\" && touch \"$(printf "
                              "'line\\nfeed')/x\" && touch plain"));
        SyncListing &sync = listing();
        const SyncTree found = awaitTask(sync.found(m_work, {}));
        QCOMPARE(keys(found), QStringLiteral("line\nfeed line\nfeed/x plain"));
        try {
            awaitTask(sync.walked(m_work, {}));
            QFAIL("the walk listed a folder with a line feed");
        } catch (const RemoteFailure &failure) {
            QCOMPARE(failure.message(), lineBreakMessage());
        }
    }

    // A login that runs only sftp (ForceCommand internal-sftp) has no shell for find: the
    // walk lists the same tree.
    void sftpOnlyLoginWalks()
    {
        makeTree();
        const SyncTree found = awaitTask(listing().found(m_work, {}));
        SshdFixture sftpOnly;
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        sftpOnly.usePrograms();
        auto walking = m_servers.server(sftpOnly, m_settings->defaults(), m_work);
        startAtWork(*walking);
        const SyncTree walked = awaitTask(treeOf(walking->sync(), m_work));
        walking.reset();
        m_sshd.usePrograms();
        QCOMPARE(keys(walked), keys(found));
        QCOMPARE(walked.value(QStringLiteral("a.txt")).precision, 60.0);
        QCOMPARE(walked.value(QStringLiteral("fifo")).link, false);
    }

    void emptyFolder()
    {
        SyncListing &sync = listing();
        QVERIFY(awaitTask(sync.found(m_work, {})).isEmpty());
        QVERIFY(awaitTask(sync.walked(m_work, {})).isEmpty());
    }

    // A folder that can't be entered fails the find way; the walk then tells why.
    void unreadableFallsBackToTheWalk()
    {
        remote(QStringLiteral("mkdir -p shut/in && touch a && chmod 0 shut"));
        listing();
        QVERIFY_THROWS_EXCEPTION(RemoteFailure, awaitTask(treeOf(m_server->sync(), m_work)));
    }
};

QTEST_GUILESS_MAIN(TestSyncListing)
#include "tst_synclisting.moc"
