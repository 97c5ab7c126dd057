#include "AwaitTask.h"
#include "BusyPool.h"
#include "PanelStatesOnSshd.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/PreviewCopies.h"
#include "panel/FilePanelState.h"
#include "panel/PanelSearch.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using Side = PanelSide;

namespace {

QStringList names(const std::optional<QList<RemoteFile>> &rows)
{
    QStringList found;
    if (rows) {
        for (const RemoteFile &row : *rows)
            found.append(row.id());
    }
    found.sort();
    return found;
}

QStringList sorted(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<Side>)
Q_DECLARE_METATYPE(Settings::FilesStartIn)

// A file panel's state without a window, on the fixture's sshd and a temporary local folder:
// how it reacts to its lists (a new folder closes the filter line and ends its search, changed
// rows search again, highlighted rows are selected and selected rows take the focus, a
// download reloads the local list), where it starts, and which requests to filter, to
// synchronize and to search it answers.
class TestPanelState : public QObject, protected PanelStatesOnSshd {
    Q_OBJECT
    QObject m_window;
    QObject m_otherWindow;
    QTemporaryDir m_cache;

    FilePanelState &panel(PanelInputs inputs = {}, bool showLocal = true)
    {
        if (!inputs.browser)
            inputs.browser = m_browser.get();
        inputs.showLocal = showLocal;
        inputs.window = &m_window;
        return addPanel(std::move(inputs));
    }

    // The server list's subfolder search for text, with its answer in: Subfolders ticked
    // first, then the text and Return.
    static void searched(FilePanelState &state, Side side, const QString &text)
    {
        state.setDeep(side, true);
        state.setFilter(side, text);
        const int before = state.search().searches(side);
        state.filterDone(side);
        // A local walk may be over before the search returns: it started, that is all.
        QCOMPARE(state.search().searches(side), before + 1);
        QTRY_VERIFY(!state.search().searching(side));
        QVERIFY(state.search().results(side));
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer(QStringLiteral("state"));
        // Copies for previews go to the test's own cache.
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }

    void init()
    {
        freshSettings();
        madeOnServer(
            QStringLiteral("rm -rf %1 && mkdir -p %1/www/css %1/www/img %1/other && cd %1/www && "
                           "touch needle.txt css/needle.css img/haystack.png a.txt"));
        freshLocalRoot();
        QVERIFY(QDir(m_localRoot->path()).mkpath(QStringLiteral("site/deep")));
        QVERIFY(QDir(m_localRoot->path()).mkpath(QStringLiteral("saved")));
        for (const char *name : {"site/apple.txt", "site/.apple-hidden", "site/deep/apple.md"}) {
            QFile file(localPath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        startLists(QStringLiteral("www"), QStringLiteral("site"));
        QTRY_COMPARE(m_local->asked(), localPath(QStringLiteral("site")));
    }

    void cleanup() { dropLists(); }

    // A list's new folder closes its filter line, which drops its deep flag and its results;
    // the other list keeps its own.
    void newFolderClosesFilter_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("server list")
            << true << "needle" << QStringList{"css/needle.css", "needle.txt"};
        QTest::newRow("local list")
            << false << "apple" << QStringList{"apple.txt", "deep/apple.md"};
    }

    void newFolderClosesFilter()
    {
        QFETCH(bool, server);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        FilePanelState &state = panel();
        const Side side = server ? Side::Server : Side::Local;
        const Side other = server ? Side::Local : Side::Server;
        searched(state, side, text);
        QCOMPARE(names(state.search().results(side)), found);
        state.setFilter(other, QStringLiteral("kept"));

        if (server)
            QVERIFY(awaitTask(m_browser->open(remote(QStringLiteral("other")), false, true)) ==
                    true);
        else
            QVERIFY(awaitTask(m_local->open(localPath(QStringLiteral("site/deep")), true)) == true);
        QCOMPARE(state.filter(side), std::nullopt);
        QVERIFY(!state.deep(side));
        QVERIFY(!state.search().results(side));
        QCOMPARE(state.filter(other), QStringLiteral("kept"));
    }

    // A filter line opened while a folder the user asked for is still on its way is for that
    // folder: its arrival keeps the line and its text (typing goes on into it). A folder asked
    // for once the line is open closes it, as above.
    void folderAskedBeforeKeepsFilter_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server list") << true;
        QTest::newRow("local list") << false;
    }
    void folderAskedBeforeKeepsFilter()
    {
        QFETCH(bool, server);
        FilePanelState &state = panel();
        const Side side = server ? Side::Server : Side::Local;
        const auto opening = [&](const QString &name) -> QCoro::Task<std::optional<bool>> {
            if (server)
                return m_browser->open(remote(name), false, true);
            return m_local->open(localPath(QStringLiteral("site/") + name), true);
        };
        if (!server)
            QVERIFY(QDir(localPath(QStringLiteral("site"))).mkpath(QStringLiteral("other")));
        // Asked for; the line opens and takes a key before the folder is there.
        QCoro::Task<std::optional<bool>> asked = opening(QStringLiteral("other"));
        state.setFilter(side, QString());
        state.typeFilter(side, QStringLiteral("a"));
        QCOMPARE(awaitTask(std::move(asked)), std::optional<bool>(true));
        QCOMPARE(state.filter(side), std::optional<QString>(QStringLiteral("a")));

        QCOMPARE(awaitTask(opening(server ? QStringLiteral("www") : QStringLiteral("deep"))),
                 std::optional<bool>(true));
        QCOMPARE(state.filter(side), std::nullopt);
    }

