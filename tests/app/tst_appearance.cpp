#include "PrivateBus.h"
#include "TempSettings.h"
#include "app/ColorSchemePortal.h"
#include "app/ui/Appearance.h"
#include "kit/AppearanceSettings.h"
#include "kit/ui/SchemePalette.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QThread>

namespace {

// A settings portal of the test's own, on its own connection and thread so that it answers
// while the application waits for it. It knows one setting: the colour scheme.
class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test's thread writes it while Read() loads it in the portal's thread.
    QAtomicInteger<uint> scheme = 0;

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant Read(const QString &group, const QString &key)
    {
        // Another setting has no preference to tell.
        const bool asked = group == ColorSchemePortal::Namespace && key == ColorSchemePortal::Key;
        const uint value = asked ? scheme.loadRelaxed() : 0;
        // As the real portal answers: the value inside one more variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void chosenOrDesktop_data();
    void chosenOrDesktop();
    void followsTheDesktopLive();
    void portalValues_data();
    void portalValues();

private:
    void startPortal();
    void stopPortal();
    // Tells the application of a new colour scheme and waits until it has heard it.
    void changeScheme(uint scheme);
    static bool paletteIsDark() { return SchemePalette::isDark(QApplication::palette()); }

    PrivateBus bus;
    QThread thread;
    Portal portal;
    bool portalRunning = false;
};

void TestAppearance::initTestCase()
{
    QVERIFY2(bus.start(), qPrintable(bus.error()));
    thread.start();
    // D-Bus calls run in the thread of the registered object, so after this move Read() can answer
    // while the main thread is blocked waiting for the reply.
    portal.moveToThread(&thread);
}

void TestAppearance::cleanupTestCase()
{
    // The portal leaves the bus before its thread ends; otherwise a call could still arrive for an
    // object whose event loop no longer runs.
    stopPortal();
    thread.quit();
    thread.wait();
}

void TestAppearance::startPortal()
{
    if (portalRunning)
        return;
    // The name "portal" is how stopPortal() and changeScheme() find this same connection again.
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    // The object goes on the bus before the service name, so whoever sees the name can already
    // call the object.
    QVERIFY(connection.registerObject(ColorSchemePortal::Path, &portal,
                                      QDBusConnection::ExportScriptableSlots));
    QVERIFY(connection.registerService(ColorSchemePortal::Service));
    portalRunning = true;
}

void TestAppearance::stopPortal()
{
    if (!portalRunning)
        return;
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    portalRunning = false;
    // The bus gives up the name some time after the disconnect. Waiting here keeps the next "no
    // portal" row from still finding the service.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        ColorSchemePortal::Service));
}

void TestAppearance::changeScheme(uint scheme)
{
    // Stored before the signal goes out, so that a Read() made in answer to the signal gives the
    // same value as the signal.
    portal.scheme.storeRelaxed(scheme);
    // A listener of the test's own hears the signal as the application does.
    ColorSchemePortal listener(QDBusConnection::sessionBus());
    // The spy must exist before the signal is sent, or a quick delivery could be missed and the
    // wait below would time out.
    QSignalSpy heard(&listener, &ColorSchemePortal::prefersDarkChanged);
    QDBusMessage signal = QDBusMessage::createSignal(
        ColorSchemePortal::Path, ColorSchemePortal::Interface, QStringLiteral("SettingChanged"));
    signal << QString(ColorSchemePortal::Namespace) << QString(ColorSchemePortal::Key)
           << QVariant::fromValue(QDBusVariant(scheme));
    // Sent on the portal's own connection, so startPortal() must have run first.
    QVERIFY(QDBusConnection(QStringLiteral("portal")).send(signal));
    QVERIFY(heard.wait(QuillmereTryMs));
    QCoreApplication::processEvents();
}

void TestAppearance::chosenOrDesktop_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<int>("scheme"); // -1: no portal
    QTest::addColumn<bool>("dark");
    // A null string, unlike an empty one, marks the rows where the setting is not written at all.
    const QString absent;
    // Four values that follow the desktop, with four desktop states each, make 16 rows. "Dark" is
    // among them: with its capital letter it does not count as the choice "dark", so without a
    // portal the result is light.
    for (const QString &follows :
         {absent, QStringLiteral("mac"), QStringLiteral("Dark"), QStringLiteral("system")}) {
        const QByteArray name = follows.isNull() ? "absent" : follows.toUtf8();
        QTest::newRow(name + ", no portal") << follows << -1 << false;
        QTest::newRow(name + ", no preference") << follows << 0 << false;
        QTest::newRow(name + ", desktop dark") << follows << 1 << true;
        QTest::newRow(name + ", desktop light") << follows << 2 << false;
    }
    // A choice of light or dark wins over the opposite desktop scheme and needs no portal.
    QTest::newRow("light, desktop dark") << QStringLiteral("light") << 1 << false;
    QTest::newRow("light, no portal") << QStringLiteral("light") << -1 << false;
    QTest::newRow("dark, desktop light") << QStringLiteral("dark") << 2 << true;
    QTest::newRow("dark, no portal") << QStringLiteral("dark") << -1 << true;
}

