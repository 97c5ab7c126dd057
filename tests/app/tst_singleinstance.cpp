/*
 * Runs single-instance startup against a private message bus, from both sides: as the process that
 * gets the free name and as one that finds it taken. Each side has its own named connection to
 * that bus, while the process's session bus connection serves as the neutral observer and caller.
 * The comparisons hold only because both reach the same bus. The name is shared by the tests that
 * claim it, so one that leaves it owned breaks the next. Further tests check, without any bus
 * traffic, which tokens are read from the environment and which are accepted from a caller.
 */
#include "PrivateBus.h"
#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Another program holding the name, on its own connection and thread so that it can answer
// while the start under test waits: it answers Activate, or keeps the caller waiting.
class OtherHolder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Set before the object moves to its thread; the slot only reads it there.
    bool answers = true;
    // Written on the holder's thread without a lock, so the test reads this and the call count
    // only after that thread has ended.
    QVariantMap received;
    int calls = 0;

public Q_SLOTS:
    // QtDBus fills in the trailing message itself, so callers see a method taking just the map.
    // The slot is exported because it is scriptable, which is the only kind the test registers.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData, const QDBusMessage &message)
    {
        // Counted before the choice to answer, so a call left hanging still shows as one call.
        ++calls;
        received = platformData;
        if (!answers)
            message.setDelayedReply(true); // and never reply
    }
};

} // namespace

// Qt Test runs the slots in the order they are declared, and the bus started by the first one
// serves all the others.
class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void claimsAFreeName();
    void laterStartHandsOver_data();
    void laterStartHandsOver();
    void withoutBusRunsAlone();
    void platformData_data();
    void platformData();
    void accepted_data();
    void accepted();
    void activateTakesOnlyTokens();

private:
    PrivateBus bus;
};

void TestSingleInstance::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so none of them runs without the
    // private bus.
    QVERIFY2(bus.start(), qPrintable(bus.error()));
}

void TestSingleInstance::claimsAFreeName()
{
    {
        const QDBusConnection connection =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("first"));
        SingleInstance instance(connection);
        QCOMPARE(instance.claim(), SingleInstance::Outcome::Primary);
        // Both sides are the unique connection name the bus hands out, which proves that this very
        // connection owns the service.
        QCOMPARE(
            QDBusConnection::sessionBus().interface()->serviceOwner(SingleInstance::ServiceName),
            connection.baseService());

        // A later start calls it: the running one is told, with the later start's tokens.
        QSignalSpy activated(&instance, &SingleInstance::activated);
        QDBusMessage call =
            QDBusMessage::createMethodCall(SingleInstance::ServiceName, SingleInstance::ObjectPath,
                                           SingleInstance::Interface, QStringLiteral("Activate"));
        QVariantMap data{{QStringLiteral("activation-token"), QStringLiteral("t-1")}};
        call << data;
        // The instance lives on this thread, so a blocking call would stop the event loop that has
        // to deliver Activate to it. The signal can't slip by before the wait below either, as
        // delivery needs that loop.
        const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        QVERIFY(activated.wait(QuillmereTryMs));
        QCOMPARE(activated.constFirst().constFirst().toMap(), data);
        QDBusPendingCallWatcher watcher(pending);
        // Blocking is fine by now: the slot has run, and only its reply is outstanding. The check
        // after it shows that the caller got a proper reply and not just that the signal was
        // emitted.
        watcher.waitForFinished();
        QVERIFY2(!watcher.isError(), qPrintable(watcher.error().message()));
    }
    // The block above has destroyed the instance and the connection handle. A connection closes
    // only when its last handle is gone, and the bus frees the name after that, hence the retrying
    // check.
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstance::ServiceName));
}

void TestSingleInstance::laterStartHandsOver_data()
{
    QTest::addColumn<bool>("exported");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<SingleInstance::Outcome>("outcome");
    QTest::newRow("the running instance answers")
        << true << true << SingleInstance::Outcome::HandedOver;
    QTest::newRow("the running instance hangs")
        << true << false << SingleInstance::Outcome::NoAnswer;
    // The name has an owner but no object at the path, so the call can't reach the holder and its
    // "answers" value plays no part.
    QTest::newRow("another program holds the name")
        << false << true << SingleInstance::Outcome::NoAnswer;
}

void TestSingleInstance::laterStartHandsOver()
{
    QFETCH(bool, exported);
    QFETCH(bool, answers);
    QFETCH(SingleInstance::Outcome, outcome);

    QThread thread;
    thread.start();
    // A failed check returns from the function at once, and destroying a QThread that still runs
    // aborts the program. On the normal path the thread has already ended and this does nothing
    // more.
    const auto stopThread = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });
    OtherHolder holder;
    holder.answers = answers;
    holder.moveToThread(&thread);
    const auto disconnect = qScopeGuard([] {
        QDBusConnection::disconnectFromBus(QStringLiteral("later"));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    });
    {
        QDBusConnection other =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("other"));
        if (exported)
            QVERIFY(other.registerObject(SingleInstance::ObjectPath, &holder,
                                         QDBusConnection::ExportScriptableSlots));
        QVERIFY(other.registerService(SingleInstance::ServiceName));

        const QDBusConnection later =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("later"));
        SingleInstance instance(later);
        // A made-up environment keeps the test independent of tokens in the one it was started
        // from.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wl-token"));
        QCOMPARE(instance.claim(environment, 300), outcome);
        if (outcome != SingleInstance::Outcome::HandedOver)
            QVERIFY(!instance.detail().isEmpty());
        // The later start neither took the name nor left its object behind.
        QCOMPARE(
            QDBusConnection::sessionBus().interface()->serviceOwner(SingleInstance::ServiceName),
            other.baseService());
        QVERIFY(!later.objectRegisteredAt(SingleInstance::ObjectPath));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("later"));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    // Ending the thread before the checks below makes the holder's fields readable here without a
    // race.
    thread.quit();
    thread.wait();
    QCOMPARE(holder.calls, exported ? 1 : 0);
    if (exported)
        QCOMPARE(holder.received.value(QStringLiteral("activation-token")).toString(),
                 QStringLiteral("wl-token"));
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstance::ServiceName));
}

