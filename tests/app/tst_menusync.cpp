#include "AppCommandsFixture.h"
#include "SshdOnBusFixture.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/FilesSettings.h"
#include "files/ui/FileTable.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "panel/FilePanelState.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/FileSide.h"
#include "panel/ui/PanelDialogs.h"
#include "panel/ui/ServerHeader.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Shell.h"
#include "terminal/WindowState.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// "Synchronize…" in a terminal window on the fixture's sshd: the menu bar's item and the
// panels' own entries are there to choose only where the window shows a local folder beside
// the server's, and the sheet pairs those two folders, never the window's local folder while
// it is out of sight.
class TestMenuSync : public QObject, SshdOnBusFixture, AppCommandsFixture {
    Q_OBJECT
    QString m_work;
    QTemporaryDir m_localDir;

    // The panel's server list is logged in and shows the folder (none: any folder): the list
    // holds the folder's listing, which it has only once logged in, and no listing is under way.
    static bool inFolder(FilePanel *panel, const std::optional<QString> &folder)
    {
        if (!panel || !panel->model() || !panel->model()->source())
            return false;
        const QString shown = panel->model()->source()->listing().folder;
        return !shown.isEmpty() && (!folder || shown == *folder) && !panel->list()->isLoading();
    }

    static bool moreOffersSync(FilePanel *panel)
    {
        QMenu menu;
        panel->header()->fillMore(&menu);
        for (QAction *entry : menu.actions()) {
            if (entry->text() == QStringLiteral("Synchronize…"))
                return entry->isEnabled();
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        QVERIFY(m_localDir.isValid());
        m_work = m_sshd.workDir() + QStringLiteral("/menusync");
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("mkdir -p %1").arg(Shell::quoted(m_work))).exitCode,
            0);
    }

    void init() { startApp(); }

    void cleanup() { endApp(); }

    void synchronizePairsTheFoldersShown_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("localList"); // the "filesLocal" setting
        QTest::addColumn<bool>("secondServer");
        QTest::addColumn<bool>("paired");
        QTest::newRow("files, local list beside") << "files"
                                                  << "side" << false << true;
        QTest::newRow("files, local list above") << "files"
                                                 << "above" << false << true;
        QTest::newRow("files, local list off") << "files"
                                               << "off" << false << false;
        // The window's local list keeps the folder it showed, out of sight.
        QTest::newRow("terminal and files") << "both"
                                            << "side" << false << false;
        QTest::newRow("files, a second server in the local list's place")
            << "files"
            << "side" << true << false;
    }

    void synchronizePairsTheFoldersShown()
    {
        QFETCH(QString, view);
        QFETCH(QString, localList);
        QFETCH(bool, secondServer);
        QFETCH(bool, paired);
        settings().set(QStringLiteral("filesLocal"), localList);
        const Host server = m_sshd.server(QStringLiteral("Fixture"));
        const Host second = m_sshd.server(QStringLiteral("Second"));
        m_app->store().setHosts({server, second});
        Session session;
        session.host = server;
        session.view = view;
        session.path = m_work;
        session.localPath = m_localDir.path();
        TerminalWindow *terminal = m_app->openTerminal(session);
        QVERIFY(terminal);
        QWidget *frame = TerminalFrames::frameOf(terminal);
        QApplication::setActiveWindow(frame);
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QAction *item = m_commands->action(frame, MenuCommand::Synchronize);
        QVERIFY(item);

        // The panel shown, with its server list in the folder.
        FilePanel *panel = nullptr;
        QList<FilePanel *> shown;
        if (view == QLatin1String("both")) {
            panel = terminal->besidePanel();
            shown = {panel};
        } else {
            QTRY_VERIFY(terminal->fileLayer() && terminal->fileLayer()->panel());
            if (secondServer) {
                // In its folder first, then the second server takes the local list's place.
                QTRY_VERIFY_WITH_TIMEOUT(inFolder(terminal->fileLayer()->panel(), m_work),
                                         QuillmereTryMs);
                terminal->state().setBesideServer(second);
                QTRY_VERIFY(terminal->fileLayer()->secondPanel());
            }
            panel = terminal->fileLayer()->panel();
            shown = {panel};
            if (secondServer) {
                FilePanel *secondPanel = terminal->fileLayer()->secondPanel();
                shown << secondPanel;
                // It opens its home folder.
                QTRY_VERIFY_WITH_TIMEOUT(inFolder(secondPanel, std::nullopt), QuillmereTryMs);
            }
        }
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(inFolder(panel, m_work), QuillmereTryMs);

        QTRY_COMPARE(item->isEnabled(), paired);
        for (FilePanel *each : shown)
            QCOMPARE(moreOffersSync(each), paired);

        // The request itself, whatever the menu shows, opens a sheet only where it pairs.
        NotificationHub::instance().postSyncFiles(terminal);
        for (FilePanel *each : shown) {
            if (each != panel || !paired)
                QVERIFY(!each->state().syncing());
        }
        if (!paired)
            return;
        const std::optional<SyncRequest> request = panel->state().syncing();
        QVERIFY(request);
        QCOMPARE(request->server, m_work);
        QCOMPARE(request->local, m_localDir.path());
        QDialog *sheet = panel->dialogs().syncSheet();
        QVERIFY(sheet);
        sheet->reject();
        QTRY_VERIFY(!panel->state().syncing());

        // Setting the local list off while the window shows takes the item away.
        settings().set(Settings::FilesLocal, Settings::LocalFiles::Off);
        QTRY_VERIFY(!item->isEnabled());
        QVERIFY(!moreOffersSync(panel));
    }
};

QTEST_MAIN(TestMenuSync)
#include "tst_menusync.moc"
