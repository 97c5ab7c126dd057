/*
 * Drives a browser and the server session under it through real logins, with one server shared by
 * the test functions and a work folder that each of them fills through remote(). Most tests put
 * files on the server first, then make a browser, start it at the work folder and compare rows,
 * path, history, status and problem. That order matters, because the listing is taken when the
 * folder opens. Where a task is at hand the test awaits it; where a call only sets work going, the
 * test polls with the QTRY macros. The later tests go past the browser and ask its session
 * directly.
 */
#include "AwaitTask.h"
#include "BrowserFixture.h"
#include "SignalProcess.h"
#include "SshdFixture.h"
#include "TestShards.h"
#include "files/BrowserPanels.h"
#include "files/FilesSettings.h"
#include "model/Host.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/ServerSession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

// The remote browser against a real sshd: start-up and its askings for the terminal's folder,
// openings that overtake each other, expanded subfolders on a refresh, links to folders and
// to files, Back and Forward, name filters, and the numbers of owners and groups.
class TestFileBrowser : public QObject, protected BrowserFixture {
    Q_OBJECT
    Host server(quint16 port = 0) const
    {
        Host host = m_sshd.server(QStringLiteral("Fixture"));
        // Zero keeps the fixture's own port. failedStartShowsTheMessage() passes another one, on
        // which nothing listens.
        if (port)
            host.port = port;
        return host;
    }

    // Gives each caller a new, unconnected browser over the current settings object, which
    // cleanup() drops. The browsers are locals of the test functions, so they are gone before
    // those settings are.
    std::unique_ptr<FileBrowser> browser(quint16 port = 0)
    {
        return m_sockets.browser(server(port), m_settings->defaults());
    }

    // Starts b at the test's folder and waits until it is listed.
    void startAtWork(FileBrowser &b)
    {
        // The closure holds its own copy of the path and gives it on the first asking, so the
        // start doesn't go on polling for a folder.
        const QString work = m_work;
        awaitTask(b.start([work]() -> std::optional<QString> { return work; }));
        QCOMPARE(b.status(), FileBrowser::Status::ready());
        QCOMPARE(b.path(), m_work);
    }

    // Sorted, so that comparisons don't depend on the order in which the browser keeps its rows;
    // expected lists must be written in sorted order too.
    static QStringList names(const QList<RemoteFile> &rows)
    {
        QStringList result;
        for (const RemoteFile &row : rows)
            result.append(row.name);
        result.sort();
        return result;
    }

private Q_SLOTS:
    // Runs once, before the first test. The server then outlives the single tests, so a test that
    // needs a stopped server starts its own.
    void initTestCase() { startServer(QStringLiteral("browse")); }

    // Qt Test calls this before each data row, not just before each function. Rows can therefore
    // run the same plain mkdir again, which would fail if the folder were still there.
    void init() { emptyWork(); }

    // Also runs after each data row, so filters set by one test don't hide rows in the next.
    void cleanup() { m_settings.reset(); }

    void startAsksForTheFolder_data()
    {
        // yieldOn counts askings from 1 and names the one that gets the folder; 0 matches none, as
        // the counter is raised before it is compared.
        QTest::addColumn<int>("yieldOn");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("atWork");
        QTest::addColumn<int>("askings");

        QTest::newRow("folder at once") << 1 << true << true << 1;
        // A folder that can't be listed doesn't end the askings: the first gives the missing
        // folder, the next 20 give nothing, and the browser stays at home after 21.
        QTest::newRow("folder that can't be listed, then nothing") << 1 << false << false << 21;
        QTest::newRow("folder on the fifth asking") << 5 << true << true << 5;
        QTest::newRow("never a folder") << 0 << true << false << 21;
    }