    // Ticking Subfolders with text in the filter line searches at once, without Return;
    // unticking it drops the results, so the list filters its own rows by the text, and asks
    // nothing more. With no text, ticking starts nothing.
    void tickingSubfoldersSearches_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("server list")
            << true << "needle" << QStringList{"css/needle.css", "needle.txt"};
        QTest::newRow("local list")
            << false << "apple" << QStringList{"apple.txt", "deep/apple.md"};
        QTest::newRow("no text") << true << "" << QStringList();
    }
    void tickingSubfoldersSearches()
    {
        QFETCH(bool, server);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        FilePanelState &state = panel();
        const Side side = server ? Side::Server : Side::Local;
        state.setFilter(side, text);
        QVERIFY(!state.search().results(side));

        state.setDeep(side, true);
        if (text.isEmpty()) {
            QCOMPARE(state.search().searches(side), 0);
            QVERIFY(!state.search().searching(side));
            QVERIFY(!state.search().results(side));
            return;
        }
        QCOMPARE(state.search().searches(side), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!state.search().searching(side), QuillmereTryMs);
        QCOMPARE(names(state.search().results(side)), found);

        state.setDeep(side, false);
        QVERIFY(!state.search().results(side));
        QCOMPARE(state.search().searches(side), 1);
        QCOMPARE(state.filter(side), std::optional<QString>(text));
        FileListModel *model = server ? state.serverModel() : state.localModel();
        QCOMPARE(model->filter(), text);
    }

    // Switching deep search off drops its results but keeps the filter line and its text.
    void deepOffDropsResults()
    {
        FilePanelState &state = panel();
        searched(state, Side::Server, QStringLiteral("needle"));
        QSignalSpy results(&state.search(), &PanelSearch::resultsChanged);
        state.setDeep(Side::Server, false);
        QVERIFY(!state.search().results(Side::Server));
        QCOMPARE(results.size(), 1);
        QCOMPARE(state.filter(Side::Server), QStringLiteral("needle"));
    }

