#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/ui/ServerOverlay.h"
#include "files/ui/SlowLoginHint.h"
#include "model/HostStore.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"
#include "remote/ServerSession.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

using namespace std::chrono_literals;

// What lies over a server list while it is not ready, on the offscreen platform over real
// browsers: the connecting title names the server, the slow-login hint comes after its wait,
// a stopped sshd shows "Can't Show Files" with ssh's message and "Try Again" reconnects once
// it is back, and "Turn Off Files as Root" is offered for a root server only and stores it.
class TestServerOverlay : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    BrowserSockets m_sockets;
    std::unique_ptr<TempSettings> m_settings;
    QString m_work;

    // A column with a table in it, as the panel has, and the overlay over the table.
    struct Column {
        QWidget window;
        QTreeView *table = new QTreeView;
        ServerOverlay *overlay = nullptr;

        Column(FileBrowser *browser, HostStore *store, FileBrowser::FolderFunction first = {},
               std::chrono::milliseconds hintDelay = SlowLoginHint::Delay)
        {
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(new QLabel(QStringLiteral("header")));
            layout->addWidget(table);
            overlay = new ServerOverlay(browser, store, std::move(first), table, hintDelay);
            window.resize(500, 300);
        }
    };

    Defaults &settings() { return m_settings->defaults(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/overlay");
    }

    void init()
    {
        if (!m_sshd.port())
            QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString script = QStringLiteral("rm -rf %1 && mkdir -p %1/docs && touch %1/a.txt")
                                   .arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
    }

    void cleanup() { m_settings.reset(); }

    // Until the login ends the overlay covers the table and names the server: its name, else
    // its address, literally on one line.
    void connectingNamesTheServer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << "Build box"
                               << "10.0.0.7" << QStringLiteral("Connecting to Build box…");
        QTest::newRow("no name") << ""
                                 << "files.example.org"
                                 << QStringLiteral("Connecting to files.example.org…");
        QTest::newRow("a name with markup and a line break")
            << "<b>%2</b>\nx"
            << "10.0.0.7" << QStringLiteral("Connecting to <b>%2</b>") + QChar(0xFFFD) + "x…";
    }
    void connectingNamesTheServer()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, title);
        Host server = m_sshd.server();
        server.name = name;
        server.address = address;
        // Never started: the browser stays in its first state, connecting.
        const std::unique_ptr<FileBrowser> browser = m_sockets.browser(server, settings());
        Column column(browser.get(), nullptr);
        column.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.window));

        QCOMPARE(column.overlay->shows(), ServerOverlay::Shows::Connecting);
        QCOMPARE(column.overlay->title(), title);
        const auto *label = column.overlay->findChild<QLabel *>(QStringLiteral("connectingTitle"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(column.overlay->isVisible());
        QCOMPARE(column.overlay->geometry(), column.table->geometry());
        QVERIFY(!column.overlay->tryAgainButton()->isVisible());
        // Over the table: what lies under the table's middle is the overlay.
        const QPoint middle = column.table->geometry().center();
        QWidget *under = column.window.childAt(middle);
        QVERIFY(under == column.overlay || column.overlay->isAncestorOf(under));

        // It follows the table.
        column.window.resize(640, 420);
        QTRY_COMPARE(column.overlay->geometry(), column.table->geometry());
    }

    // The hint under the title stays out of sight for its wait, then shows.
    void slowLoginHintAfterItsWait()
    {
        const std::unique_ptr<FileBrowser> browser =
            m_sockets.browser(m_sshd.server(QStringLiteral("Fixture")), settings());
        Column column(browser.get(), nullptr, {}, 50ms);
        SlowLoginHint *hint = column.overlay->hint();
        QVERIFY(hint);
        column.window.show();
        QVERIFY(hint->isVisible());
        QVERIFY(!hint->shown());
        QCOMPARE(hint->opacity(), 0.0);
        QTRY_VERIFY(hint->shown());
        QTRY_COMPARE(hint->opacity(), 1.0);
    }

    // The server stops: the overlay shows ssh's message; once the server is back "Try Again"
    // connects again, with a hint that waits afresh, into the folder shown before, or where
    // the panel starts when no folder was shown yet.
    void failureAndTryAgain_data()
    {
        QTest::addColumn<bool>("listedBefore");
        QTest::addColumn<QString>("folder"); // below the work folder
        QTest::newRow("a folder was shown") << true << "";
        QTest::newRow("nothing shown yet") << false << "/docs";
    }
    void failureAndTryAgain()
    {
        QFETCH(bool, listedBefore);
        QFETCH(QString, folder);
        const std::unique_ptr<FileBrowser> browser =
            m_sockets.browser(m_sshd.server(QStringLiteral("Fixture")), settings());
        const QString docs = m_work + QStringLiteral("/docs");
        Column column(
            browser.get(), nullptr, [docs] { return std::optional<QString>(docs); }, 1h);
        column.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.window));
        const quint16 port = m_sshd.port();
        if (listedBefore) {
            awaitTask(browser->start([this] { return std::optional<QString>(m_work); }));
            QCOMPARE(browser->status(), FileBrowser::Status::ready());
            QCOMPARE(column.overlay->shows(), ServerOverlay::Shows::Nothing);
            QVERIFY(!column.overlay->isVisible());
            m_sshd.stop();
            // The server's end takes the file side's master with it.
            browser->session().close();
            browser->refresh();
        } else {
            m_sshd.stop();
            browser->start([] { return std::nullopt; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(browser->status().kind(), FileBrowser::Status::Kind::Failed,
                                  QuillmereTryMs);
        QCOMPARE(column.overlay->shows(), ServerOverlay::Shows::Failure);
        QVERIFY(column.overlay->isVisible());
        QCOMPARE(column.overlay->title(), QStringLiteral("Can't Show Files"));
        QVERIFY(!browser->status().message().isEmpty());
        QCOMPARE(column.overlay->description(), browser->status().message());
        QLabel *message = column.overlay->descriptionLabel();
        QVERIFY(message->isVisible());
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(column.overlay->tryAgainButton()->isVisible());
        QCOMPARE(column.overlay->tryAgainButton()->text(), QStringLiteral("Try Again"));
        QVERIFY(!column.overlay->rootButton()->isVisible());
        QVERIFY(!column.overlay->hint());

        QVERIFY2(m_sshd.startAgain(port), qPrintable(m_sshd.error()));
        QTest::mouseClick(column.overlay->tryAgainButton(), Qt::LeftButton);
        QCOMPARE(browser->status(), FileBrowser::Status::connecting());
        QCOMPARE(column.overlay->shows(), ServerOverlay::Shows::Connecting);
        QCOMPARE(column.overlay->title(), QStringLiteral("Connecting to Fixture…"));
        QVERIFY(column.overlay->hint());
        QVERIFY(!column.overlay->hint()->shown());
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), FileBrowser::Status::ready(), QuillmereTryMs);
        QTRY_COMPARE(browser->path(), m_work + folder);
        QVERIFY(!column.overlay->isVisible());
        QCOMPARE(column.overlay->title(), QString());
        QVERIFY(!column.overlay->hint());
        awaitTask(browser->close());
    }

    // A failed login of a server whose files are handled as root offers to turn that off,
    // which clears the switch of that server's record in the store and changes nothing else.
    void turnOffFilesAsRoot_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<bool>("offered");
        QTest::newRow("as root") << true << true << true;
        QTest::newRow("as the login user") << false << true << false;
        QTest::newRow("as root in a panel without servers") << true << false << false;
    }
    void turnOffFilesAsRoot()
    {
        QFETCH(bool, asRoot);
        QFETCH(bool, withStore);
        QFETCH(bool, offered);
        Host server = m_sshd.server(QStringLiteral("Root box"));
        server.filesAsRoot = asRoot;
        // Nothing listens there: the login fails at once.
        server.port = 1;
        Host other = m_sshd.server(QStringLiteral("Other"));
        other.filesAsRoot = true;
        HostStore store(settings());
        store.setHosts({other, server});
        const std::unique_ptr<FileBrowser> browser = m_sockets.browser(server, settings());
        Column column(browser.get(), withStore ? &store : nullptr);
        column.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.window));
        browser->start([] { return std::nullopt; });
        QTRY_COMPARE_WITH_TIMEOUT(browser->status().kind(), FileBrowser::Status::Kind::Failed,
                                  QuillmereTryMs);
        QCOMPARE(column.overlay->title(), QStringLiteral("Can't Show Files"));
        QCOMPARE(column.overlay->rootButton()->isVisible(), offered);
        if (!offered)
            return;
        QCOMPARE(column.overlay->rootButton()->text(), QStringLiteral("Turn Off Files as Root"));

        QTest::mouseClick(column.overlay->rootButton(), Qt::LeftButton);
        Host expected = server;
        expected.filesAsRoot = false;
        QCOMPARE(store.hosts(), (QList<Host>{other, expected}));
        // Written, not only held: a store read afresh has it.
        HostStore reread(settings());
        QCOMPARE(reread.hosts(), (QList<Host>{other, expected}));
        // The browser is the window's to replace; its failure stays shown meanwhile.
        QCOMPARE(browser->status().kind(), FileBrowser::Status::Kind::Failed);
        awaitTask(browser->close());
    }

    // A browser that has gone leaves a closed connection behind, with nothing to try again.
    void browserGone()
    {
        auto browser = m_sockets.browser(m_sshd.server(QStringLiteral("Fixture")), settings());
        Column column(browser.get(), nullptr);
        column.window.show();
        browser.reset();
        QCOMPARE(column.overlay->shows(), ServerOverlay::Shows::Failure);
        QCOMPARE(column.overlay->description(), QStringLiteral("The connection has closed."));
        QVERIFY(column.overlay->isVisible());
        QVERIFY(!column.overlay->tryAgainButton()->isVisible());
        QVERIFY(!column.overlay->rootButton()->isVisible());
        QVERIFY(!column.overlay->hint());
    }
};

QTEST_MAIN(TestServerOverlay)
#include "tst_serveroverlay.moc"
