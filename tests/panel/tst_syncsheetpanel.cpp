#include "RemoteChangesFixture.h"
#include "files/LocalBrowser.h"
#include "kit/AppLanguage.h"
#include "kit/ui/HeadElidedLabel.h"
#include "panel/FilePanelState.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/PanelDialogs.h"
#include "panel/ui/SyncSheetOpener.h"
#include "platform/Cancellation.h"
#include "platform/NotificationHub.h"
#include "remote/ServerSession.h"
#include "sync/SyncListing.h"
#include "sync/SyncSummaryModel.h"
#include "sync/ui/SyncSheet.h"
#include "transfers/TransferSettings.h"
#include "window/WindowServices.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

// The number of ssh processes this test runs as its own children that go through a master:
// each operation's child, not the master itself.
int sshChildren()
{
    int count = 0;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        if (pid.toInt() <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the command name may hold spaces, but not ") ".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(") ") + 2).split(' ');
        if (fields.value(1) != self.toLatin1())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() !=
            QLatin1String("/usr/bin/ssh"))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) &&
            command.readAll().split('\0').contains(QByteArrayLiteral("ControlMaster=no")))
            ++count;
    }
    return count;
}

// The browser's tree after a remote command that runs until it is stopped.
QCoro::Task<SyncTree> slowTree(QPointer<FileBrowser> browser, QString below,
                               const Cancellation *cancellation)
{
    const QString script = QStringLiteral("sleep 300");
    co_await browser->session().shell(script, cancellation);
    SyncTree tree = co_await browser->services().sync(*browser)->entries(below, cancellation);
    co_return tree;
}

} // namespace

// The synchronize sheet over a real browser on the fixture's sshd: closing it ends the ssh
// child of the server's scan, and the file panel opens it once its opener is installed, with
// the browser's tree.
class TestSyncSheetPanel : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers list their trees for a sync through their sync listings.
    TestSyncSheetPanel() : RemoteChangesFixture(BrowserServices().withSync(&WindowServices::sync))
    {
    }