    // While results are shown, new server rows search again.
    void changedRowsSearchAgain()
    {
        FilePanelState &state = panel();
        searched(state, Side::Server, QStringLiteral("needle"));
        QCOMPARE(state.search().searches(Side::Server), 1);
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("touch %1")
                                     .arg(Shell::quoted(remote(QStringLiteral("www/needle2.txt")))))
                     .exitCode,
                 0);
        m_browser->refresh();
        QTRY_COMPARE(names(state.search().results(Side::Server)),
                     (QStringList{QStringLiteral("css/needle.css"), QStringLiteral("needle.txt"),
                                  QStringLiteral("needle2.txt")}));
        QCOMPARE(state.search().searches(Side::Server), 2);
    }

    // Rows a list highlights (what its last operation made) become its selection, and a list
    // whose selection is not empty asks for the focus.
    void highlightedRowsSelected_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("highlighted");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("server rows")
            << true << QStringList{"a.txt", "needle.txt"} << QStringList{"a.txt", "needle.txt"};
        QTest::newRow("a row that has gone")
            << true << QStringList{"css", "gone.txt"} << QStringList{"css"};
        QTest::newRow("local row") << false << QStringList{"apple.txt"} << QStringList{"apple.txt"};
        QTest::newRow("nothing") << true << QStringList() << QStringList();
    }

    void highlightedRowsSelected()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, highlighted);
        QFETCH(QStringList, selected);
        FilePanelState &state = panel();
        const Side side = server ? Side::Server : Side::Local;
        QTRY_VERIFY(state.serverModel()->rowCount() > 0);
        QTRY_VERIFY(state.localModel()->rowCount() > 0);
        QSignalSpy focus(&state, &FilePanelState::focusRequested);
        QSignalSpy highlightedSpy(&state, &FilePanelState::highlightedSelected);

        if (server)
            m_browser->setHighlighted(highlighted);
        else
            m_local->setHighlighted(highlighted);
        QCOMPARE(sorted(state.selection(side)), selected);
        QVERIFY(state.selection(server ? Side::Local : Side::Server).isEmpty());
        QCOMPARE(focus.size(), selected.isEmpty() ? 0 : 1);
        QCOMPARE(highlightedSpy.size(), selected.isEmpty() ? 0 : 1);
        if (!selected.isEmpty())
            QCOMPARE(focus.at(0).at(0).value<Side>(), side);
    }

    // The rows of a selection while search results are shown: the folder's own rows, then
    // the results' rows, without those inside another selected folder unless all are wanted.
    void rowsOfASelection_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("outermost") << QStringList{"css/needle.css", "css", "needle.txt"} << false
                                   << QStringList{"css", "needle.txt"};
        QTest::newRow("all") << QStringList{"css/needle.css", "css", "needle.txt"} << true
                             << QStringList{"css", "css/needle.css", "needle.txt"};
        QTest::newRow("a result alone")
            << QStringList{"css/needle.css"} << false << QStringList{"css/needle.css"};
        QTest::newRow("unknown") << QStringList{"nowhere"} << true << QStringList();
    }

    void rowsOfASelection()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, all);
        QFETCH(QStringList, rows);
        FilePanelState &state = panel();
        searched(state, Side::Server, QStringLiteral("needle"));
        QStringList got;
        for (const RemoteFile &row :
             state.serverItems(QSet<QString>(ids.cbegin(), ids.cend()), all))
            got.append(row.id());
        // The results come in the server's order.
        got.sort();
        QCOMPARE(got, rows);
    }

    // A download that lands in a local folder reloads the local list. A file written over in
    // place is a change its folder's watch does not report: only the reload shows it.
    void downloadReloadsLocal()
    {
        FilePanelState &state = panel();
        QTRY_COMPARE(state.localModel()->rowCount(), 2);
        const auto sizeOfApple = [this] {
            const QList<RemoteFile> rows = m_local->items({QStringLiteral("apple.txt")});
            return rows.isEmpty() ? qint64(-1) : rows.first().size;
        };
        QCOMPARE(sizeOfApple(), 0);
        QFile apple(localPath(QStringLiteral("site/apple.txt")));
        QVERIFY(apple.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(apple.write("12345"), 5);
        apple.close();
        m_browser->addDownloaded(apple.fileName(), false);
        QTRY_COMPARE(sizeOfApple(), 5);
    }

    // The session's local folder opens when a panel of the local list first starts; a later
    // panel of the same list leaves the list where the user took it.
    void sessionLocalFolderOnce()
    {
        PanelInputs inputs;
        inputs.startFolder = remote(QStringLiteral("www"));
        inputs.startLocalFolder = localPath(QStringLiteral("saved"));
        FilePanelState &first = panel(inputs);
        first.start();
        QTRY_COMPARE(m_local->folder(), localPath(QStringLiteral("saved")));
        QVERIFY(m_local->openedFavorite());
        QVERIFY(awaitTask(m_local->open(localPath(QStringLiteral("site/deep")), true)) == true);

        FilePanelState &again = panel(inputs);
        QSignalSpy moves(m_local.get(), &LocalBrowser::folderChanged);
        again.start();
        QTRY_VERIFY(!m_local->loading());
        QCOMPARE(moves.size(), 0);
        QCOMPARE(m_local->folder(), localPath(QStringLiteral("site/deep")));
    }

    // A saved local folder that has gone says so in the local list's problem line.
    void sessionLocalFolderGone()
    {
        PanelInputs inputs;
        inputs.startFolder = remote(QStringLiteral("www"));
        inputs.startLocalFolder = localPath(QStringLiteral("gone"));
        FilePanelState &state = panel(inputs);
        state.start();
        QTRY_VERIFY(m_local->problem());
        QVERIFY2(m_local->problem()->contains(QStringLiteral("gone")),
                 qPrintable(*m_local->problem()));
        QCOMPARE(m_local->folder(), localPath(QStringLiteral("site")));
    }

    // Where the server list starts: the session's folder, else the terminal's under
    // "filesStart" "terminal", else the home folder.
    void serverStart_data()
    {
        QTest::addColumn<Settings::FilesStartIn>("start");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("opened");
        using In = Settings::FilesStartIn;
        QTest::newRow("terminal's folder") << In::Terminal << QString() << "www/css"
                                           << "www/css";
        QTest::newRow("home, not the terminal's")
            << In::Home << QString() << "www/css" << QString();
        QTest::newRow("terminal without a folder")
            << In::Terminal << QString() << QString() << QString();
        QTest::newRow("session's folder first") << In::Terminal << "www/img"
                                                << "www/css"
                                                << "www/img";
        QTest::newRow("session's folder, home") << In::Home << "other" << QString() << "other";
    }

    void serverStart()
    {
        QFETCH(Settings::FilesStartIn, start);
        QFETCH(QString, saved);
        QFETCH(QString, terminal);
        QFETCH(QString, opened);
        settings().set(Settings::FilesStart, start);
        auto browser = m_sockets.browser(m_sshd, settings());
        PanelInputs inputs;
        inputs.browser = browser.get();
        if (!saved.isEmpty())
            inputs.startFolder = remote(saved);
        const QString terminalFolder = terminal.isEmpty() ? QString() : remote(terminal);
        inputs.terminalFolder = [terminalFolder]() -> std::optional<QString> {
            if (terminalFolder.isEmpty())
                return std::nullopt;
            return terminalFolder;
        };
        FilePanelState &state = panel(inputs);
        state.start();
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), FileBrowser::Status::ready(), QuillmereTryMs);
        QTRY_VERIFY(!browser->path().isEmpty());
        QCOMPARE(browser->path(), opened.isEmpty() ? m_sshd.home() : remote(opened));
        m_panels.clear();
        awaitTask(browser->close());
    }

    // Find opens the filter line of the focused list of its own window only, keeping the
    // text of a line already open.
    void filterRequest_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<std::optional<Side>>("focus");
        QTest::addColumn<QString>("open");
        QTest::addColumn<std::optional<QString>>("server");
        QTest::addColumn<std::optional<QString>>("local");
        const std::optional<QString> closed;
        const std::optional<QString> empty = QString();
        QTest::newRow("server list")
            << 0 << std::optional(Side::Server) << QString() << empty << closed;
        QTest::newRow("local list")
            << 0 << std::optional(Side::Local) << QString() << closed << empty;
        QTest::newRow("text kept") << 0 << std::optional(Side::Server) << "css"
                                   << std::optional<QString>(QStringLiteral("css")) << closed;
        QTest::newRow("no focused list")
            << 0 << std::optional<Side>() << QString() << closed << closed;
        QTest::newRow("another window")
            << 1 << std::optional(Side::Server) << QString() << closed << closed;
        QTest::newRow("no window")
            << 2 << std::optional(Side::Server) << QString() << closed << closed;
    }

    void filterRequest()
    {
        QFETCH(int, window);
        QFETCH(std::optional<Side>, focus);
        QFETCH(QString, open);
        QFETCH(std::optional<QString>, server);
        QFETCH(std::optional<QString>, local);
        FilePanelState &state = panel();
        state.setFocus(focus);
        if (!open.isEmpty())
            state.setFilter(Side::Server, open);
        QObject *windows[] = {&m_window, &m_otherWindow, nullptr};
        state.filterRequested(windows[window]);
        QCOMPARE(state.filter(Side::Server), server);
        QCOMPARE(state.filter(Side::Local), local);
    }

    // "Synchronize…" asks for the sheet only for its own window, from the first server's
    // panel, while it shows the local list beside the server list ready in a folder; the
    // sheet gets the two folders shown.
    void syncRequest_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("secondServer");
        QTest::addColumn<QString>("localList"); // "shown", "off" (the setting), "none" (panel)
        QTest::addColumn<bool>("asked");
        QTest::newRow("ready in a folder") << 0 << "ready" << false << "shown" << true;
        QTest::newRow("another window") << 1 << "ready" << false << "shown" << false;
        QTest::newRow("no window") << 2 << "ready" << false << "shown" << false;
        QTest::newRow("second server's panel") << 0 << "ready" << true << "none" << false;
        QTest::newRow("still logging in, no folder") << 0 << "new" << false << "shown" << false;
        QTest::newRow("login failed") << 0 << "failed" << false << "shown" << false;
        // The window's local list has a folder, but this panel doesn't show it.
        QTest::newRow("local list set off") << 0 << "ready" << false << "off" << false;
        QTest::newRow("panel without the local list") << 0 << "ready" << false << "none" << false;
    }

    void syncRequest()
    {
        QFETCH(int, window);
        QFETCH(QString, browser);
        QFETCH(bool, secondServer);
        QFETCH(QString, localList);
        QFETCH(bool, asked);
        std::unique_ptr<FileBrowser> own;
        PanelInputs inputs;
        inputs.secondServer = secondServer;
        if (browser == QLatin1String("new")) {
            own = m_sockets.browser(m_sshd, settings());
            inputs.browser = own.get();
        } else if (browser == QLatin1String("failed")) {
            // Nothing listens on port 1.
            Host host = m_sshd.server(QStringLiteral("Fixture"));
            host.port = 1;
            own = m_sockets.browser(host, settings());
            awaitTask(own->start([]() -> std::optional<QString> { return std::nullopt; }));
            QVERIFY(own->status() != FileBrowser::Status::ready());
            QVERIFY(own->status() != FileBrowser::Status::connecting());
            inputs.browser = own.get();
        }
        if (localList == QLatin1String("off"))
            settings().set(Settings::FilesLocal, Settings::LocalFiles::Off);
        FilePanelState &state = panel(inputs, localList != QLatin1String("none"));
        QCOMPARE(state.canSync(), asked || window != 0);
        QSignalSpy changes(&state, &FilePanelState::syncingChanged);
        QObject *windows[] = {&m_window, &m_otherWindow, nullptr};
        state.syncRequested(windows[window]);
        QCOMPARE(state.syncing().has_value(), asked);
        QCOMPARE(changes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(state.syncing()->server, remote(QStringLiteral("www")));
            QCOMPARE(state.syncing()->local, localPath(QStringLiteral("site")));
        }
        m_panels.clear();
        if (own && browser == QLatin1String("failed"))
            awaitTask(own->close());
    }

    // Whether the panel can synchronize follows what it shows: the local list set off and
    // on, the server list moving to another folder.
    void canSyncFollowsWhatIsShown()
    {
        FilePanelState &state = panel();
        QVERIFY(state.canSync());
        QSignalSpy changed(&state, &FilePanelState::canSyncChanged);
        settings().set(Settings::FilesLocal, Settings::LocalFiles::Off);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!state.canSync());
        settings().set(Settings::FilesLocal, Settings::LocalFiles::Above);
        QCOMPARE(changed.size(), 2);
        QVERIFY(state.canSync());
        // Another folder: still two folders shown, and the request takes the new one.
        const std::optional<bool> opened =
            awaitTask(m_browser->open(remote(QStringLiteral("other")), false, true));
        QVERIFY(opened && *opened);
        QCOMPARE(changed.size(), 2);
        state.syncRequested(&m_window);
        QVERIFY(state.syncing());
        QCOMPARE(state.syncing()->server, remote(QStringLiteral("other")));
    }

    // Two searches in a row: the first answer, whenever it comes, changes nothing; only the
    // second one's lands.
    void onlyTheLatestSearchLands()
    {
        FilePanelState &state = panel();
        state.setDeep(Side::Local, true);
        state.setFilter(Side::Local, QStringLiteral("apple"));
        QSignalSpy results(&state.search(), &PanelSearch::resultsChanged);
        {
            BusyPool held(localFilesPool());
            state.filterDone(Side::Local);
            // The second search is asked for hidden names too.
            settings().set(Settings::FilesHiddenLocal, true);
            state.filterDone(Side::Local);
            QCOMPARE(state.search().searches(Side::Local), 2);
            QVERIFY(state.search().searching(Side::Local));
        }
        QTRY_VERIFY(!state.search().searching(Side::Local));
        // Both walks are over and their answers delivered.
        localFilesPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(names(state.search().results(Side::Local)),
                 (QStringList{QStringLiteral(".apple-hidden"), QStringLiteral("apple.txt"),
                              QStringLiteral("deep/apple.md")}));
        QCOMPARE(results.size(), 1);
    }

    // The filter line closed while its search runs: the late answer is dropped.
    void closedFilterDropsLateAnswer()
    {
        FilePanelState &state = panel();
        state.setFilter(Side::Server, QStringLiteral("needle"));
        state.setDeep(Side::Server, true);
        state.filterDone(Side::Server);
        QVERIFY(state.search().searching(Side::Server));
        state.closeFilter(Side::Server);
        QTRY_VERIFY(!state.search().searching(Side::Server));
        QVERIFY(!state.search().results(Side::Server));
        QCOMPARE(state.filter(Side::Server), std::nullopt);
        QCOMPARE(state.serverModel()->rowCount(), 4);
    }

    // An empty filter with deep on clears the results and starts nothing.
    void emptyFilterClears()
    {
        FilePanelState &state = panel();
        searched(state, Side::Server, QStringLiteral("needle"));
        state.typeFilter(Side::Server, QString());
        state.filterDone(Side::Server);
        QVERIFY(!state.search().searching(Side::Server));
        QVERIFY(!state.search().results(Side::Server));
        QCOMPARE(state.search().searches(Side::Server), 1);
    }

    // A server search that fails keeps the results shown and says why.
    void failedSearchKeepsResults()
    {
        FilePanelState &state = panel();
        searched(state, Side::Server, QStringLiteral("needle"));
        const QStringList before = names(state.search().results(Side::Server));
        // The folder goes away behind the list's back: the search can't enter it.
        QCOMPARE(
            m_sshd
                .asTestUser(
                    QStringLiteral("rm -rf %1").arg(Shell::quoted(remote(QStringLiteral("www")))))
                .exitCode,
            0);
        QSignalSpy results(&state.search(), &PanelSearch::resultsChanged);
        state.filterDone(Side::Server);
        QVERIFY(state.search().searching(Side::Server));
        QTRY_VERIFY(!state.search().searching(Side::Server));
        QCOMPARE(names(state.search().results(Side::Server)), before);
        QCOMPARE(results.size(), 0);
        QVERIFY(m_browser->problem());
    }

    // A preview overtaken by a newer one offers nothing, yet its copy is fetched and kept:
    // looking at that file again fetches nothing.
    void overtakenPreviewStillFillsTheCache()
    {
        FilePanelState &state = panel();
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("cd %1 && echo first > a.txt && echo second > "
                                                "needle.txt")
                                     .arg(Shell::quoted(remote(QStringLiteral("www")))))
                     .exitCode,
                 0);
        awaitTask(m_browser->open(remote(QStringLiteral("www")), false, false));
        QSignalSpy ready(&state, &FilePanelState::previewReady);
        state.previewServer(m_browser->items({QStringLiteral("a.txt")}));
        state.previewServer(m_browser->items({QStringLiteral("needle.txt")}));
        QTRY_COMPARE(m_browser->previews().copies().size(), 2);
        QTRY_COMPARE(ready.size(), 1);
        const QList<QUrl> shown = ready.first().first().value<QList<QUrl>>();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(QFileInfo(shown.first().toLocalFile()).fileName(), QStringLiteral("needle.txt"));
        // The overtaken one is in the cache: asked again, it comes without a fetch.
        m_sshd.clearBatches();
        state.previewServer(m_browser->items({QStringLiteral("a.txt")}));
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(
            QFileInfo(ready.last().first().value<QList<QUrl>>().first().toLocalFile()).fileName(),
            QStringLiteral("a.txt"));
        QCOMPARE(m_sshd.batches(RemoteText::decode).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPanelState)
#include "tst_panelstate.moc"
