#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/BrowserPanels.h"
#include "files/FileBrowser.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "files/WindowFiles.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "remote/ServerSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <signal.h>

// A window's file side: which browser serves a server as its record is edited, the second
// server's browser, the local browser's first folder, and the control sockets against a real
// sshd: a master on a window's socket (started by its terminal panes or its browsers) ends
// when the window closes, and only then; a change of the connection's options gets a master
// of its own while the panes' sessions on the old one go on.
class TestWindowFiles : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    std::unique_ptr<TempSettings> m_settings;
    std::vector<std::unique_ptr<QProcess>> m_clients;

    Host fixtureServer() const { return m_sshd.server(QStringLiteral("Fixture")); }
    const Defaults &settings() const { return m_settings->defaults(); }

    static FileBrowser::FolderFunction noFolder()
    {
        return []() -> std::optional<QString> { return std::nullopt; };
    }

    // Starts a browser and waits until it has listed its first folder.
    static bool started(FileBrowser &browser)
    {
        awaitTask(browser.start(noFolder()));
        if (browser.status() != FileBrowser::Status::ready()) {
            qWarning() << "Not ready:" << browser.status().message();
            return false;
        }
        return true;
    }

    // Logs in on the socket the way a pane does, and waits for the master to listen there.
    bool startMaster(const Host &host, const QString &socket)
    {
        return startClient(QStringList{QStringLiteral("-N")} + host.sshArgs(0, socket), socket);
    }

    // A pane-like session on the socket that echoes what it is sent.
    QProcess *startEcho(const Host &host, const QString &socket)
    {
        const QStringList arguments = host.sshOptions(0) + Host::shared(socket) +
                                      QStringList{QStringLiteral("-T"), QStringLiteral("--"),
                                                  host.destination(), QStringLiteral("cat")};
        return startClient(arguments, socket) ? m_clients.back().get() : nullptr;
    }

    bool startClient(const QStringList &arguments, const QString &socket)
    {
        auto client = std::make_unique<QProcess>();
        client->start(m_sshd.sshWrapper(), arguments);
        if (!client->waitForStarted())
            return false;
        QProcess *started = client.get();
        m_clients.push_back(std::move(client));
        const bool ended = QTest::qWaitFor(
            [&] { return QFile::exists(socket) || started->state() == QProcess::NotRunning; },
            QuillmereTryMs);
        if (!ended || !QFile::exists(socket)) {
            qWarning() << "No master at" << socket << started->readAllStandardError();
            return false;
        }
        return true;
    }

    // Whether the session echoes a line sent to it now.
    static bool echoes(QProcess &session, const QByteArray &line)
    {
        session.write(line + '\n');
        QByteArray heard;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                heard += session.readAllStandardOutput();
                return heard.contains(line) || session.state() == QProcess::NotRunning;
            },
            QuillmereTryMs));
        return heard.contains(line);
    }

    bool masterAnswers(const Host &, const QString &socket) const
    {
        return m_sshd.masterPid(socket) > 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
    }

    void init() { m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults); }

    void cleanup()
    {
        WindowFiles::endAll();
        for (const auto &client : m_clients) {
            client->closeWriteChannel();
            client->terminate();
            client->waitForFinished(5000);
        }
        m_clients.clear();
        m_settings.reset();
    }

    // Which browser serves a server ------------------------------------------------------

    void theSameRecordGetsTheSameBrowser()
    {
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        FileBrowser *browser = files.browser(host);
        QVERIFY(browser);
        QCOMPARE(files.browser(host), browser);
        QCOMPARE(files.browsers().size(), 1);
        QCOMPARE(browser->host(), host);
        QCOMPARE(files.mine(), QSet<QString>{browser->session().socket()});
        QCOMPARE(WindowFiles::logins().value(browser->session().socket()), host.destination());
        QCOMPARE(BrowserPanels::of(browser->id()).data(), browser);

        // Another server is another browser.
        Host other = fixtureServer();
        other.address = QStringLiteral("localhost");
        FileBrowser *second = files.browser(other);
        QVERIFY(second != browser);
        QCOMPARE(files.browser(host), browser);
        QCOMPARE(files.browsers().size(), 2);
    }

    void editsThatKeepTheConnection_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("name") << "name";
        QTest::newRow("colour") << "color";
        QTest::newRow("group") << "group";
        QTest::newRow("theme") << "theme";
        QTest::newRow("startup command") << "startupCommand";
    }

    void editsThatKeepTheConnection()
    {
        QFETCH(QString, field);
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        FileBrowser *browser = files.browser(host);
        const QPointer<FileBrowser> kept(browser);

        Host edited = host;
        if (field == QLatin1String("name"))
            edited.name = QStringLiteral("Renamed");
        else if (field == QLatin1String("color"))
            edited.color = QStringLiteral("orange");
        else if (field == QLatin1String("group"))
            edited.group = QStringLiteral("Work");
        else if (field == QLatin1String("theme"))
            edited.theme = QStringLiteral("Ocean");
        else
            edited.startupCommand = QStringLiteral("uptime");
        QVERIFY(!(edited == host));

        QCOMPARE(files.browser(edited), browser);
        QCOMPARE(browser->host(), edited);
        QCOMPARE(browser->session().host(), edited);
        QCOMPARE(files.browsers(), QList<FileBrowser *>{browser});
        QCOMPARE(BrowserPanels::of(browser->id()).data(), browser);
        // The old record now finds the same browser again, taking its values back.
        QCOMPARE(files.browser(host), browser);
        QCOMPARE(browser->host(), host);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kept);
    }

    void editsThatNeedANewConnection_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("sameSocket");
        QTest::newRow("user") << "user" << false;
        QTest::newRow("address") << "address" << false;
        QTest::newRow("port") << "port" << false;
        QTest::newRow("key file") << "keyPath" << true;
        QTest::newRow("agent") << "agent" << true;
        QTest::newRow("files as root") << "filesAsRoot" << true;
    }

    void editsThatNeedANewConnection()
    {
        QFETCH(QString, field);
        QFETCH(bool, sameSocket);
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        FileBrowser *browser = files.browser(host);
        const QPointer<FileBrowser> old(browser);
        const QString socket = browser->session().socket();

        Host edited = host;
        if (field == QLatin1String("user"))
            edited.user = QStringLiteral("someone");
        else if (field == QLatin1String("address"))
            edited.address = QStringLiteral("localhost");
        else if (field == QLatin1String("port"))
            edited.port = host.port + 1;
        else if (field == QLatin1String("keyPath"))
            edited.keyPath = m_sshd.dir() + QStringLiteral("/client_ed25519");
        else if (field == QLatin1String("agent"))
            edited.agent = QStringLiteral("1password");
        else
            edited.filesAsRoot = true;
        QVERIFY(edited.connectionKey() != host.connectionKey());

        FileBrowser *replacement = files.browser(edited);
        QVERIFY(replacement != browser);
        QCOMPARE(replacement->host(), edited);
        QCOMPARE(files.browsers(), QList<FileBrowser *>{replacement});
        QCOMPARE(replacement->session().socket() == socket, sameSocket);
        // The old one is closed (it left the registry of live browsers) and then goes.
        QVERIFY(!BrowserPanels::all().contains(old->id()));
        QTRY_VERIFY(!old);
        // Its socket stays the window's, to be ended with it.
        QVERIFY(files.mine().contains(socket));
        QVERIFY(WindowFiles::logins().contains(socket));
        QCOMPARE(files.browser(edited), replacement);
    }

    void theSecondServersBrowser()
    {
        WindowFiles files(settings(), BrowserServices());
        QVERIFY(!files.beside());
        const Host host = fixtureServer();
        FileBrowser *main = files.browser(host);

        // The main server beside itself: a browser of its own on the same socket.
        FileBrowser *beside = files.besideBrowser(host);
        QVERIFY(beside && beside != main);
        QCOMPARE(files.beside(), beside);
        QCOMPARE(beside->session().socket(), main->session().socket());
        QCOMPARE(files.mine().size(), 1);
        QCOMPARE(files.besideBrowser(host), beside);

        Host renamed = host;
        renamed.name = QStringLiteral("Renamed");
        QCOMPARE(files.besideBrowser(renamed), beside);
        QCOMPARE(beside->host(), renamed);

        // Another server replaces it; the old one is closed.
        const QPointer<FileBrowser> first(beside);
        Host other = fixtureServer(); // a new identifier: another server
        other.address = QStringLiteral("localhost");
        FileBrowser *second = files.besideBrowser(other);
        QVERIFY(second != beside);
        QCOMPARE(files.beside(), second);
        QVERIFY(!BrowserPanels::all().contains(first->id()));
        QTRY_VERIFY(!first);
        QCOMPARE(files.browsers(), QList<FileBrowser *>{main});

        // Going back to the local list closes it too.
        const QPointer<FileBrowser> gone(second);
        files.closeBeside();
        QVERIFY(!files.beside());
        QVERIFY(!BrowserPanels::all().contains(gone->id()));
        QTRY_VERIFY(!gone);
        QCOMPARE(BrowserPanels::of(main->id()).data(), main);
    }

    // The local side and the list pair ------------------------------------------------------

    // The first folder under a home of the test's own: the stored folder, else the registered
    // one (the desktop's download folder), else home; a missing one gives way to the desktop's
    // download folder, then to home. folder() names the first one at once.
    void theLocalBrowsersFirstFolder_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        // Folders made in the home folder.
        QTest::addColumn<QStringList>("made");
        // The desktop's download folder in user-dirs.dirs; none: its default, ~/Downloads.
        QTest::addColumn<QString>("desktopDownloads");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("shown");
        const std::optional<QString> unset;
        const QStringList downloads{QStringLiteral("Downloads")};
        QTest::newRow("unset: the download folder")
            << unset << downloads << QString() << "~/Downloads"
            << "~/Downloads";
        QTest::newRow("unset, the desktop's own download folder")
            << unset << QStringList{"Fetched"} << "Fetched"
            << "~/Fetched"
            << "~/Fetched";
        QTest::newRow("unset, no download folder: home")
            << unset << QStringList() << QString() << "~/Downloads"
            << "~";
        QTest::newRow("below home") << std::optional<QString>(QStringLiteral("~/x"))
                                    << QStringList{"x"} << QString() << "~/x"
                                    << "~/x";
        QTest::newRow("missing: the download folder")
            << std::optional<QString>(QStringLiteral("~/gone")) << downloads << QString()
            << "~/gone"
            << "~/Downloads";
        QTest::newRow("missing, the desktop's own download folder")
            << std::optional<QString>(QStringLiteral("~/Downloads")) << QStringList{"Fetched"}
            << "Fetched"
            << "~/Downloads"
            << "~/Fetched";
        QTest::newRow("missing, no download folder: home")
            << std::optional<QString>(QStringLiteral("~/gone")) << QStringList() << QString()
            << "~/gone"
            << "~";
        QTest::newRow("home itself")
            << std::optional<QString>(QStringLiteral("~")) << downloads << QString() << "~"
            << "~";
        QTest::newRow("empty: home")
            << std::optional<QString>(QString()) << downloads << QString() << "~"
            << "~";
    }

    void theLocalBrowsersFirstFolder()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, made);
        QFETCH(QString, desktopDownloads);
        QFETCH(QString, first);
        QFETCH(QString, shown);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const QString &folder : std::as_const(made))
            QVERIFY(QDir(home.path()).mkpath(folder));
        const QByteArray realHome = qgetenv("HOME");
        const QByteArray realConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", realHome);
            if (realConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", realConfig);
        });
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        if (!desktopDownloads.isEmpty()) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
            QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/" + desktopDownloads.toUtf8() + "\"\n");
        }
        // The defaults are registered as at launch, on this home.
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        if (stored)
            m_settings->defaults().set(Settings::FilesDownloadFolder, *stored);
        const auto path = [&home](const QString &tilde) {
            return QDir::cleanPath(home.path() + tilde.mid(1));
        };

        WindowFiles files(settings(), BrowserServices());
        LocalBrowser &local = files.local();
        // A missing first folder may give way before the browser is even returned: the check
        // that it is missing can end at once on a quick pool thread.
        if (first == shown)
            QCOMPARE(local.folder(), path(first));
        QTRY_COMPARE(local.folder(), path(shown));
        QTRY_VERIFY(local.watched().contains(QString()));
        QCOMPARE(local.problem(), std::nullopt);
        QVERIFY(local.history().earlier.isEmpty());

        // Made once: a later change of the setting or of its folder stays with it.
        m_settings->defaults().set(Settings::FilesDownloadFolder, QStringLiteral("/elsewhere"));
        QSignalSpy changed(&local, &LocalBrowser::folderChanged);
        local.setFolder(QStringLiteral("/tmp"));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(&files.local(), &local);
        QCOMPARE(files.local().folder(), QStringLiteral("/tmp"));
    }

    void theListPair()
    {
        WindowFiles files(settings(), BrowserServices());
        ListPair &pair = files.pair();
        QVERIFY(pair.bases().isEmpty());
        QVERIFY(pair.sent().isEmpty());
        QCOMPARE(pair.sends(), 0);
        QCOMPARE(&files.pair(), &pair);

        int left = 0;
        int right = 0;
        QSignalSpy bases(&pair, &ListPair::basesChanged);
        QSignalSpy sent(&pair, &ListPair::sentChanged);
        pair.setBases({{&left, QStringLiteral("/a")}, {&right, QStringLiteral("/b")}});
        pair.setSent({&left});
        pair.setSends(3);
        QCOMPARE(pair.bases().value(&right), QStringLiteral("/b"));
        QCOMPARE(bases.count(), 1);
        QCOMPARE(sent.count(), 1);

        // Closing the file side leaves the pair as it is.
        files.close();
        QCOMPARE(pair.bases().size(), 2);

        pair.reset();
        QVERIFY(pair.bases().isEmpty());
        QVERIFY(pair.sent().isEmpty());
        QCOMPARE(pair.sends(), 3);
        QCOMPARE(bases.count(), 2);
        QCOMPARE(sent.count(), 2);
    }

    // Control sockets ------------------------------------------------------------------

    void enteringTheSameServerTwiceGivesOneSocket()
    {
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        const auto first = files.enter(host);
        QVERIFY(first);
        QCOMPARE(files.enter(host), first);
        QCOMPARE(files.mine(), QSet<QString>{*first});
        QCOMPARE(WindowFiles::logins().value(*first), host.destination());

        Host otherPort = host;
        otherPort.port = host.port + 1;
        const auto second = files.enter(otherPort);
        QVERIFY(second);
        QVERIFY(*second != *first);
        QCOMPARE(files.mine().size(), 2);

        WindowFiles otherWindow(settings(), BrowserServices());
        const auto elsewhere = otherWindow.enter(host);
        QVERIFY(elsewhere);
        QVERIFY(*elsewhere != *first);
        QCOMPARE(WindowFiles::logins().size(), 3);
    }

    void closingEndsTheWindowsMasters()
    {
        const Host host = fixtureServer();
        WindowFiles files(settings(), BrowserServices());
        const auto socket = files.enter(host);
        QVERIFY(socket);
        QVERIFY(startMaster(host, *socket));
        QVERIFY(masterAnswers(host, *socket));

        QSignalSpy ended(&files, &WindowFiles::ended);
        files.close();
        QVERIFY(files.mine().isEmpty());
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!WindowFiles::logins().contains(*socket));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(*socket), QuillmereTryMs);
        QVERIFY(!masterAnswers(host, *socket));
    }

    void closingEndsBothServersAfterTheirBrowsersClosed()
    {
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        Host other = fixtureServer();
        other.address = QStringLiteral("localhost");
        FileBrowser *first = files.browser(host);
        FileBrowser *second = files.besideBrowser(other);
        QVERIFY(started(*first));
        QVERIFY(started(*second));
        const QString firstSocket = first->session().socket();
        const QString secondSocket = second->session().socket();
        QVERIFY(firstSocket != secondSocket);
        QVERIFY(masterAnswers(host, firstSocket));
        QVERIFY(masterAnswers(other, secondSocket));

        // When the sockets are told to exit, both browsers have finished closing.
        const QPointer<FileBrowser> firstBrowser(first);
        const QPointer<FileBrowser> secondBrowser(second);
        const QUuid firstId = first->id();
        const QUuid secondId = second->id();
        bool closedFirst = false;
        connect(&files, &WindowFiles::ended, this, [&] {
            closedFirst = !BrowserPanels::all().contains(firstId) &&
                          !BrowserPanels::all().contains(secondId) &&
                          (!firstBrowser || !firstBrowser->session().isConnected()) &&
                          (!secondBrowser || !secondBrowser->session().isConnected());
        });
        QSignalSpy ended(&files, &WindowFiles::ended);
        files.close();
        QVERIFY(!files.beside());
        QVERIFY(files.browsers().isEmpty());
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(closedFirst);
        QVERIFY(!WindowFiles::logins().contains(firstSocket));
        QVERIFY(!WindowFiles::logins().contains(secondSocket));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(firstSocket) && !QFile::exists(secondSocket),
                                 QuillmereTryMs);
        QTRY_VERIFY(!firstBrowser && !secondBrowser);
    }

    void closingAWindowLeavesOtherWindowsMasters()
    {
        const Host host = fixtureServer();
        WindowFiles working(settings(), BrowserServices());
        const auto socket = working.enter(host);
        QVERIFY(socket);
        QVERIFY(startMaster(host, *socket));

        // A window without a file side ends nothing.
        WindowFiles empty(settings(), BrowserServices());
        QSignalSpy ended(&empty, &WindowFiles::ended);
        const QHash<QString, QString> before = WindowFiles::logins();
        empty.close();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(WindowFiles::logins(), before);

        WindowFiles sameServer(settings(), BrowserServices());
        QVERIFY(sameServer.enter(host));
        sameServer.close();

        QCOMPARE(WindowFiles::logins().value(*socket), host.destination());
        QVERIFY(masterAnswers(host, *socket));
        QVERIFY(QFile::exists(*socket));
    }

    void quittingEndsEveryMaster()
    {
        const Host host = fixtureServer();
        WindowFiles first(settings(), BrowserServices());
        WindowFiles second(settings(), BrowserServices());
        const auto firstSocket = first.enter(host);
        const auto secondSocket = second.enter(host);
        QVERIFY(firstSocket && secondSocket);
        QVERIFY(startMaster(host, *firstSocket));
        QVERIFY(startMaster(host, *secondSocket));

        WindowFiles::endAll();
        QVERIFY(WindowFiles::logins().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(*firstSocket) && !QFile::exists(*secondSocket),
                                 QuillmereTryMs);
        QVERIFY(!masterAnswers(host, *firstSocket));

        // The windows close after quitting ended their masters: nothing is left to end.
        first.close();
        second.close();
        QVERIFY(WindowFiles::logins().isEmpty());
    }

    // A changed key gets a master of its own; the panes' sessions on the old one go on.
    void aChangedKeyStartsAMasterOfItsOwn()
    {
        WindowFiles files(settings(), BrowserServices());
        const Host host = fixtureServer();
        FileBrowser *browser = files.browser(host);
        const QString socket = browser->session().socket();

        // A pane logs in first: its ssh starts the master, the browser joins it.
        QProcess *pane = startEcho(host, socket);
        QVERIFY(pane);
        QVERIFY(echoes(*pane, "before"));
        QVERIFY(started(*browser));
        const qint64 oldMaster = m_sshd.masterPid(socket);
        QVERIFY(oldMaster > 0);
        const QString keyFile = m_sshd.dir() + QStringLiteral("/client_ed25519");

        Host edited = host;
        edited.keyPath = keyFile;
        FileBrowser *replacement = files.browser(edited);
        QVERIFY(replacement != browser);
        QCOMPARE(replacement->session().socket(), socket);
        // The old master stops listening: the socket goes, the pane's session goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(socket), QuillmereTryMs);
        QVERIFY(echoes(*pane, "between"));
        QVERIFY(started(*replacement));

        // A master of its own (started by the new connection, with its options) listens on
        // the same path: joining the old one would have found the old master there.
        const qint64 newMaster = m_sshd.masterPid(socket);
        QVERIFY(newMaster > 0);
        QVERIFY(newMaster != oldMaster);
        // The pane's session is still there, on the old master.
        QVERIFY(echoes(*pane, "after"));
        QCOMPARE(::kill(pid_t(oldMaster), 0), 0);
        QVERIFY(replacement->session().isConnected());

        // Closing the window ends the new master; the pane's session ends the old one.
        QSignalSpy ended(&files, &WindowFiles::ended);
        files.close();
        QTRY_COMPARE(ended.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(socket), QuillmereTryMs);
        pane->closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(pane->state() == QProcess::NotRunning, QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(oldMaster), 0) != 0, QuillmereTryMs);
    }
};

QTEST_GUILESS_MAIN(TestWindowFiles)
#include "tst_windowfiles.moc"
