#include "PrivateBus.h"
#include "ProcessRun.h"
#include "QueuedEvents.h"
#include "TempSettings.h"
#include "app/SingleInstance.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuillmereApp.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/IntroWindow.h"
#include "kit/ui/SidebarSettings.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "settings/ui/SettingsView.h"
#include "settings/ui/SnippetsPane.h"

#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#endif

// The program as a person starts it: the real executable on a private session bus, each
// start with folders of its own.
class TestQuillmereApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void askpassEndsAtOnce_data();
    void askpassEndsAtOnce();
    void secondStartHandsOver();
    void secondStartShowsTheList();
    void closingTheLastWindowQuits();
    void settingsRequestsAreAnswered();
    void activateShowsTheList_data();
    void activateShowsTheList();
    void tokensAreNotKept();
    void introOpensAfterTheList();
    void startupIdUnderX();
    void unwritableSettingsAreReported();
    void unreadableSettingsAreReported_data();
    void unreadableSettingsAreReported();

private:
    // An environment whose settings and home are in `folder`.
    static QProcessEnvironment environmentIn(const QString &folder);
    static bool nameTaken();
    // The message boxes showing.
    static QList<QMessageBox *> warnings();

    PrivateBus bus;
};

void TestQuillmereApp::initTestCase()
{
    QVERIFY2(bus.start(), qPrintable(bus.error()));
}

QProcessEnvironment TestQuillmereApp::environmentIn(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder + QStringLiteral("/state"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("QUILLMERE_ASKPASS"));
    return environment;
}

bool TestQuillmereApp::nameTaken()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstance::ServiceName);
}

void TestQuillmereApp::askpassEndsAtOnce_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("empty") << QString();
    QTest::newRow("named") << QStringLiteral("web 1");
}

void TestQuillmereApp::askpassEndsAtOnce()
{
    QFETCH(QString, server);
    QTemporaryDir home;
    QProcessEnvironment environment = environmentIn(home.path());
    environment.insert(QStringLiteral("QUILLMERE_ASKPASS"), server);
    // Without a display there is no one to ask: the question fails before anything else.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const ProcessRun run =
        ProcessRun::run(QStringLiteral(QUILLMERE_EXECUTABLE), {}, {}, QuillmereTryMs, environment);
    QVERIFY(run.started && !run.timedOut);
    QCOMPARE(run.exitCode, 1);
    // No setting written, no name taken.
    QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QVERIFY(!nameTaken());
}