    void startAsksForTheFolder()
    {
        QFETCH(int, yieldOn);
        QFETCH(bool, exists);
        QFETCH(bool, atWork);
        QFETCH(int, askings);

        auto b = browser();
        const QString folder = exists ? m_work : m_work + QStringLiteral("/missing");
        int asked = 0;
        // Capturing the locals by reference is fine here because awaitTask() returns only after
        // the start has ended, and with it the askings.
        awaitTask(b->start([&]() -> std::optional<QString> {
            ++asked;
            if (asked == yieldOn)
                return folder;
            return std::nullopt;
        }));
        QCOMPARE(asked, askings);
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(b->user(), std::optional<QString>(SshdFixture::testUser()));
        QCOMPARE(b->home(), m_sshd.home());
        // Without a usable folder the start still succeeds: the status is ready and the home
        // folder is shown.
        QCOMPARE(b->path(), atWork ? m_work : m_sshd.home());
        // The folder the closure gave quietly is never a problem. The home is shared with the
        // other test programs, whose folders come and go while it is listed: a listing of it may
        // report that about the home, but nothing may be said of the missing folder.
        const QString problem = b->problem().value_or(QString());
        if (atWork) {
            QCOMPARE(problem, QString());
        } else {
            // Messages put a folder's name in curly quotes, so a problem about the home carries
            // its last path component between them. One that names only “missing” fails the check.
            const QString home = QFileInfo(m_sshd.home()).fileName();
            QVERIFY2(problem.isEmpty() || problem.contains(u'“' + home + u'”'),
                     qPrintable(problem));
        }
    }

    // The terminal's folder is an exact path: a name ending in a blank is not its look-alike.
    void startsInAFolderWhoseNameEndsInABlank_data()
    {
        QTest::addColumn<int>("yieldOn");
        QTest::newRow("at once") << 1;
        QTest::newRow("on a later asking") << 3;
    }
    void startsInAFolderWhoseNameEndsInABlank()
    {
        QFETCH(int, yieldOn);
        // Both folders exist, so a path that lost its trailing blank would still list without an
        // error. Only the row tells them apart: "inside" for the right folder, "look-alike" for
        // the other.
        QVERIFY(remote(QStringLiteral("mkdir 'dir ' dir && touch 'dir /inside' dir/look-alike")));
        auto b = browser();
        const QString folder = m_work + QStringLiteral("/dir ");
        int asked = 0;
        awaitTask(b->start([&]() -> std::optional<QString> {
            return ++asked == yieldOn ? std::optional<QString>(folder) : std::nullopt;
        }));
        QTRY_COMPARE(b->path(), folder);
        QCOMPARE(names(b->files()), QStringList{QStringLiteral("inside")});
    }

    void pollingEndsWhenTheUserMoves()
    {
        auto b = browser();
        int asked = 0;
        FileBrowser *raw = b.get();
        const QString work = m_work;
        awaitTask(b->start([&]() -> std::optional<QString> {
            // On the first asking after home was listed, the user opens another folder.
            if (++asked == 2)
                raw->open(work, false, true);
            return std::nullopt;
        }));
        // The start has ended: not asked again once the user asked for the folder, however long
        // its listing took.
        QCOMPARE(asked, 2);
        // The closure dropped the task that open() returned, so the listing may still be running
        // when the start ends; the path has to be polled for.
        QTRY_COMPARE(b->path(), m_work);
    }

    void failedStartShowsTheMessage()
    {
        // Listening without naming a port makes the system pick a free one. Closing the socket
        // again leaves a port number on which a connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        auto b = browser(closed);
        int asked = 0;
        awaitTask(b->start([&]() -> std::optional<QString> {
            ++asked;
            return std::nullopt;
        }));
        QCOMPARE(b->status().kind(), FileBrowser::Status::Kind::Failed);
        QVERIFY(!b->status().message().isEmpty());
        // The closure is asked only once there is a connection, so a failed login leaves the
        // counter at 0 and the path empty.
        QCOMPARE(asked, 0);
        QCOMPARE(b->path(), QString());
    }