private:
    std::unique_ptr<QTemporaryDir> m_local;

    QByteArray contentOfLocal(const QString &relative) const
    {
        QFile file(m_local->filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // A panel over the server's browser in the work folder, with the local side shown.
    PanelInputs panelInputs(FileBrowser &browser, LocalBrowser &local, QWidget &window) const
    {
        PanelInputs inputs;
        inputs.browser = &browser;
        inputs.local = &local;
        inputs.showLocal = true;
        inputs.startFolder = m_work;
        inputs.window = &window;
        return inputs;
    }

    static QStringList rows(const SyncSummaryModel &model)
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data().toString());
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TempSettings language;
        AppLanguage::install(language.defaults());
        startServer();
    }
    void init()
    {
        resetWork();
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
    }
    void cleanup()
    {
        m_local.reset();
        m_settings.reset();
    }

    void closingEndsTheServerScan()
    {
        auto browser = m_sockets.started(m_sshd, m_settings->defaults(), m_work);
        QCOMPARE(browser->path(), m_work);
        QTRY_COMPARE_WITH_TIMEOUT(sshChildren(), 0, QuillmereTryMs);
        const QPointer<FileBrowser> b = browser.get();
        const SyncRequest request{QUuid::createUuid(), m_local->path(), m_work};
        auto sheet = std::make_unique<SyncSheet>(
            request, QStringLiteral("Fixture"),
            [b](QString below, const Cancellation *cancellation) {
                return slowTree(b, std::move(below), cancellation);
            },
            SyncSheet::Run(), m_settings->defaults());
        sheet->show();
        QTRY_COMPARE_WITH_TIMEOUT(sshChildren(), 1, QuillmereTryMs);
        QCOMPARE(sheet->comparison().state(), SyncComparison::State::Comparing);
        sheet->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(sshChildren(), 0, QuillmereTryMs);
        sheet.reset();
        // The browser goes on working.
        remote(QStringLiteral("printf x > a"));
        const SyncTree tree = awaitTask(browser->services().sync(*browser)->entries(m_work));
        QCOMPARE(tree.keys(), QStringList{"a"});
        awaitTask(browser->close());
    }

    // A panel made without the sheet answers no "Synchronize…"; one made with it does, and
    // the window's request opens the sheet over its browser: the browser's tree against the
    // local list's folder, and Synchronize runs the plan with the transfers drawer open.
    void panelOpensTheSheet()
    {
        remote(QStringLiteral("mkdir sub && printf abc > sub/s.txt && printf old > gone.txt"));
        QFile up(m_local->filePath(QStringLiteral("up.txt")));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write("up");
        up.close();
        Defaults &settings = m_settings->defaults();
        auto browser = m_sockets.started(m_sshd, settings, m_work);
        QCOMPARE(browser->path(), m_work);
        LocalBrowser local(m_local->path(), settings);
        QWidget window;
        window.resize(900, 600);
        const PanelInputs inputs = panelInputs(*browser, local, window);
        {
            FilePanel without(inputs, settings, PanelViews(), &window);
            QVERIFY(!NotificationHub::instance().syncAnswered());
        }

        const PanelViews views = PanelViews().withSyncSheet(&SyncSheetOpener::open);
        auto *panel = new FilePanel(inputs, settings, views, &window);
        // The window's panel for its other view, hidden, opens no second sheet.
        auto *hidden = new FilePanel(inputs, settings, views, &window);
        hidden->hide();
        QVERIFY(NotificationHub::instance().syncAnswered());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(browser->status() == FileBrowser::Status::ready() &&
                                     browser->path() == m_work && !browser->loading(),
                                 QuillmereTryMs);
        NotificationHub::instance().postSyncFiles(&window);
        auto *sheet = qobject_cast<SyncSheet *>(panel->dialogs().syncSheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(!hidden->dialogs().syncSheet());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->comparison().plan(), QuillmereTryMs);
        QCOMPARE(sheet->findChild<HeadElidedLabel *>(QStringLiteral("serverFolder"))->fullText(),
                 m_work);
        QCOMPARE(sheet->comparison().plan()->upload, QStringList{"up.txt"});

        sheet->comparison().setDirection(SyncDirection::ToLocal);
        QTRY_VERIFY(sheet->comparison().plan());
        QCOMPARE(rows(sheet->summaryModel()),
                 (QStringList{"To this computer (3)", "gone.txt", "sub/", "sub/s.txt"}));
        sheet->findChild<QPushButton *>(QStringLiteral("synchronize"))->click();
        QVERIFY(!panel->dialogs().syncSheet());
        QVERIFY(!panel->state().syncing());
        QVERIFY(settings.get(Settings::TransfersOpen));
        QTRY_COMPARE_WITH_TIMEOUT(contentOfLocal(QStringLiteral("sub/s.txt")), QByteArray("abc"),
                                  QuillmereTryMs);
        QTRY_COMPARE_WITH_TIMEOUT(contentOfLocal(QStringLiteral("gone.txt")), QByteArray("old"),
                                  QuillmereTryMs);
        delete hidden;
        delete panel;
        awaitTask(browser->close());
    }

    // A browser made without a sync listing can't scan its server: the sheet says so instead
    // of comparing, and nothing moved.
    void withoutSyncListingRefuses()
    {
        remote(QStringLiteral("printf a > a.txt"));
        Defaults &settings = m_settings->defaults();
        BrowserSockets bare;
        auto browser = bare.started(m_sshd, settings, m_work);
        QCOMPARE(browser->path(), m_work);
        QVERIFY(!browser->services().sync(*browser));
        LocalBrowser local(m_local->path(), settings);
        QWidget window;
        window.resize(900, 600);
        const PanelInputs inputs = panelInputs(*browser, local, window);
        auto *panel = new FilePanel(inputs, settings,
                                    PanelViews().withSyncSheet(&SyncSheetOpener::open), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(browser->status() == FileBrowser::Status::ready() &&
                                     browser->path() == m_work && !browser->loading(),
                                 QuillmereTryMs);
        NotificationHub::instance().postSyncFiles(&window);
        auto *sheet = qobject_cast<SyncSheet *>(panel->dialogs().syncSheet());
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->comparison().state(), SyncComparison::State::Failed,
                                  QuillmereTryMs);
        QCOMPARE(sheet->comparison().failure(),
                 QStringLiteral("Quillmere can't list this folder for a sync."));
        QVERIFY(!sheet->comparison().plan());
        QCOMPARE(names(), QStringList{"a.txt"});
        QCOMPARE(QDir(m_local->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        delete panel;
        awaitTask(browser->close());
    }
};

QTEST_MAIN(TestSyncSheetPanel)
#include "tst_syncsheetpanel.moc"
