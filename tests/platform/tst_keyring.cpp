#include "AwaitTask.h"
#include "KeyringFixture.h"
#include "platform/Keyring.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(SecurityFailure::Code)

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

    void refusals_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QByteArray>("bus");
        QTest::addColumn<SecurityFailure::Code>("code");
        QTest::addColumn<QString>("message");
        // The unlock prompt cannot be answered here, so the item stays locked.
        QTest::newRow("item stays locked") << true << QByteArray() << SecurityFailure::Code::Locked
                                           << "Cannot get secret of a locked object";
        QTest::newRow("no session bus")
            << false << QByteArray("no-bus") << SecurityFailure::Code::Unavailable
            << "Could not connect: No such file or directory";
    }

    void refusals()
    {
        QFETCH(bool, locked);
        QFETCH(QByteArray, bus);
        QFETCH(SecurityFailure::Code, code);
        QFETCH(QString, message);
        QCOMPARE(awaitTask(Keyring::lookup(QStringLiteral("service"), QStringLiteral("x"))),
                 std::optional<QByteArray>("s3cret"));
        if (locked)
            QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS",
                    "unix:path=" + QFile::encodeName(m_empty.path()) + '/' + bus);
        std::optional<SecurityFailure> refusal;
        try {
            awaitTask(Keyring::lookup(QStringLiteral("service"), QStringLiteral("x")));
        } catch (const SecurityFailure &failure) {
            refusal = failure;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(refusal);
        QCOMPARE(refusal->code(), code);
        QCOMPARE(refusal->message(), message);
    }
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
