/*
 * Drives the first-run intro through its own widgets and compares what it shows with the settings,
 * the stored servers and the files in a temporary home. Each test starts with fresh settings and a
 * store built on them, opens the window with openIntro(), clicks forward with goTo() and reads the
 * page. The home folder lasts for the whole run, so cleanup() removes the files a test put there.
 * Files, servers and settings are laid out before the intro opens, except where a test checks that
 * an open page follows a later change.
 */
#include "TempSettings.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/IntroContent.h"
#include "app/ui/QuillmereIntro.h"
#include "kit/AppLanguage.h"
#include "kit/ui/IntroRow.h"
#include "kit/ui/IntroSteps.h"
#include "kit/ui/IntroWindow.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// The first-run intro on the offscreen platform, with a home folder of its own whose
// ~/.ssh/config each test writes.
class TestQuillmereIntro : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // The store is built on these settings, so they are declared first and destroyed last.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;

    // Valid only between init() and cleanup(), as it dereferences m_settings.
    Defaults &settings() { return m_settings->defaults(); }
    QString config() const { return m_home.filePath(QStringLiteral(".ssh/config")); }

    // The file is closed, and so flushed, when this returns, which lets the intro read the full
    // text. A failed check here leaves this helper only; the calling test runs on, though it is
    // marked as failed.
    void writeConfig(const QByteArray &text)
    {
        QFile file(config());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), text.size());
    }

    // Only the address is filled in, since that is what the import compares to tell a new server
    // from a stored one.
    void storeServer(const QString &address)
    {
        Host host;
        host.address = address;
        m_store->save(host);
    }

    QStringList storedAddresses() const
    {
        QStringList addresses;
        for (const Host &host : m_store->hosts())
            addresses << host.address;
        return addresses;
    }

    // Returns null when no window came up, so callers check the result before using it. Called
    // while the window is open, it returns the same content again.
    IntroContent *openIntro()
    {
        QuillmereIntro::open(*m_store, settings());
        QWidget *window = IntroWindow::window();
        return window ? window->findChild<IntroContent *>() : nullptr;
    }

    // Presses "Continue" until the page shows.
    static void goTo(IntroContent *intro, int page)
    {
        // Steps count from 0, so goTo(intro, 2) on a new window clicks twice. It can't go back,
        // and the page must be at most 2: on the last page the same button closes the window.
        while (intro->steps()->step() < page)
            intro->steps()->button()->click();
    }

    // A missing row or label gives an empty string, so a comparison with the expected text fails
    // instead of crashing.
    static QString detail(const IntroRow *row)
    {
        return row && row->detailLabel() ? row->detailLabel()->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Before anything asks where ~/.ssh/config is: the place is taken once per process.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // QFile doesn't create folders, so writeConfig() needs this one to exist.
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral(".ssh")));
        // The texts in English as the program shows them, counts included.
        TempSettings language;
        AppLanguage::install(language.defaults());
    }

    void init()
    {
        // Settings come before the store, which takes a reference to them.
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        settings().set(Settings::ShowStatus, false);
        m_store = std::make_unique<HostStore>(settings());
    }

    void cleanup()
    {
        // Still open when a test left it so or stopped at a failed check; otherwise it would be
        // the window the next test finds.
        if (QWidget *window = IntroWindow::window())
            window->close();
        // Runs pending deletions now, while the store and settings the intro was opened with still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removing a file needs write access to its folder, not to the file, so this also works
        // after the "unreadable" row took all permissions away.
        QFile::remove(config());
        QFile::remove(m_home.filePath(QStringLiteral(".1password/agent.sock")));
        m_store.reset();
        m_settings.reset();
    }

    // One window of three pages; opening it again brings the same window forward on the page
    // it shows; closing it marks the intro as seen.
    void opensOneWindow()
    {
        IntroContent *intro = openIntro();
        QVERIFY(intro);
        QWidget *window = IntroWindow::window();
        QCOMPARE(window->windowTitle(), QStringLiteral("Welcome to Quillmere"));
        QCOMPARE(intro->steps()->count(), 3);
        QCOMPARE(intro->steps()->currentPage()->objectName(), QStringLiteral("welcome"));
        intro->steps()->button()->click();
        QCOMPARE(intro->steps()->currentPage()->objectName(), QStringLiteral("keys"));

        // Opening again must not rebuild the content or go back to the first page: the step stays
        // 1, where the click above left it.
        QCOMPARE(openIntro(), intro);
        QCOMPARE(IntroWindow::window(), window);
        QCOMPARE(intro->steps()->step(), 1);

        intro->steps()->button()->click();
        QCOMPARE(intro->steps()->currentPage()->objectName(), QStringLiteral("servers"));
        QCOMPARE(intro->steps()->button()->text(), QStringLiteral("Start"));
        // Reaching the last page is not enough; the mark comes with the closing below.
        QVERIFY(!IntroWindow::isSeen(settings()));
        intro->steps()->button()->click();
        QTRY_VERIFY(!IntroWindow::window());
        QVERIFY(IntroWindow::isSeen(settings()));
        // Read once more through reopened settings, so the mark has to be stored and not just held
        // by the object in use.
        QVERIFY(IntroWindow::isSeen(m_settings->reopen()));
    }

    // The import row counts the servers of ~/.ssh/config whose address is not stored yet.
    void importRow_data()
    {
        QTest::addColumn<QByteArray>("text"); // null: no file
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("found"); // empty: no row

        // Three servers, the last without any options, so a bare Host line counts too.
        const QByteArray three = "Host web\n  User deploy\nHost db\n  Port 2222\nHost cache\n";
        QTest::newRow("no file") << QByteArray() << false << QStringList() << QString();
        QTest::newRow("all stored")
            << three << false << QStringList{"cache", "db", "web"} << QString();
        // Three in the file less the stored "db" leaves 2.
        QTest::newRow("one of three stored")
            << three << false << QStringList{"db"} << QStringLiteral("2 servers found");
        // A stored address that the file doesn't name takes nothing off the count.
        QTest::newRow("none stored")
            << three << false << QStringList{"other"} << QStringLiteral("3 servers found");
        // Host lines with wildcards name no server to connect to, so they count as none.
        QTest::newRow("patterns only")
            << QByteArray("Host *\n  User me\nHost *.lan\n") << false << QStringList() << QString();
        // The byte e9 followed by a line end is not valid UTF-8. The whole file is then passed
        // over, the readable "web" included.
        QTest::newRow("not UTF-8")
            << QByteArray("Host caf\xe9\nHost web\n") << false << QStringList() << QString();
        QTest::newRow("unreadable") << three << true << QStringList() << QString();
        // An Include that leads back to the same file must end instead of recursing for ever. This
        // row uses a relative path, the next one a path from the home folder.
        QTest::newRow("includes itself, no servers")
            << QByteArray("Include config\n") << false << QStringList() << QString();
        // The file is reached again through its own Include, yet "web" counts once.
        QTest::newRow("includes itself, one server")
            << QByteArray("Include ~/.ssh/config\nHost web\n") << false << QStringList()
            << QStringLiteral("1 server found");
    }

    void importRow()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, unreadable);
        QFETCH(QStringList, stored);
        QFETCH(QString, found);
        // Permission bits don't stop root, so the "unreadable" row would find three servers there.
        if (unreadable && geteuid() == 0)
            QSKIP("root reads every file");
        // Null and empty differ here: a null text leaves the file out, while an empty one would
        // write an empty file.
        if (!text.isNull())
            writeConfig(text);
        if (unreadable)
            QVERIFY(QFile::setPermissions(config(), QFileDevice::Permissions()));
        for (const QString &address : stored)
            storeServer(address);

        IntroContent *intro = openIntro();
        QVERIFY(intro);
        goTo(intro, 2);
        IntroRow *row = intro->importRow();
        if (found.isEmpty()) {
            QVERIFY(!row);
            // Looks for the button by name as well, so an Import button left on the page without
            // its row is also caught.
            QVERIFY(
                !intro->steps()->currentPage()->findChild<QPushButton *>(QStringLiteral("import")));
            return;
        }
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("~/.ssh/config"));
        QVERIFY(row->isHighlighted());
        QCOMPARE(detail(row), found);
        // The cast gives null if the row ends in some other widget.
        auto *button = qobject_cast<QPushButton *>(row->trailing());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Import"));
    }

    // Import adds the new servers with the key source chosen on the page before, and the row
    // then says how many came.
    void importAddsTheNewServers()
    {
        writeConfig("Host web\n  User deploy\nHost db\n  Port 2222\n"
                    "Host cache\n  IdentityAgent ~/agent.sock\n");
        storeServer(QStringLiteral("db"));
        IntroContent *intro = openIntro();
        QVERIFY(intro);
        goTo(intro, 1);
        QComboBox *picker = intro->keySource();
        QVERIFY(picker);
        // The default source is stored as an empty string, not as a name of its own.
        QCOMPARE(picker->currentData().toString(), QString());
        picker->setFocus();
        // Down twice: Default, Keyring, 1Password.
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Down);
        // Moving through the list with the keys is enough to write the setting; no further
        // confirmation is needed before the import uses it.
        QCOMPARE(settings().string(Settings::DefaultAgent), QStringLiteral("1password"));

        goTo(intro, 2);
        QVERIFY(intro->importRow());
        QCOMPARE(detail(intro->importRow()), QStringLiteral("2 servers found"));
        auto *button = qobject_cast<QPushButton *>(intro->importRow()->trailing());
        QVERIFY(button);
        button->click();

        // "db" was stored before and stays first, without a second copy; the new ones follow in
        // the order of the file.
        QCOMPARE(storedAddresses(), (QStringList{"db", "web", "cache"}));
        QCOMPARE(m_store->hosts().at(1).user, QStringLiteral("deploy"));
        // "web" names no agent in the file, so it takes the source picked above.
        QCOMPARE(m_store->hosts().at(1).agent, QStringLiteral("1password"));
        // A server that names its own agent keeps it.
        QCOMPARE(m_store->hosts().at(2).agent, QStringLiteral("custom"));
        QCOMPARE(intro->imported(), std::optional<int>(2));
        IntroRow *row = intro->importRow();
        QVERIFY(row);
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("Imported"));
        QCOMPARE(detail(row), QStringLiteral("2 servers from ~/.ssh/config"));
        QVERIFY(!row->isHighlighted());
        QVERIFY(!row->trailing());
        // The replaced row may still be waiting for its deletion, and findChildren() would count
        // it until then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The "Imported" row and the two that the page has without an import row.
        QCOMPARE(intro->steps()->currentPage()->findChildren<IntroRow *>().size(), 3);

        // A later opening counts afresh from the stored servers: nothing is left to import.
        IntroWindow::window()->close();
        QTRY_VERIFY(!IntroWindow::window());
        // This is new content, so the "Imported" row of the closed window must not come back.
        intro = openIntro();
        goTo(intro, 2);
        QVERIFY(!intro->importRow());
    }

    // The row is counted again when the stored servers change while the page shows.
    void importRowFollowsTheStore()
    {
        writeConfig("Host web\nHost db\nHost cache\n");
        IntroContent *intro = openIntro();
        QVERIFY(intro);
        goTo(intro, 2);
        QCOMPARE(detail(intro->importRow()), QStringLiteral("3 servers found"));
        storeServer(QStringLiteral("web"));
        // No event loop runs between saving and reading, so the row has to be recounted within the
        // save itself.
        QCOMPARE(detail(intro->importRow()), QStringLiteral("2 servers found"));
        storeServer(QStringLiteral("db"));
        storeServer(QStringLiteral("cache"));
        // With the third address stored the count reaches 0, and the row goes away instead of
        // showing "0 servers".
        QVERIFY(!intro->importRow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(intro->steps()->currentPage()->findChildren<IntroRow *>().size(), 2);
    }

    // The picker offers the key sources for new servers and shows the stored one; the hint
    // under it says what that source does or what is missing.
    void keySource_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<bool>("socket"); // 1Password's agent socket exists
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("selected"); // "-": nothing selected
        QTest::addColumn<QString>("hint");     // empty: no hint
        QTest::addColumn<bool>("warning");

        const QStringList usual{"Default", "Keyring", "1Password", "Bitwarden"};
        // Secretive is offered only while it is the stored source, so that the picker can show it.
        const QStringList withSecretive{"Default", "Keyring", "1Password", "Bitwarden",
                                        "Secretive"};
        QTest::newRow("default") << QString() << false << usual << QStringLiteral("Default")
                                 << QStringLiteral(
                                        "The ssh-agent of your session and your keys in ~/.ssh.")
                                 << false;
        QTest::newRow("1Password, no socket")
            << QStringLiteral("1password") << false << usual << QStringLiteral("1Password")
            << QStringLiteral("Turn this on in 1Password: Settings → Developer → Use the SSH "
                              "agent.")
            << true;
        QTest::newRow("1Password running") << QStringLiteral("1password") << true << usual
                                           << QStringLiteral("1Password") << QString() << false;
        // A known source that the picker doesn't list: nothing is selected, yet the hint still
        // warns. The "unknown" row below gets neither.
        QTest::newRow("custom, set elsewhere")
            << QStringLiteral("custom") << false << usual << QStringLiteral("-")
            << QStringLiteral("Enter the path to your agent's socket.") << true;
        QTest::newRow("secretive kept")
            << QStringLiteral("secretive") << false << withSecretive << QStringLiteral("Secretive")
            << QStringLiteral("Secretive is not available on Linux; ssh uses your default keys.")
            << true;
        QTest::newRow("unknown") << QStringLiteral("gpg") << false << usual << QStringLiteral("-")
                                 << QString() << false;
    }

    void keySource()
    {
        QFETCH(QString, agent);
        QFETCH(bool, socket);
        QFETCH(QStringList, offered);
        QFETCH(QString, selected);
        QFETCH(QString, hint);
        QFETCH(bool, warning);
        // An empty ordinary file at the path is enough for the hint to treat the agent as there.
        if (socket) {
            QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral(".1password")));
            QFile file(m_home.filePath(QStringLiteral(".1password/agent.sock")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        settings().set(Settings::DefaultAgent, agent);
        IntroContent *intro = openIntro();
        QVERIFY(intro);
        goTo(intro, 1);
        QComboBox *picker = intro->keySource();
        QVERIFY(picker);
        QCOMPARE(picker->accessibleName(), QStringLiteral("SSH keys"));
        QStringList titles;
        for (int i = 0; i < picker->count(); ++i)
            titles << picker->itemText(i);
        QCOMPARE(titles, offered);
        // An index of -1 means no selection, written as "-" in the table to set it apart from an
        // empty title.
        QCOMPARE(picker->currentIndex() < 0 ? QStringLiteral("-") : picker->currentText(),
                 selected);
        QLabel *label = intro->keyHint();
        QVERIFY(label);
        // isHidden() tells whether the label itself was hidden, whatever the state of the widgets
        // around it.
        QCOMPARE(!label->isHidden(), !hint.isEmpty());
        if (hint.isEmpty())
            return;
        QCOMPARE(label->text(), hint);
        // Plain text keeps the label from reading a hint as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        const QColor color = label->palette().color(QPalette::WindowText);
        // Compares two bools, so the orange must be there for a warning and absent without one.
        QCOMPARE(color == QColor(0xff, 0x95, 0x00), warning);
    }

    // The picker and its hint follow a change made elsewhere, and a source picked here goes
    // to the settings at once; Secretive goes from the list once another source is picked.
    void keySourceFollowsTheSetting()
    {
        settings().set(Settings::DefaultAgent, QStringLiteral("secretive"));
        IntroContent *intro = openIntro();
        goTo(intro, 1);
        QComboBox *picker = intro->keySource();
        QCOMPARE(picker->count(), 5);
        picker->setFocus();
        // Secretive is the fifth entry, so one step up lands on Bitwarden. Dropping the last entry
        // then leaves that selection in place.
        QTest::keyClick(picker, Qt::Key_Up);
        QCOMPARE(settings().string(Settings::DefaultAgent), QStringLiteral("bitwarden"));
        QCOMPARE(picker->count(), 4);
        QCOMPARE(picker->currentText(), QStringLiteral("Bitwarden"));
        QCOMPARE(intro->keyHint()->text(),
                 QStringLiteral("Turn this on in Bitwarden: Settings → Enable SSH agent."));

        // The stored name and the title differ: "keychain" is shown as "Keyring".
        settings().set(Settings::DefaultAgent, QStringLiteral("keychain"));
        QCOMPARE(picker->currentText(), QStringLiteral("Keyring"));
        QVERIFY(intro->keyHint()->text().startsWith(QStringLiteral("Uses the ssh-agent")));
    }

    // The server list opens the intro on every showing until the intro has been closed once.
    void serverListOpensItUntilSeen()
    {
        OpenWindows open(settings());
        HostListWindow list(*m_store, settings(), open);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *intro = IntroWindow::window();
        QVERIFY(intro);
        QVERIFY(intro->isVisible());
        QCOMPARE(intro->windowTitle(), QStringLiteral("Welcome to Quillmere"));

        // Shown again while the intro is open: still the one window.
        list.hide();
        list.show();
        QCOMPARE(IntroWindow::window(), intro);

        intro->close();
        QTRY_VERIFY(!IntroWindow::window());
        QVERIFY(IntroWindow::isSeen(settings()));
        list.hide();
        list.show();
        // Waits until the list is really on screen, so an intro opened by the showing would be
        // there for the next check.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(!IntroWindow::window());
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestQuillmereIntro)
#include "tst_quillmereintro.moc"
