#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "BusyPool.h"
#include "PanelStatesOnSshd.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "panel/FilePanelState.h"
#include "panel/FocusedLists.h"
#include "panel/PanelCoupling.h"
#include "platform/Defaults.h"
#include "remote/ReadingPool.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Two lists of a file panel browsing together, on the fixture's sshd and a temporary local
// folder: a folder opened in one list opens the corresponding folder in the other, below and
// above the base folders, and the move is not passed back; a folder the other list lacks ends
// browsing together with a message in that list; a second server beside the first follows it
// and is followed; the menu bar is offered the coupling only with a list beside.
class TestPanelCoupling : public QObject, protected PanelStatesOnSshd {
    Q_OBJECT
    std::unique_ptr<FileBrowser> m_second;

    FilePanelState &panel(FileBrowser *browser, bool showLocal, FileBrowser *beside)
    {
        PanelInputs inputs;
        inputs.browser = browser;
        inputs.showLocal = showLocal;
        inputs.beside = beside;
        return addPanel(std::move(inputs));
    }

    // The server list at www and the local list at site, browsing together.
    FilePanelState &coupledWithLocal()
    {
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        state.coupling().toggleTogether();
        return state;
    }

    static bool opened(FileBrowser &browser, const QString &folder)
    {
        return awaitTask(browser.open(folder, false, true)) == true;
    }
    static bool opened(LocalBrowser &local, const QString &folder)
    {
        return awaitTask(local.open(folder, true)) == true;
    }

private Q_SLOTS:
    void initTestCase() { startServer(QStringLiteral("coupled")); }

    void init()
    {
        freshSettings();
        // The server has www with css, img and js, and a mirror of www for a second server.
        madeOnServer(QStringLiteral("rm -rf %1 && mkdir -p %1/www/css %1/www/img %1/www/js "
                                    "%1/mirror/css %1/mirror/img"));
        // The local side has site with css, img and a folder the server lacks, but no js.
        freshLocalRoot();
        for (const char *folder : {"site/css", "site/img", "site/drafts"})
            QVERIFY(QDir(m_localRoot->path()).mkpath(QString::fromLatin1(folder)));
        startLists(QStringLiteral("www"), QStringLiteral("site"));
        QTRY_COMPARE(m_local->asked(), localPath(QStringLiteral("site")));
    }

    void cleanup()
    {
        m_panels.clear();
        closeBrowser(m_second);
        dropLists();
    }

    // Browse Together needs a folder in both lists; before that it does nothing.
    void toggleNeedsBothFolders_data()
    {
        QTest::addColumn<bool>("withLocal");
        QTest::newRow("local list beside") << true;
        QTest::newRow("second server beside") << false;
    }

    void toggleNeedsBothFolders()
    {
        QFETCH(bool, withLocal);
        // A server list still logging in has no folder.
        auto waiting = m_sockets.browser(m_sshd, settings());
        QVERIFY(waiting->path().isEmpty());

        // Either the list beside shows no folder yet, or the server list itself.
        FilePanelState &state = withLocal ? panel(waiting.get(), true, nullptr)
                                          : panel(m_browser.get(), false, waiting.get());
        QVERIFY(state.coupling().besideList() != nullptr);
        state.coupling().toggleTogether();
        QVERIFY(m_pair->bases().isEmpty());
        QVERIFY(!state.coupling().together());
        QVERIFY(!state.coupling().focusedLists()->together());
        m_panels.clear();
    }