void TestSingleInstance::withoutBusRunsAlone()
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("no-bus-%1").arg(QCoreApplication::applicationPid()));
    QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + path, QStringLiteral("none"));
    // Checks the premise: nothing listens at that path, so the outcome below comes from having no
    // bus.
    QVERIFY(!none.isConnected());
    SingleInstance instance(none);
    QCOMPARE(instance.claim(), SingleInstance::Outcome::Alone);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

void TestSingleInstance::platformData_data()
{
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QVariantMap>("data");
    // A null column leaves its variable unset, so this row and the next tell an unset variable
    // from one set to nothing. Both must give an empty map.
    QTest::newRow("none") << QString() << QString() << QVariantMap();
    QTest::newRow("empty values") << QString("") << QString("") << QVariantMap();
    QTest::newRow("wayland") << QString("abc") << QString()
                             << QVariantMap{{QStringLiteral("activation-token"), "abc"}};
    QTest::newRow("both") << QString("abc") << QString("id_1")
                          << QVariantMap{{QStringLiteral("activation-token"), "abc"},
                                         {QStringLiteral("desktop-startup-id"), "id_1"}};
}

void TestSingleInstance::platformData()
{
    QFETCH(QString, wayland);
    QFETCH(QString, x11);
    QFETCH(QVariantMap, data);
    QProcessEnvironment environment;
    if (!wayland.isNull())
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), wayland);
    if (!x11.isNull())
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), x11);
    QCOMPARE(SingleInstance::platformData(environment), data);
}

// Any program on the session bus may call Activate: of what it sends, only the two tokens are
// taken, and only as short printable words.
void TestSingleInstance::accepted_data()
{
    QTest::addColumn<QVariant>("token");
    QTest::addColumn<bool>("taken");
    // Exactly at the limit; the row "one too long" adds a single character to it, so the pair pins
    // the boundary.
    const QString longest(SingleInstance::MaxTokenLength, QLatin1Char('a'));
    QTest::newRow("startup id") << QVariant(QStringLiteral("launcher-42-host-quillmere-0_TIME123"))
                                << true;
    QTest::newRow("wayland token") << QVariant(QStringLiteral("b2f7:9c_1-x.Y=")) << true;
    QTest::newRow("longest") << QVariant(longest) << true;
    QTest::newRow("one too long") << QVariant(longest + QLatin1Char('a')) << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("line break") << QVariant(QStringLiteral("id\nLD_PRELOAD=/tmp/x.so")) << false;
    QTest::newRow("carriage return") << QVariant(QStringLiteral("id\r")) << false;
    // The colon and equals sign also occur in the accepted wayland token, so neither of them is
    // the reason for the refusal.
    QTest::newRow("blank") << QVariant(QStringLiteral("remove: ID=x")) << false;
    QTest::newRow("quote") << QVariant(QStringLiteral("a\"b")) << false;
    QTest::newRow("backslash") << QVariant(QStringLiteral("a\\b")) << false;
    QTest::newRow("control") << QVariant(QStringLiteral("a\x1b[2Jb")) << false;
    QTest::newRow("not ASCII") << QVariant(QStringLiteral("caf\u00e9")) << false;
    QTest::newRow("bytes") << QVariant(QByteArray("abc")) << false;
    // QVariant would turn 42 into the printable text "42", so this row fails if the value is
    // converted before its type is checked.
    QTest::newRow("number") << QVariant(42) << false;
}

void TestSingleInstance::accepted()
{
    QFETCH(QVariant, token);
    QFETCH(bool, taken);
    for (const QString &key :
         {QStringLiteral("activation-token"), QStringLiteral("desktop-startup-id")}) {
        const QVariantMap data{{key, token}, {QStringLiteral("other"), QStringLiteral("x")}};
        // A refused token loses its key altogether instead of staying with an empty value, and
        // "other" is dropped in either case.
        const QVariantMap expected = taken ? QVariantMap{{key, token.toString()}} : QVariantMap();
        QCOMPARE(SingleInstance::accepted(data), expected);
    }
}

void TestSingleInstance::activateTakesOnlyTokens()
{
    const QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("tokens"));
    // Declared before the instance, so it runs after the instance is destroyed. There is no wait
    // for the name to be freed, since this is the last test; one added after it that claims the
    // name would need that wait.
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("tokens")); });
    SingleInstance instance(connection);
    QCOMPARE(instance.claim(), SingleInstance::Outcome::Primary);
    QSignalSpy activated(&instance, &SingleInstance::activated);
    QDBusMessage call =
        QDBusMessage::createMethodCall(SingleInstance::ServiceName, SingleInstance::ObjectPath,
                                       SingleInstance::Interface, QStringLiteral("Activate"));
    // One bad token, one good and one unknown key in the same call: the bad one must neither
    // suppress the signal nor take the good one with it.
    call << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("a\nb")},
                        {QStringLiteral("desktop-startup-id"), QStringLiteral("id_TIME5")},
                        {QStringLiteral("other"), QStringLiteral("x")}};
    QDBusConnection::sessionBus().asyncCall(call);
    QVERIFY(activated.wait(QuillmereTryMs));
    QCOMPARE(activated.constFirst().constFirst().toMap(),
             (QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("id_TIME5")}}));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