void TestQuillmereApp::secondStartHandsOver()
{
    QTemporaryDir firstHome;
    QProcess first;
    first.setProcessEnvironment(environmentIn(firstHome.path()));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(nameTaken(), QuillmereTryMs);

    QTemporaryDir secondHome;
    const ProcessRun second = ProcessRun::run(QStringLiteral(QUILLMERE_EXECUTABLE), {}, {},
                                              QuillmereTryMs, environmentIn(secondHome.path()));
    QVERIFY(second.started && !second.timedOut);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    // The second start wrote nothing of its own.
    QVERIFY(QDir(secondHome.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(nameTaken());

    first.terminate();
    QVERIFY(first.waitForFinished());
    QTRY_VERIFY(!nameTaken());
}

// A later start of the program shows the server list of the running one, whatever other
// windows are open: opened, no longer minimized, in front.
void TestQuillmereApp::secondStartShowsTheList()
{
    TempSettings settings(TempSettings::ProductDefaults);
    // Only the application's own windows: the first-run intro has its own test.
    settings->set(Settings::IntroSeen, true);
    QuillmereApp app(settings.defaults());
    SingleInstance instance(QDBusConnection::sessionBus());
    QCOMPARE(instance.claim(), SingleInstance::Outcome::Primary);
    connect(&instance, &SingleInstance::activated, &app,
            [&app](const QVariantMap &data) { app.activate(data); });

    app.showHosts();
    QTRY_VERIFY(app.hosts().isVisible());
    HostListWindow *kept = &app.hosts();
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    app.hosts().showMinimized();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);

    QTemporaryDir secondHome;
    QProcess second;
    second.setProcessEnvironment(environmentIn(secondHome.path()));
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    QVERIFY(finished.wait(QuillmereTryMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    QCOMPARE(&app.hosts(), kept);
    QTRY_VERIFY(!app.hosts().isMinimized());
    QVERIFY(app.hosts().isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &app.hosts());
    QVERIFY(other.isVisible());
}

// With no Dock to bring it back, the application quits when its last window closes (the
// quit's own questions are tested with it).
void TestQuillmereApp::closingTheLastWindowQuits()
{
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    QuillmereApp app(settings.defaults());
    app.showHosts();
    QWidget other;
    other.show();
    QTRY_VERIFY(app.hosts().isVisible());
    QVERIFY(app.hosts().close());
    QCoreApplication::processEvents();
    QVERIFY(!app.openWindows().quitting());
    QVERIFY(other.close());
    QTRY_VERIFY(app.openWindows().quitting());
    QVERIFY(!app.hosts().isVisible());
}

// While the application runs, every "Settings…" is answered: the settings window comes, on the
// pane asked for.
void TestQuillmereApp::settingsRequestsAreAnswered()
{
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    {
        QuillmereApp app(settings.defaults());
        QVERIFY(SettingsRequest::instance().answered());
        SettingsRequest::instance().open(settings.defaults(), SettingsPane::Snippets);
        SettingsView *view = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<SettingsView *>(window))
                view = found;
        }
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(qobject_cast<SnippetsPane *>(view->content()->detailView()));
    }
    QVERIFY(!SettingsRequest::instance().answered());
}

// Asked for by another start, the server list shows whatever else is open.
void TestQuillmereApp::activateShowsTheList_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("closed") << QStringLiteral("closed");
    QTest::newRow("minimized") << QStringLiteral("minimized");
    QTest::newRow("behind another window") << QStringLiteral("behind");
}

void TestQuillmereApp::activateShowsTheList()
{
    QFETCH(QString, list);
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    QuillmereApp app(settings.defaults());
    app.showHosts();
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    if (list == QLatin1String("closed"))
        app.hosts().hide();
    else if (list == QLatin1String("minimized"))
        app.hosts().showMinimized();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QCOMPARE(app.windowToRaise(), &other);

    app.activate();
    QVERIFY(app.hosts().isVisible());
    QVERIFY(!app.hosts().isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), &app.hosts());
    QVERIFY(other.isVisible());
}

// A later start's tokens go with the list's one activation: they are not left in the
// environment for the program's children (every ssh it starts) to inherit.
void TestQuillmereApp::tokensAreNotKept()
{
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    QuillmereApp app(settings.defaults());
    app.activate({{QStringLiteral("activation-token"), QStringLiteral("wl-token-1")},
                  {QStringLiteral("desktop-startup-id"), QStringLiteral("launch-1_TIME5")}});
    QVERIFY(app.hosts().isVisible());
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), {});
    QVERIFY(child.waitForFinished());
    const QByteArray inherited = child.readAllStandardOutput();
    QVERIFY(!inherited.contains("wl-token-1"));
    QVERIFY(!inherited.contains("launch-1_TIME5"));
}

// Under X11 the list that comes forward carries the startup id a launcher gave the start
// that asked for it, for the window manager to let it take the focus (run under Xvfb by its
// own test).
// A window manager stacks windows in the order they are mapped: the intro, opened when the
// list first shows, is opened once the list's own showing is done, so that it comes up over
// the list, not under it.
void TestQuillmereApp::introOpensAfterTheList()
{
    TempSettings settings(TempSettings::ProductDefaults);
    QuillmereApp app(settings.defaults());
    app.hosts().show();
    QVERIFY(!IntroWindow::window());
    QTRY_VERIFY(IntroWindow::window() && IntroWindow::window()->isVisible());
    IntroWindow::window()->close();
    QVERIFY(IntroWindow::isSeen(settings.defaults()));
}