    // The list beside follows below and above the base folders, either way, and its move is
    // not passed back: the list that moved keeps its folder and nothing is left in flight.
    void follows_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("followed");
        QTest::newRow("server into css") << true << "www/css"
                                         << "site/css";
        QTest::newRow("server above the base") << true << QString() << QString();
        QTest::newRow("local into img") << false << "site/img"
                                        << "www/img";
        QTest::newRow("local above the base") << false << QString() << QString();
    }

    void follows()
    {
        QFETCH(bool, fromServer);
        QFETCH(QString, opened);
        QFETCH(QString, followed);
        FilePanelState &state = coupledWithLocal();
        QVERIFY(state.coupling().together());
        QVERIFY(state.coupling().focusedLists()->together());
        QSignalSpy serverMoves(m_browser.get(), &FileBrowser::pathChanged);
        QSignalSpy localMoves(m_local.get(), &LocalBrowser::folderChanged);

        if (fromServer) {
            QVERIFY(this->opened(*m_browser, remote(opened)));
            QTRY_COMPARE(m_local->folder(), localPath(followed));
        } else {
            QVERIFY(this->opened(*m_local, localPath(opened)));
            QTRY_COMPARE(m_browser->path(), remote(followed));
        }
        QTRY_VERIFY(m_pair->sent().isEmpty());
        QCOMPARE(m_pair->sends(), 1);
        QCOMPARE(serverMoves.size(), 1);
        QCOMPARE(localMoves.size(), 1);
        QCOMPARE(m_browser->path(), remote(fromServer ? opened : followed));
        QCOMPARE(m_local->folder(), localPath(fromServer ? followed : opened));
        QVERIFY(state.coupling().together());
        QVERIFY(!m_browser->problem());
        QVERIFY(!m_local->problem());
    }

    // A folder the other list lacks ends browsing together and says so in that list; the list
    // that moved stays where it went. A folder whose name the server list refuses (a line
    // break) ends it too, and the server list keeps saying why it refused.
    void missingFolderEndsIt_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no local js") << true << "www/js"
                                     << "site/js" << QString();
        QTest::newRow("no server drafts") << false << "site/drafts"
                                          << "www/drafts" << QString();
        QTest::newRow("line break") << false << "site/two\nlines"
                                    << "www/two\nlines"
                                    << "Quillmere can't open names with a line break.";
    }

    void missingFolderEndsIt()
    {
        QFETCH(bool, fromServer);
        QFETCH(QString, opened);
        QFETCH(QString, missing);
        QFETCH(QString, problem);
        if (!fromServer)
            QVERIFY(QDir(m_localRoot->path()).mkpath(opened));
        FilePanelState &state = coupledWithLocal();
        QSignalSpy offered(state.coupling().focusedLists(), &FocusedLists::togetherChanged);

        if (fromServer) {
            QVERIFY(this->opened(*m_browser, remote(opened)));
            QTRY_COMPARE(m_local->problem(), PanelCoupling::missingText(localPath(missing)));
            QCOMPARE(m_browser->path(), remote(opened));
            QCOMPARE(m_local->folder(), localPath(QStringLiteral("site")));
            QVERIFY(!m_browser->problem());
        } else {
            QVERIFY(this->opened(*m_local, localPath(opened)));
            QTRY_VERIFY(m_browser->problem());
            QCOMPARE(*m_browser->problem(),
                     problem.isEmpty() ? PanelCoupling::missingText(remote(missing)) : problem);
            QCOMPARE(m_local->folder(), localPath(opened));
            QCOMPARE(m_browser->path(), remote(QStringLiteral("www")));
            QVERIFY(!m_local->problem());
        }
        QVERIFY(m_pair->bases().isEmpty());
        QVERIFY(m_pair->sent().isEmpty());
        QVERIFY(!state.coupling().together());
        QCOMPARE(offered.size(), 1);
        QVERIFY(!state.coupling().focusedLists()->together());
    }

    // A second change while the first is still being followed: the first one's folder is
    // missing on the other side, but only the later change may end browsing together.
    void onlyTheLaterChangeCounts()
    {
        FilePanelState &state = coupledWithLocal();
        {
            BusyPool held(localFilesPool());
            // The local list is asked for site/js, which it lacks, and cannot answer yet.
            QVERIFY(opened(*m_browser, remote(QStringLiteral("www/js"))));
            QCOMPARE(m_pair->sends(), 1);
            QVERIFY(opened(*m_browser, remote(QStringLiteral("www/css"))));
            QCOMPARE(m_pair->sends(), 2);
        }
        QTRY_COMPARE(m_local->folder(), localPath(QStringLiteral("site/css")));
        QTRY_VERIFY(m_pair->sent().isEmpty());
        QVERIFY(state.coupling().together());
        QVERIFY(!m_local->problem());
        QCOMPARE(m_browser->path(), remote(QStringLiteral("www/css")));
    }

    // Two servers side by side, each with its own panel whose list beside is the other's:
    // the second follows the first and the first follows the second.
    void secondServerBeside()
    {
        m_second = m_sockets.started(m_sshd, settings(), remote(QStringLiteral("mirror")));
        FilePanelState &first = panel(m_browser.get(), false, m_second.get());
        FilePanelState &second = panel(m_second.get(), false, m_browser.get());
        QCOMPARE(first.coupling().besideList(), m_second.get());
        QCOMPARE(first.coupling().besidePath(), remote(QStringLiteral("mirror")));
        first.coupling().toggleTogether();
        QVERIFY(first.coupling().together());
        QVERIFY(second.coupling().together());
        QVERIFY(second.coupling().focusedLists()->together());

        QVERIFY(opened(*m_browser, remote(QStringLiteral("www/css"))));
        QTRY_COMPARE(m_second->path(), remote(QStringLiteral("mirror/css")));
        QTRY_VERIFY(m_pair->sent().isEmpty());

        QSignalSpy firstMoves(m_browser.get(), &FileBrowser::pathChanged);
        QVERIFY(opened(*m_second, remote(QStringLiteral("mirror/img"))));
        QTRY_COMPARE(m_browser->path(), remote(QStringLiteral("www/img")));
        QTRY_VERIFY(m_pair->sent().isEmpty());
        QCOMPARE(m_pair->sends(), 2);
        QCOMPARE(firstMoves.size(), 1);
        QCOMPARE(m_second->path(), remote(QStringLiteral("mirror/img")));
        QVERIFY(first.coupling().together());
        QVERIFY(!m_browser->problem());
        QVERIFY(!m_second->problem());
    }

    // The menu bar is offered the coupling only while a list stands beside the server list;
    // "filesLocal" naming no known place counts as off.
    void offeredToTheMenuBar_data()
    {
        QTest::addColumn<bool>("showLocal");
        QTest::addColumn<QString>("placement");
        QTest::addColumn<bool>("withSecond");
        QTest::addColumn<bool>("offered");
        QTest::newRow("local beside") << true << "side" << false << true;
        QTest::newRow("local above") << true << "above" << false << true;
        QTest::newRow("local off") << true << "off" << false << false;
        QTest::newRow("unknown placement") << true << "below" << false << false;
        QTest::newRow("panel without local") << false << "side" << false << false;
        QTest::newRow("second server") << false << "side" << true << true;
        QTest::newRow("second server, unknown placement") << true << "below" << true << true;
    }

    void offeredToTheMenuBar()
    {
        QFETCH(bool, showLocal);
        QFETCH(QString, placement);
        QFETCH(bool, withSecond);
        QFETCH(bool, offered);
        settings().set(QStringLiteral("filesLocal"), placement);
        if (withSecond)
            m_second = m_sockets.started(m_sshd, settings(), remote(QStringLiteral("mirror")));
        FilePanelState &state = panel(m_browser.get(), showLocal, m_second.get());
        PanelCoupling &coupling = state.coupling();

        QCOMPARE(coupling.focusedLists() != nullptr, offered);
        const void *beside = withSecond ? static_cast<const void *>(m_second.get())
                             : offered  ? m_local.get()
                                        : nullptr;
        QCOMPARE(coupling.besideList(), beside);
        QCOMPARE(coupling.besidePath(), withSecond ? remote(QStringLiteral("mirror"))
                                        : offered  ? localPath(QStringLiteral("site"))
                                                   : QString());
        coupling.toggleTogether();
        QCOMPARE(m_pair->bases().size(), offered ? 2 : 0);
        if (!offered)
            return;
        FocusedLists *lists = coupling.focusedLists();
        QVERIFY(lists->together());
        // The pair ended elsewhere (a favourite opened): the menu bar hears of it.
        m_pair->reset();
        QVERIFY(!lists->together());
        // The menu bar's request switches it on again.
        lists->toggleTogether();
        QVERIFY(lists->together());
        QVERIFY(m_pair->together(m_browser.get(), beside));
    }

    // Hiding the local list takes the offer away and showing it brings it back; beside a
    // second server the offer stays whatever the local list does, and nothing is announced.
    void offerFollowsPlacement_data()
    {
        QTest::addColumn<bool>("withSecond");
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QList<bool>>("offered");
        QTest::newRow("local list") << false << "side" << QList<bool>{true, false, true};
        QTest::newRow("second server") << true << "side" << QList<bool>{true, true, true};
        QTest::newRow("second server, local off") << true << "off" << QList<bool>{true, true, true};
    }

    void offerFollowsPlacement()
    {
        QFETCH(bool, withSecond);
        QFETCH(QString, placement);
        QFETCH(QList<bool>, offered);
        settings().set(QStringLiteral("filesLocal"), placement);
        if (withSecond)
            m_second = m_sockets.started(m_sshd, settings(), remote(QStringLiteral("mirror")));
        FilePanelState &state = panel(m_browser.get(), true, m_second.get());
        QSignalSpy changes(&state.coupling(), &PanelCoupling::focusedListsChanged);
        QList<bool> seen{state.coupling().focusedLists() != nullptr};
        int announced = 0;
        for (const Settings::LocalFiles then :
             {Settings::LocalFiles::Off, Settings::LocalFiles::Above}) {
            settings().set(Settings::FilesLocal, then);
            const bool now = state.coupling().focusedLists() != nullptr;
            if (now != seen.last())
                ++announced;
            seen.append(now);
        }
        QCOMPARE(seen, offered);
        // Announced exactly when the offer came or went.
        QCOMPARE(changes.size(), announced);
    }
};

QTEST_GUILESS_MAIN(TestPanelCoupling)
#include "tst_panelcoupling.moc"