    void cancelledStartMayStartAgain()
    {
        auto b = browser();
        Cancellation cancelled;
        // Cancelled before the call, so the start gives up without a login. The status stays
        // connecting, not failed, which is what lets the next startOnce() go ahead.
        cancelled.cancel();
        const auto none = []() -> std::optional<QString> { return std::nullopt; };
        awaitTask(b->startOnce(none, &cancelled));
        QCOMPARE(b->status(), FileBrowser::Status::connecting());

        const QString work = m_work;
        const auto toWork = [work]() -> std::optional<QString> { return work; };
        // A QCoro task runs up to its first wait as soon as it is called, so the first start is
        // already under way when the second call comes.
        QCoro::Task<void> first = b->startOnce(toWork);
        // A second call while the first connects returns at once.
        QCoro::Task<void> second = b->startOnce(toWork);
        // Ready without being awaited: the second call made no login of its own and didn't wait
        // for the first. The status below is still connecting, so the first hasn't ended either.
        QVERIFY(second.isReady());
        QCOMPARE(b->status(), FileBrowser::Status::connecting());
        awaitTask(std::move(first));
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(b->path(), m_work);
    }

    // Two ways out of the registry: close() takes a browser out while the object still lives, and
    // destroying one without close() does so too.
    void registryHoldsLiveBrowsers()
    {
        auto b = browser();
        const QUuid id = b->id();
        QCOMPARE(BrowserPanels::of(id).data(), b.get());
        awaitTask(b->close());
        QCOMPARE(BrowserPanels::of(id).data(), nullptr);
        auto c = browser();
        // Copied out first, because the browser is gone when the registry is asked about it.
        const QUuid other = c->id();
        c.reset();
        QVERIFY(!BrowserPanels::all().contains(other));
    }

    void onlyTheLatestOpeningCounts()
    {
        QVERIFY(remote(QStringLiteral("mkdir a b && touch a/in-a b/in-b")));
        auto b = browser();
        startAtWork(*b);
        // Both openings are started before either is awaited, so the second overtakes the first.
        // The results tell three cases apart: no value for an opening that was overtaken, true for
        // a folder listed, false for a failure.
        QCoro::Task<std::optional<bool>> toA = b->open(m_work + QStringLiteral("/a"), false, true);
        QCoro::Task<std::optional<bool>> toB = b->open(m_work + QStringLiteral("/b"), false, true);
        QCOMPARE(awaitTask(std::move(toA)), std::nullopt);
        QCOMPARE(awaitTask(std::move(toB)), std::optional<bool>(true));
        QCOMPARE(b->path(), m_work + QStringLiteral("/b"));
        QCOMPARE(names(b->files()), QStringList{QStringLiteral("in-b")});
        // The overtaken folder leaves no trace in the history: going back from b leads to the work
        // folder, not to a.
        QCOMPARE(b->history().earlier, QList<QString>{m_work});
        QVERIFY(!b->loading());
    }

    void sameFolderKeepsExpansion()
    {
        QVERIFY(remote(QStringLiteral("mkdir -p x/y")));
        auto b = browser();
        startAtWork(*b);
        b->toggle(*row(b->files(), QStringLiteral("x")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("x")));
        // The trailing slash makes the text differ from the current path although the folder is
        // the same. It must count as a refresh: x stays expanded, the path has no slash at its
        // end, and Back gains no entry.
        QCOMPARE(awaitTask(b->open(m_work + QStringLiteral("/"), false, true)),
                 std::optional<bool>(true));
        QCOMPARE(b->path(), m_work);
        QCOMPARE(b->opened(), QSet<QString>{QStringLiteral("x")});
        QVERIFY(b->history().earlier.isEmpty());
    }

    void refreshListsExpandedFolders_data()
    {
        QTest::addColumn<QString>("change");
        // Serves twice: as the expected set of expanded folders and as the expected keys of
        // children(), which have to agree after a refresh.
        QTest::addColumn<QSet<QString>>("opened");
        QTest::addColumn<QStringList>("inY");

        QTest::newRow("x stays") << QStringLiteral("touch x/y/new")
                                 << QSet<QString>{QStringLiteral("x"), QStringLiteral("x/y")}
                                 << QStringList{QStringLiteral("new")};
        QTest::newRow("x went") << QStringLiteral("rm -rf x") << QSet<QString>() << QStringList();
    }

