#include "AwaitTask.h"
#include "KeyringFixture.h"
#include "model/Secrets.h"

#include <QCoroTask>
#include <QTest>
#include <memory>

// "keychain://" references read from a real keyring: gnome-keyring-daemon on the private
// session bus of the test run, a fresh one for every test.
namespace {

// One stored item: the attribute it is found by, that attribute's value, and the secret.
struct Item {
    QString attribute;
    QString value;
    QByteArray secret;
};

QString await(QCoro::Task<QString> task)
{
    try {
        return awaitTask(std::move(task));
    } catch (const Secrets::Failure &failure) {
        return QStringLiteral("failed: ") + failure.message();
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Item>)

class TestSecretsKeychain : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<KeyringFixture> m_keyring;

private Q_SLOTS:
    void init()
    {
        m_keyring = std::make_unique<KeyringFixture>();
        QVERIFY2(m_keyring->start(), qPrintable(m_keyring->error()));
    }

    void cleanup() { m_keyring.reset(); }

    void readsItems_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        const QList<Item> none;
        QTest::newRow("password item by service")
            << QList<Item>{{"service", "x", "s3cret"}} << "keychain://x"
            << "s3cret";
        QTest::newRow("internet password item by server")
            << QList<Item>{{"server", "x", "inet"}} << "keychain://x"
            << "inet";
        QTest::newRow("password item wins over internet password")
            << QList<Item>{{"server", "x", "inet"}, {"service", "x", "generic"}} << "keychain://x"
            << "generic";
        QTest::newRow("other names do not match")
            << QList<Item>{{"service", "xy", "a"}, {"server", "X", "b"}} << "keychain://x"
            << "failed: No keyring item found named \"x\".";
        QTest::newRow("nothing stored") << none << "keychain://my server"
                                        << "failed: No keyring item found named \"my server\".";
        QTest::newRow("nothing trimmed")
            << QList<Item>{{"service", "x", " pass word \n"}} << "keychain://x"
            << " pass word \n";
        QTest::newRow("invalid UTF-8 replaced")
            << QList<Item>{{"service", "x", "caf\xe9"}} << "keychain://x"
            << "caf\uFFFD";
        QTest::newRow("name with spaces and accents")
            << QList<Item>{{"service", "Büro Server", "b"}} << "keychain://Büro Server"
            << "b";
    }

    void readsItems()
    {
        QFETCH(QList<Item>, items);
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        int n = 0;
        for (const Item &item : items) {
            // Other attributes, such as the account, do not matter for the lookup.
            const QStringList attributes{item.attribute, item.value, QStringLiteral("account"),
                                         QStringLiteral("account %1").arg(++n)};
            QVERIFY2(m_keyring->store(QStringLiteral("item %1").arg(n), item.secret, attributes),
                     qPrintable(m_keyring->error()));
        }
        QCOMPARE(await(Secrets::read(reference, std::nullopt)), expected);
    }

    void lockedKeyringStopsAtTheFirstQuery()
    {
        // The password item sits in the login keyring, which gets locked; an internet
        // password item of the same name sits in the session keyring, which stays open.
        QVERIFY(m_keyring->store(QStringLiteral("generic"), "generic",
                                 {QStringLiteral("service"), QStringLiteral("x")}));
        QVERIFY2(m_keyring->store(QStringLiteral("internet"), "inet",
                                  {QStringLiteral("server"), QStringLiteral("x")},
                                  QStringLiteral("session")),
                 qPrintable(m_keyring->error()));
        QCOMPARE(await(Secrets::read(QStringLiteral("keychain://x"), std::nullopt)),
                 QStringLiteral("generic"));
        QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
        // The unlock prompt cannot be answered here, so the item stays locked and the read
        // fails with the keyring's own message, without trying the internet password.
        QCOMPARE(await(Secrets::read(QStringLiteral("keychain://x"), std::nullopt)),
                 QStringLiteral("failed: Cannot get secret of a locked object"));
    }
};

QTEST_GUILESS_MAIN(TestSecretsKeychain)
#include "tst_secretskeychain.moc"