void TestQuillmereApp::startupIdUnderX()
{
#if __has_include(<xcb/xcb.h>)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11)
        QSKIP("Needs an X display (QT_QPA_PLATFORM=xcb)");
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    QuillmereApp app(settings.defaults());
    SingleInstance instance(QDBusConnection::sessionBus());
    QCOMPARE(instance.claim(), SingleInstance::Outcome::Primary);
    connect(&instance, &SingleInstance::activated, &app,
            [&app](const QVariantMap &data) { app.activate(data); });

    // The program started again on the same display, by a launcher.
    const QByteArray id("launcher-7-host-quillmere-0_TIME4242");
    QTemporaryDir secondHome;
    QProcessEnvironment environment = environmentIn(secondHome.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(id));
    QProcess second;
    second.setProcessEnvironment(environment);
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    QVERIFY(finished.wait(QuillmereTryMs));
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    QTRY_VERIFY(app.hosts().isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&app.hosts()));
    xcb_connection_t *connection = x11->connection();
    const QByteArray name("_NET_STARTUP_ID");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
        nullptr);
    QVERIFY(atom && atom->atom != XCB_ATOM_NONE);
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(app.hosts().winId()),
                                                atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr);
    free(atom);
    QVERIFY(reply);
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    QCOMPARE(value, id);
    QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
#else
    QSKIP("Built without xcb");
#endif
}

QList<QMessageBox *> TestQuillmereApp::warnings()
{
    QList<QMessageBox *> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->isVisible())
            shown.append(box);
    }
    return shown;
}

// A settings file that can't be written is told to the user, once, without a question that
// would stop the program.
void TestQuillmereApp::unwritableSettingsAreReported()
{
    TempSettings settings;
    const QString path = settings.unwritablePath();
    QVERIFY(!path.isEmpty());
    Defaults unwritable(path);
    QuillmereApp app(unwritable);
    unwritable.set(QStringLiteral("theme"), QStringLiteral("Nord"));
    QTRY_COMPARE(warnings().size(), 1);
    QMessageBox *box = warnings().first();
    QCOMPARE(box->text(), QStringLiteral("Quillmere couldn't save its settings."));
    QVERIFY2(box->informativeText().contains(path), qPrintable(box->informativeText()));
    QVERIFY(!box->isModal());
    unwritable.set(QStringLiteral("theme"), QStringLiteral("Dark"));
    // The write is queued for the next turn of the loop: it has failed again once that ran.
    runQueuedEvents();
    QCOMPARE(warnings().size(), 1);
    box->close();
}

// A stored value that can't be read is told to the user with where its text is kept, whether
// it was found before the application was made or by it.
void TestQuillmereApp::unreadableSettingsAreReported_data()
{
    QTest::addColumn<bool>("beforeTheApp");
    QTest::newRow("found by the application") << false;
    QTest::newRow("found before it") << true;
}

void TestQuillmereApp::unreadableSettingsAreReported()
{
    QFETCH(bool, beforeTheApp);
    TempSettings settings(TempSettings::ProductDefaults);
    settings->set(Settings::IntroSeen, true);
    settings->setData(Settings::Hosts, "[{\"name\": ");
    settings->setData(Settings::Snippets, "{}");
    if (beforeTheApp) {
        settings->keepBackup(Settings::Hosts);
        settings->keepBackup(Settings::Snippets);
    }
    QuillmereApp app(settings.defaults());
    QCOMPARE(app.store().hosts().size(), 0);
    QTRY_COMPARE(warnings().size(), 1);
    QMessageBox *box = warnings().first();
    QCOMPARE(box->text(), QStringLiteral("Quillmere couldn't read some of its saved settings."));
    QCOMPARE(box->informativeText(),
             QStringLiteral("It goes on without them. Their text is kept in “%1” under "
                            "hosts-backup, snippets-backup.")
                 .arg(settings.filePath()));
    box->close();
    QTRY_COMPARE(warnings().size(), 0);
}

QTEST_MAIN(TestQuillmereApp)
#include "tst_quillmereapp.moc"