    void refreshListsExpandedFolders()
    {
        QFETCH(QString, change);
        QFETCH(QSet<QString>, opened);
        QFETCH(QStringList, inY);

        QVERIFY(remote(QStringLiteral("mkdir -p x/y")));
        auto b = browser();
        startAtWork(*b);
        b->toggle(*row(b->files(), QStringLiteral("x")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("x")));
        const std::optional<RemoteFile> y =
            row(b->children().value(QStringLiteral("x")), QStringLiteral("y"));
        QVERIFY(y);
        // An identifier is the path below the folder shown, so a row two levels down is "x/y". The
        // sets of opened folders and the keys of children() use the same form.
        QCOMPARE(y->id(), QStringLiteral("x/y"));
        b->toggle(*y);
        QTRY_VERIFY(b->children().contains(QStringLiteral("x/y")));
        // An empty folder that was listed has a key with an empty list; a folder not yet listed
        // has no key. That is why the wait above looks for the key and not for rows.
        QVERIFY(b->children().value(QStringLiteral("x/y")).isEmpty());

        QVERIFY(remote(change));
        // Opening the current path again is the refresh. It lists the expanded folders as well,
        // and its task ends after they are in, so the checks below need no polling.
        QCOMPARE(awaitTask(b->open(b->path(), false, true)), std::optional<bool>(true));
        QCOMPARE(b->opened(), opened);
        QCOMPARE(QSet<QString>(b->children().keyBegin(), b->children().keyEnd()), opened);
        QCOMPARE(names(b->children().value(QStringLiteral("x/y"))), inY);
        for (const RemoteFile &file : b->children().value(QStringLiteral("x/y")))
            QCOMPARE(file.parent, QStringLiteral("x/y"));
        // An expanded folder that has gone is dropped quietly, with the folders below it. It is
        // not reported as a problem, since the folder shown was listed.
        QCOMPARE(b->problem(), std::nullopt);
    }

    void linkKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderLink");

