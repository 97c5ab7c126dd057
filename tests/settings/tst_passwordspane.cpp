/*
 * Drives the passwords pane with simulated clicks and keystrokes and compares three views of the
 * result: the rows on screen, the passwords in the live HostStore, and those a second HostStore
 * reads from the reopened settings. The last two can differ, because a row with an invalid
 * reference stays in the live store but is not read back. Each test builds a store and then a pane
 * over it, so the pane is destroyed before the store it was given.
 */
#include "TempSettings.h"
#include "TestHosts.h"
#include "model/HostStore.h"
#include "settings/ui/PasswordList.h"
#include "settings/ui/PasswordsPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

QLineEdit *field(QWidget *row, const char *name)
{
    // Looks the field up by object name and gives null when nothing matches, so "name" and
    // "reference" have to stay the object names the row gives its fields.
    return row->findChild<QLineEdit *>(QLatin1String(name));
}

} // namespace

// The passwords pane on the offscreen platform, over a store on temporary settings: edits go
// to the store at once, what a new start reads, and changes of the store made elsewhere.
class TestPasswordsPane : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_temp;

    Defaults &settings() { return m_temp->defaults(); }
    // The password references as the next start reads them.
    QList<Host::Password> storedPasswords() { return HostStore(m_temp->reopen()).passwords(); }

private Q_SLOTS:
    // Runs before each test function and each data row, so a row stored by one case cannot be
    // counted by the next.
    void init() { m_temp = std::make_unique<TempSettings>(); }
    void cleanup() { m_temp.reset(); }

    // A row is listed for as long as the application runs; the next start reads it only when
    // its reference is valid. An empty reference counts as valid: the row waits to be filled in.
    void addedRowIsStoredWhenItsReferenceIsValid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        // keyClicks sends no keys for an empty text, so this case checks the row just as the add
        // button leaves it.
        QTest::newRow("left empty") << QString() << true;
        QTest::newRow("scheme alone") << QStringLiteral("op://") << false;
        QTest::newRow("no scheme") << QStringLiteral("hunter2") << false;
        QTest::newRow("valid") << QStringLiteral("bw://item") << true;
    }
    void addedRowIsStoredWhenItsReferenceIsValid()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        HostStore store(settings());
        PasswordsPane pane(store);
        pane.show();
        QTest::mouseClick(pane.list()->addButton(), Qt::LeftButton);
        // The keys go straight to the field, so this test needs no active window and no focus.
        QTest::keyClicks(field(pane.list()->rows().constFirst(), "reference"), typed);

        QCOMPARE(pane.list()->rows().size(), 1);
        // The live store takes the row whether valid or not: for "hunter2" it holds one password
        // while the reopened settings give none.
        QCOMPARE(store.passwords().size(), 1);
        QCOMPARE(store.passwords().constFirst().ref, typed);
        QCOMPARE(storedPasswords().size(), stored ? 1 : 0);
        // The caption warns about every reference that is not kept.
        QCOMPARE(pane.list()->warns(), !stored);
    }

    void invalidRowIsStoredOnceItBecomesValid()
    {
        HostStore store(settings());
        PasswordsPane pane(store);
        pane.show();
        // QApplication::focusWidget() is null while no window is active, so the focus check at the
        // end depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QTest::mouseClick(pane.list()->addButton(), Qt::LeftButton);
        // A QPointer turns null if the row is deleted, so the comparison below fails if the pane
        // rebuilds its rows while the reference is typed.
        QPointer<QWidget> row = pane.list()->rows().constFirst();
        QTest::keyClicks(field(row, "name"), QStringLiteral("root"));
        QLineEdit *ref = field(row, "reference");
        ref->setFocus();
        // One slash short of a scheme, so nothing may be stored yet, although the name is already
        // filled in.
        QTest::keyClicks(ref, QStringLiteral("op:/"));
        QVERIFY(storedPasswords().isEmpty());

        QTest::keyClicks(ref, QStringLiteral("/vault/item/password"));
        const QList<Host::Password> stored = storedPasswords();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst(), store.passwords().constFirst());
        QCOMPARE(stored.constFirst().name, QStringLiteral("root"));
        QCOMPARE(stored.constFirst().ref, QStringLiteral("op://vault/item/password"));
        // Typing went on in the same row all along.
        QCOMPARE(pane.list()->rows().constFirst(), row.data());
        QCOMPARE(QApplication::focusWidget(), ref);
        // The cursor still stands after the last typed character; a field whose text was set anew
        // during typing could lose that place.
        QCOMPARE(ref->cursorPosition(), ref->text().size());
    }

    void editsReachTheStoreAndItsChangesShow()
    {
        HostStore store(settings());
        store.setPasswords(
            {TestHosts::password(QStringLiteral("root"), QStringLiteral("keychain://a")),
             TestHosts::password(QStringLiteral("deploy"), QStringLiteral("bw://b"))});
        PasswordsPane pane(store);
        pane.show();

        // The key lands at the end of the existing text, so "deploy" becomes "deploy2".
        QTest::keyClicks(field(pane.list()->rows().at(1), "name"), QStringLiteral("2"));
        QCOMPARE(store.passwords().at(1).name, QStringLiteral("deploy2"));
        QCOMPARE(storedPasswords(), store.passwords());

        QTest::mouseClick(
            pane.list()->rows().at(0)->findChild<QToolButton *>(QStringLiteral("remove")),
            Qt::LeftButton);
        QCOMPARE(store.passwords().size(), 1);
        QCOMPARE(storedPasswords(), store.passwords());

        const Host::Password elsewhere =
            TestHosts::password(QStringLiteral("web"), QStringLiteral("op://x"));
        // The new entry goes in front of the remaining "deploy2", so the pane has to follow the
        // order of the store and not just append a row.
        store.setPasswords({elsewhere, store.passwords().constFirst()});
        QCOMPARE(pane.list()->passwords(), store.passwords());
        QCOMPARE(pane.list()->rows().size(), 2);
        QCOMPARE(field(pane.list()->rows().at(0), "name")->text(), QStringLiteral("web"));
    }

    void textsShowAsTheyStand()
    {
        // Holds what a widget could take for a mnemonic, an entity or a tag. Both fields must show
        // these characters unchanged.
        const Host::Password marked = TestHosts::password(QStringLiteral("R&&D <b>ops</b>"),
                                                          QStringLiteral("op://v&amp;/<i>item"));
        HostStore store(settings());
        store.setPasswords({marked});
        PasswordsPane pane(store);
        pane.show();
        QWidget *row = pane.list()->rows().constFirst();
        QCOMPARE(field(row, "name")->displayText(), marked.name);
        QCOMPARE(field(row, "reference")->displayText(), marked.ref);
    }
};

QTEST_MAIN(TestPasswordsPane)
#include "tst_passwordspane.moc"
