#include "AwaitTask.h"
#include "KeyringFixture.h"
#include "platform/Keyring.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The keyring's refusals, from a real keyring (gnome-keyring-daemon on the private session bus
// of the test run) and from a bus that is not there: each with its code and the store's own
// message.
class TestKeyring : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<KeyringFixture> m_keyring;
    QTemporaryDir m_empty;

private Q_SLOTS:
    void init()
    {
        m_keyring = std::make_unique<KeyringFixture>();
        QVERIFY2(m_keyring->start(), qPrintable(m_keyring->error()));
        QVERIFY2(m_keyring->store(QStringLiteral("item"), "s3cret",
                                  {QStringLiteral("service"), QStringLiteral("x")}),
                 qPrintable(m_keyring->error()));
    }

    void cleanup() { m_keyring.reset(); }

private:
    std::optional<SecurityFailure> refusal()
    {
        try {
            awaitTask(Keyring::lookup(QStringLiteral("service"), QStringLiteral("x")));
        } catch (const SecurityFailure &failure) {
            return failure;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    // First, before any lookup: GLib shares one session bus connection in a process for as
    // long as anything still holds it, so once a lookup has connected, a later one may reuse
    // that connection whatever the bus address says by then.
    void noSessionBus()
    {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_empty.path()) + "/no-bus");
        const std::optional<SecurityFailure> failure = refusal();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(failure);
        QCOMPARE(failure->code(), SecurityFailure::Code::Unavailable);
        QCOMPARE(failure->message(),
                 QStringLiteral("Could not connect: No such file or directory"));
    }

    // The unlock prompt cannot be answered here, so the item stays locked.
    void itemStaysLocked()
    {
        QCOMPARE(awaitTask(Keyring::lookup(QStringLiteral("service"), QStringLiteral("x"))),
                 std::optional<QByteArray>("s3cret"));
        QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
        const std::optional<SecurityFailure> failure = refusal();
        QVERIFY(failure);
        QCOMPARE(failure->code(), SecurityFailure::Code::Locked);
        QCOMPARE(failure->message(), QStringLiteral("Cannot get secret of a locked object"));
    }
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