        QTest::newRow("link to a folder") << QStringLiteral("to-folder") << true;
        QTest::newRow("link to a file") << QStringLiteral("to-file") << false;
        QTest::newRow("dangling link") << QStringLiteral("to-nothing") << false;
        QTest::newRow("link to a folder, name with spaces and quotes")
            << QStringLiteral("it's a \"folder\"") << true;
        QTest::newRow("link to a folder, name starting with a dash")
            << QStringLiteral("-n") << true;
    }

    void linkKinds()
    {
        QFETCH(QString, name);
        QFETCH(bool, folderLink);

        // After C++ and the shell have each taken off their escapes, the quoted link is named it's
        // a "folder". The last one is made as ./-n because ln would read a bare -n as an option.
        QVERIFY(
            remote(QStringLiteral("mkdir sub && touch sub/inside file && ln -s sub to-folder && "
                                  "ln -s file to-file && ln -s missing to-nothing && "
                                  "ln -s sub \"it's a \\\"folder\\\"\" && ln -s sub ./-n")));
        auto b = browser();
        startAtWork(*b);
        const std::optional<RemoteFile> link = row(b->files(), name);
        QVERIFY(link);
        QCOMPARE(link->kind, RemoteFile::Kind::Link);
        QCOMPARE(link->folderLink, folderLink);
        // The flag belongs to links: a real folder has it unset and is told by its kind instead.
        QVERIFY(!row(b->files(), QStringLiteral("sub"))->folderLink);

        b->toggle(*link);
        // opened() changes within toggle() itself, so it can be checked at once, and a link to a
        // file or to nothing stays collapsed. The rows need a listing on the server, hence the
        // polling below.
        QCOMPARE(b->opened().contains(name), folderLink);
        if (folderLink) {
            QTRY_VERIFY(b->children().contains(name));
            QCOMPARE(names(b->children().value(name)), QStringList{QStringLiteral("inside")});
        }
    }

    void linkOpensOrAsksForDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asksForFolder");

        QTest::newRow("link to a folder") << QStringLiteral("to-folder") << false;
        QTest::newRow("link to a file") << QStringLiteral("to-file") << true;
    }

    void linkOpensOrAsksForDownload()
    {
        QFETCH(QString, name);
        QFETCH(bool, asksForFolder);

        QVERIFY(remote(QStringLiteral("mkdir sub && touch file && ln -s sub to-folder && "
                                      "ln -s file to-file")));
        auto b = browser();
        startAtWork(*b);
        bool asked = false;
        // The closure is asked for a local folder to download to. Giving none means the user chose
        // nothing, so the download ends there without a problem.
        b->open(*row(b->files(), name), [&]() -> std::optional<QString> {
            asked = true;
            return std::nullopt;
        });
        if (asksForFolder) {
            QTRY_VERIFY(asked);
            QCOMPARE(b->path(), m_work);
        } else {
            // The path becomes the folder the link leads to, while asked() keeps the link's own
            // path as it was requested.
            QTRY_COMPARE(b->path(), m_work + QStringLiteral("/sub"));
            QCOMPARE(b->asked(), m_work + QStringLiteral("/to-folder"));
            QVERIFY(!asked);
        }
        QCOMPARE(b->problem(), std::nullopt);
    }

    void backAndForward_data()
    {
        QTest::addColumn<bool>("deleteB");

        QTest::newRow("B still there") << false;
        QTest::newRow("B deleted meanwhile") << true;
    }

    void backAndForward()
    {
        QFETCH(bool, deleteB);

        QVERIFY(remote(QStringLiteral("mkdir A B C")));
        auto b = browser();
        startAtWork(*b);
        // Afterwards C is shown and the earlier folders are the work folder, A and B, in that
        // order.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QCOMPARE(awaitTask(b->open(m_work + QLatin1Char('/') + name, false, true)),
                     std::optional<bool>(true));
        const QString folderB = m_work + QStringLiteral("/B");
        const QString folderC = m_work + QStringLiteral("/C");
        QCOMPARE(b->history().earlier.last(), folderB);
        if (deleteB)
            QVERIFY(remote(QStringLiteral("rmdir B")));

        QSignalSpy loading(b.get(), &FileBrowser::loadingChanged);
        b->go(true);
        // A failed step leaves the path as it was, so the path can't show that the step has ended.
        // Loading switches on and off again, which makes at least two signals in both cases.
        QTRY_VERIFY(loading.size() >= 2 && !b->loading());
        if (deleteB) {
            QCOMPARE(b->path(), folderC);
            QVERIFY(b->problem());
            QVERIFY(!b->problem()->isEmpty());
            // The step that failed is undone in the history too: B is still the next folder back,
            // and C, still shown, was not moved to the later ones.
            QCOMPARE(b->history().earlier.last(), folderB);
            QVERIFY(b->history().later.isEmpty());
        } else {
            QCOMPARE(b->path(), folderB);
            QCOMPARE(b->history().later, QList<QString>{folderC});
            b->go(false);
            QTRY_COMPARE(b->path(), folderC);
            QTRY_COMPARE(b->history().earlier.last(), folderB);
        }
    }

    void lineBreakIsRefused()
    {
        auto b = browser();
        startAtWork(*b);
        // No such folder exists, so a plain failure to list it would return false as well. The
        // exact message is what shows that the name itself was refused.
        QCOMPARE(awaitTask(b->open(m_work + QStringLiteral("/a\nb"), true, true)),
                 std::optional<bool>(false));
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral(
                                   "Quillmere can't open names with a line break.")));
        QCOMPARE(b->path(), m_work);
    }

    void failureAfterTheMasterWent()
    {
        auto b = browser();
        startAtWork(*b);
        // With the connection alive, a folder that can't be listed is only a problem to show, and
        // the browser stays ready.
        QCOMPARE(awaitTask(b->open(m_work + QStringLiteral("/missing"), false, true)),
                 std::optional<bool>(false));
        QVERIFY(b->problem());
        QCOMPARE(b->status(), FileBrowser::Status::ready());

        // The same kind of call, now for a folder that exists, fails because the connection is
        // gone, and this time the status turns to failed. Reconnecting lists the folder shown
        // before.
        b->session().close();
        QCOMPARE(awaitTask(b->open(m_work, false, true)), std::optional<bool>(false));
        QCOMPARE(b->status().kind(), FileBrowser::Status::Kind::Failed);

        awaitTask(b->reconnect());
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(b->path(), m_work);
    }

    void nameFiltersHideRows()
    {
        QVERIFY(remote(QStringLiteral("mkdir sub && touch a.log b.txt sub/c.log sub/d.txt")));
        auto b = browser();
        startAtWork(*b);
        b->toggle(*row(b->files(), QStringLiteral("sub")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("sub")));
        // Made after the listings are in, so it counts only what the filter change causes.
        QSignalSpy files(b.get(), &FileBrowser::filesChanged);

        m_settings->defaults().set(Settings::FilesFilters, QStringLiteral("*.log, build/out"));
        m_settings->defaults().set(Settings::FilesHideFiltered, true);
        NotificationHub::instance().postNameFiltersChanged();
        // Two settings changed, but one posted notification gives one signal. It has arrived when
        // the post returns, so the rows were filtered again from the last listing, without asking
        // the server.
        QCOMPARE(files.size(), 1);
        QCOMPARE(names(b->files()), (QStringList{QStringLiteral("b.txt"), QStringLiteral("sub")}));
        QCOMPARE(names(b->children().value(QStringLiteral("sub"))),
                 QStringList{QStringLiteral("d.txt")});
        // Hidden rows stay in listed(); files() is the filtered view of it.
        QVERIFY(row(b->listed(), QStringLiteral("a.log")));
        const QSet<QString> wanted{QStringLiteral("a.log"), QStringLiteral("sub/c.log"),
                                   QStringLiteral("sub/d.txt")};
        // items() leaves out identifiers whose rows are hidden. Of the three asked for, a.log and
        // sub/c.log match *.log, so just sub/d.txt comes back.
        QCOMPARE(names(b->items(wanted)), QStringList{QStringLiteral("d.txt")});

        // A collapsed folder's rows stay listed but are not shown.
        b->toggle(*row(b->files(), QStringLiteral("sub")));
        NotificationHub::instance().postNameFiltersChanged();
        QVERIFY(b->children().isEmpty());
        QVERIFY(b->listedChildren().contains(QStringLiteral("sub")));
    }

    void folderRows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("found");

        QTest::newRow("folder") << QStringLiteral("sub") << true;
        QTest::newRow("missing folder") << QStringLiteral("missing") << false;
        QTest::newRow("line break") << QStringLiteral("a\nb") << false;
    }

    void folderRows()
    {
        QFETCH(QString, folder);
        QFETCH(bool, found);

        QVERIFY(remote(QStringLiteral("mkdir sub && touch sub/one sub/two")));
        auto b = browser();
        startAtWork(*b);
        // Asks the session, not the browser: a failure comes back as no value, and the browser's
        // own problem stays unset.
        const auto rows = awaitTask(b->session().folderRows(m_work + QLatin1Char('/') + folder));
        QCOMPARE(rows.has_value(), found);
        if (found)
            QCOMPARE(names(*rows), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(b->problem(), std::nullopt);
    }

    // An item by its path: braces stay literal (only ls would expand them), a name that
    // reads as one of sftp's escapes is its own, a link gives what it leads to, a folder or a
    // missing path is no item, and a path sftp can't be given runs nothing. The browser
    // connects first.
    void rowAt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        // The size of the item, or -1 where no item is expected. In the line, %1 stands for the
        // work folder; an empty line means that no batch may run.
        QTest::addColumn<qint64>("size");

        QTest::newRow("braces") << "a{b,c}"
                                << "ls -ln \"%1/a\\{b,c}\"" << qint64(5);
        // The file's name is esc, one backslash and 033. In the batch the backslash is doubled, so
        // that sftp doesn't turn it and the digits into a single character.
        QTest::newRow("name read as an escape") << "esc\\033"
                                                << "ls -ln \"%1/esc\\\\033\"" << qint64(5);
        QTest::newRow("missing") << "missing"
                                 << "ls -ln \"%1/missing\"" << qint64(-1);
        QTest::newRow("folder") << "sub"
                                << "ls -ln \"%1/sub\"" << qint64(-1);
        QTest::newRow("link to a file: the file's row") << "link"
                                                        << "ls -ln \"%1/link\"" << qint64(5);
        QTest::newRow("line break") << "a\nb" << QString() << qint64(-1);
    }

    void rowAt()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(qint64, size);

        // The folder holds an entry of its own name, which is not the folder's row.
        QVERIFY(remote(QStringLiteral("printf 12345 > 'a{b,c}' && printf 12345 > 'esc\\033' && "
                                      "mkdir sub && touch sub/sub && ln -s 'a{b,c}' link")));
        // Forgets the batches recorded so far, so that the list below holds only what this lookup
        // ran.
        m_sshd.clearBatches();
        auto b = browser();
        const QString path = m_work + QLatin1Char('/') + name;
        const std::optional<RemoteFile> found = awaitTask(b->session().rowAt(path));
        QCOMPARE(found.has_value(), size >= 0);
        if (found) {
            // The row is named by the full path asked for, not by its last component. For the link
            // that is the link's path, although kind and size are those of the file.
            QCOMPARE(found->name, path);
            QCOMPARE(found->kind, RemoteFile::Kind::File);
            // Five bytes, from 12345. The link's own size would be 6, the length of its target
            // a{b,c}, so the size also shows that the link was followed.
            QCOMPARE(found->size, size);
        }
        const QList<QStringList> batches = m_sshd.batches(RemoteText::decode);
        if (line.isEmpty())
            QCOMPARE(batches, QList<QStringList>());
        else
            QCOMPARE(batches, QList<QStringList>{{line.arg(m_work)}});
        QCOMPARE(b->problem(), std::nullopt);
    }

    // A master that went is made again before the item is asked for; a running one is kept.
    void stampAfterTheMasterWent()
    {
        QVERIFY(remote(QStringLiteral("printf 12345 > file")));
        auto b = browser();
        awaitTask(b->session().ensureConnected());
        // The process number tells a master that was kept from one made again, which isConnected()
        // alone can't.
        const qint64 first = m_sshd.masterPid(b->session().socket());
        QVERIFY(first > 0);
        // Kept: done without waiting for anything (a new login would wait for the old one to
        // end).
        QCoro::Task<void> kept = b->session().ensureConnected();
        QVERIFY(kept.isReady());
        awaitTask(std::move(kept));

        QVERIFY(signalProcess(first, SIGTERM));
        // The signal only asks the process to end. Without this wait, the lookups below could
        // still find the old master running.
        QTRY_VERIFY_WITH_TIMEOUT(!b->session().isConnected(), QuillmereTryMs);
        const QString path = m_work + QStringLiteral("/file");
        // Two at once both find it, over one master: a second login would end the first one's.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process")));
        // Started but not awaited, so it is still under way when the second lookup begins and both
        // need the connection at once.
        QCoro::Task<std::optional<RemoteFile>> other = b->session().rowAt(path);
        const std::optional<RemoteFile> found = awaitTask(b->session().rowAt(path));
        QVERIFY(found);
        QCOMPARE(found->size, qint64(5));
        QCOMPARE(awaitTask(std::move(other)), found);
        QVERIFY(b->session().isConnected());
        const qint64 second = m_sshd.masterPid(b->session().socket());
        QVERIFY(second > 0 && second != first);
    }

    // With the server stopped, the item can't be asked for: no item, no failure.
    void stampWithoutTheServer()
    {
        // A server of its own, because stopping the shared one would fail the tests that follow.
        SshdFixture stopped;
        QVERIFY2(stopped.start(), qPrintable(stopped.error()));
        stopped.usePrograms();
        auto b = m_sockets.browser(stopped, m_settings->defaults());
        stopped.stop();
        // The folder's path doesn't matter here, as the lookup needs a login first and that fails.
        // The failure comes back as no value, not as an exception.
        QCOMPARE(awaitTask(b->session().rowAt(stopped.workDir())), std::nullopt);
        QVERIFY(!b->session().isConnected());
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("group");
        QTest::addColumn<qint64>("number");

        // A sign in front marks a number, which is taken as it stands: +1234 gives 1234 and -5
        // gives -5. Anything else is looked up by name.
        QTest::newRow("decimal") << QStringLiteral("+1234") << false << qint64(1234);
        QTest::newRow("negative decimal") << QStringLiteral("-5") << true << qint64(-5);
        QTest::newRow("user root") << QStringLiteral("root") << false << qint64(0);
        QTest::newRow("group root") << QStringLiteral("root") << true << qint64(0);
        QTest::newRow("unknown user") << QStringLiteral("no such user") << false << qint64(-1);
        // The single quote has to reach the server as part of the name and come back unchanged in
        // the message.
        QTest::newRow("unknown group") << QStringLiteral("nosuchgroup'") << true << qint64(-1);
    }

    void numbers()
    {
        QFETCH(QString, name);
        QFETCH(bool, group);
        QFETCH(qint64, number);

        auto b = browser();
        startAtWork(*b);
        // The second round asks the same session again: a number must come out the same, and an
        // unknown name must fail again with the same message.
        for (int round = 0; round < 2; ++round) {
            // A negative number alone doesn't mean failure, since -5 is a valid answer. The
            // leading dash in the name tells it from the -1 that marks an unknown one.
            if (number >= 0 || name.startsWith(QLatin1Char('-'))) {
                QCOMPARE(awaitTask(b->session().accountNumber(name, group)), number);
                continue;
            }
            // awaitTask() passes on the exception that ended the task, so the expected way out of
            // this block is the catch.
            try {
                awaitTask(b->session().accountNumber(name, group));
                QFAIL("an unknown name gave a number");
            } catch (const RemoteFailure &failure) {
                QCOMPARE(failure.message(),
                         QStringLiteral("Quillmere couldn't look up “%1” on the server. Type its "
                                        "number instead.")
                             .arg(name));
            }
        }
    }

    // A browser made without services from above has no transfers, sync listing, single files
    // or editing elsewhere; it says so when its primary action on a file would download it or
    // when asked to edit elsewhere, instead of doing nothing (what the panel's actions, the sync
    // sheet and the editor say is theirs to test).
    void withoutServicesRefuses_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("message");

        const QString transfer = QStringLiteral("Quillmere can't transfer files here.");
        const QString edit = QStringLiteral("Quillmere can't edit files here.");
        QTest::newRow("open a file") << "open" << transfer;
        QTest::newRow("edit elsewhere") << "edit" << edit;
    }
    void withoutServicesRefuses()
    {
        QFETCH(QString, asked);
        QFETCH(QString, message);
        QVERIFY(remote(QStringLiteral("printf a > a.txt")));
        QTemporaryDir local;
        QVERIFY(local.isValid());
        const QString localFile = local.filePath(QStringLiteral("up.txt"));
        QFile written(localFile);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("up") == 2);
        written.close();
        const std::unique_ptr<FileBrowser> b = browser();
        startAtWork(*b);
        QVERIFY(!b->services().transfers(*b) && !b->services().sync(*b) &&
                !b->services().editing(*b) && !b->services().edits(*b));
        QVERIFY(!b->services().canEdit());
        const std::optional<RemoteFile> file = row(b->files(), QStringLiteral("a.txt"));
        QVERIFY(file);

        if (asked == QLatin1String("open")) {
            // Offers a real folder, so the refusal can't come from the user having chosen none.
            b->open(*file, [&local]() -> std::optional<QString> { return local.path(); });
        } else if (asked == QLatin1String("edit")) {
            b->edit(*file);
        } else {
            QFAIL("no such request");
        }
        // Neither call returns a task to await, so the message is polled for; no problem reads as
        // an empty text until then.
        QTRY_COMPARE(b->problem().value_or(QString()), message);
        // Nothing moved either way.
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("cd ") + Shell::quoted(m_work) +
                                 QStringLiteral(" && ls -A && cat a.txt"))
                     .out,
                 QByteArray("a.txt\na"));
        // The local folder offered for the download still holds just the file put there above.
        QCOMPARE(QDir(local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"up.txt"});
        awaitTask(b->close());
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestFileBrowser)
#include "tst_filebrowser.moc"