void TestAppearance::chosenOrDesktop()
{
    QFETCH(QString, appearance);
    QFETCH(int, scheme);
    QFETCH(bool, dark);
    if (scheme < 0) {
        stopPortal();
    } else {
        // Set before the portal starts, so that the first answer already carries this row's
        // scheme.
        portal.scheme.storeRelaxed(uint(scheme));
        startPortal();
    }
    TempSettings settings(TempSettings::ProductDefaults);
    if (!appearance.isNull())
        settings->set(Settings::Appearance, appearance);
    // Start from the other palette, so that the result is this apply's.
    QApplication::setPalette(SchemePalette::of(!dark));

    Appearance look(settings.defaults(), QDBusConnection::sessionBus());
    look.apply();
    QCOMPARE(look.isDark(), dark);
    QCOMPARE(paletteIsDark(), dark);
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

void TestAppearance::followsTheDesktopLive()
{
    portal.scheme.storeRelaxed(2);
    startPortal();
    TempSettings settings(TempSettings::ProductDefaults);
    Appearance look(settings.defaults(), QDBusConnection::sessionBus());
    look.apply();
    QVERIFY(!paletteIsDark());

    changeScheme(1);
    QTRY_VERIFY(paletteIsDark());
    changeScheme(0);
    QTRY_VERIFY(!paletteIsDark());

    // A chosen appearance holds while the desktop changes, and the desktop's latest choice
    // applies as soon as it is followed again.
    settings->set(Settings::Appearance, QStringLiteral("light"));
    look.apply();
    // changeScheme() returns after the signal was heard and the waiting events were processed, so
    // the next check can look at once for a palette that must not have changed.
    changeScheme(1);
    QVERIFY(!paletteIsDark());
    settings->set(Settings::Appearance, QStringLiteral("mac"));
    look.apply();
    // No signal follows the one for scheme 1, so the dark palette has to come from the scheme
    // already known or asked for again.
    QTRY_VERIFY(paletteIsDark());
}

void TestAppearance::portalValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    // Puts a value inside one more D-Bus variant; calling it twice gives the nesting that
    // Portal::Read answers with.
    const auto wrapped = [](const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("dark") << QVariant(uint(1)) << true;
    QTest::newRow("light") << QVariant(uint(2)) << false;
    QTest::newRow("no preference") << QVariant(uint(0)) << false;
    // Only 1 means dark; a number outside the known ones counts as no preference.
    QTest::newRow("unknown number") << QVariant(uint(7)) << false;
    QTest::newRow("dark in a variant") << wrapped(uint(1)) << true;
    QTest::newRow("dark in two variants") << wrapped(wrapped(uint(1))) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("dark")) << false;
    QTest::newRow("nothing") << QVariant() << false;
}

void TestAppearance::portalValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QCOMPARE(ColorSchemePortal::isDark(value), dark);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
