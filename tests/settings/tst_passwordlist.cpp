/*
 * Checks the editable list of password references through its widgets: typing and clicking on one
 * side, the reported passwords and the caption on the other. A list is filled by setPasswords() or
 * the add button, and its rows are then found again through rows(), since adding and removing
 * change them. The caption has two states, a help text in the placeholder colour and a warning,
 * and the tests check that it moves between them as references change.
 */
#include "TestHosts.h"
#include "settings/ui/PasswordList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The fields of a row are told apart by their object names, "name" and "reference". The result is
// null if the row has no such field.
QLineEdit *field(QWidget *row, const char *name)
{
    return row->findChild<QLineEdit *>(QLatin1String(name));
}

// Must equal the widget's text word for word, since the tests compare it both where it has to show
// and where it must not.
const QString Warning =
    QStringLiteral("Every reference starts with keychain://, op:// or bw://, followed by a name.");

} // namespace

// The password-reference list on the offscreen platform: its rows, the changes it reports and
// the caption that warns about a reference of no known form.
class TestPasswordList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyListShowsTheHelp()
    {
        PasswordList list;
        list.show();
        QVERIFY(list.rows().isEmpty());
        QVERIFY(list.addButton()->isVisible());
        QCOMPARE(list.addButton()->text(), QStringLiteral("Add Password"));
        QVERIFY(!list.warns());
        QVERIFY(list.caption()->text().startsWith(QStringLiteral("Keyring: keychain://NAME")));
        // Two line breaks make three lines of help.
        QCOMPARE(list.caption()->text().count(QLatin1Char('\n')), 2);
        QCOMPARE(list.caption()->foregroundRole(), QPalette::PlaceholderText);
    }

    void typedReferenceSetsTheCaption_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warns");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("keychain") << QStringLiteral("keychain://server") << false;
        QTest::newRow("1Password") << QStringLiteral("op://vault/item/password") << false;
        QTest::newRow("Bitwarden") << QStringLiteral("bw://item") << false;
        // A known scheme isn't enough; a name has to follow it.
        QTest::newRow("op:// alone") << QStringLiteral("op://") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("BW://item") << true;
        QTest::newRow("no scheme") << QStringLiteral("hunter2") << true;
        QTest::newRow("double-quoted") << QStringLiteral("\"bw://item\"") << false;
        // Spaces around the quotes and the quotes themselves are ignored when the reference is
        // judged.
        QTest::newRow("single-quoted, spaces") << QStringLiteral("  'op://v/i/f' ") << false;
        // With the quotes taken off nothing is left, which counts as an empty field and doesn't
        // warn.
        QTest::newRow("only quotes") << QStringLiteral("\"\"") << false;
        QTest::newRow("scheme inside quotes only") << QStringLiteral("\"bw://\"") << true;
    }
    void typedReferenceSetsTheCaption()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warns);
        PasswordList list;
        QSignalSpy changes(&list, &PasswordList::passwordsChanged);
        list.show();
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(list.rows().size(), 1);
        // A row just added has an empty reference, which must not warn before the user has typed.
        QVERIFY(!list.warns());
        QLineEdit *ref = field(list.rows().constFirst(), "reference");
        ref->setFocus();
        QTest::keyClicks(ref, typed);
        // The text is reported exactly as typed, with its quotes and spaces, even where the
        // warning ignores them.
        QCOMPARE(list.passwords().constFirst().ref, typed);
        QCOMPARE(list.warns(), warns);
        QCOMPARE(list.caption()->text() == Warning, warns);
        QCOMPARE(list.caption()->foregroundRole() == QPalette::PlaceholderText, !warns);
        QCOMPARE(changes.size(), 1 + int(typed.size()));
        QCOMPARE(changes.constLast().constFirst().value<QList<Host::Password>>(), list.passwords());
    }

    void rowsShowTheirReference()
    {
        PasswordList list;
        list.setPasswords(
            {TestHosts::password(QStringLiteral("root"), QStringLiteral("keychain://a"))});
        list.show();
        QWidget *row = list.rows().constFirst();
        QCOMPARE(field(row, "name")->text(), QStringLiteral("root"));
        QCOMPARE(field(row, "name")->width(), 110);
        QCOMPARE(field(row, "name")->placeholderText(), QStringLiteral("root"));
        QCOMPARE(field(row, "reference")->placeholderText(),
                 QStringLiteral("keychain://…, op://… or bw://…"));
        auto *remove = row->findChild<QToolButton *>(QStringLiteral("remove"));
        QCOMPARE(remove->toolTip(), QStringLiteral("Remove this password"));
        // The cursor stands at the end after the text was set, so the typed 2 is appended.
        QTest::keyClicks(field(row, "name"), QStringLiteral("2"));
        QCOMPARE(list.passwords().constFirst().name, QStringLiteral("root2"));
    }

    void removingKeepsTheOrder()
    {
        // The first and last entries share a name, so only the position or the reference tells
        // which one was removed. The bad one in the middle is the only cause of the warning.
        const QList<Host::Password> start{
            TestHosts::password(QStringLiteral("same"), QStringLiteral("keychain://a")),
            TestHosts::password(QStringLiteral("bad"), QStringLiteral("op://")),
            TestHosts::password(QStringLiteral("same"), QStringLiteral("bw://c")),
        };
        PasswordList list;
        list.setPasswords(start);
        list.show();
        QVERIFY(list.warns());
        QCOMPARE(list.passwords(), start);
        // Created after setPasswords(), so only the removal is counted.
        QSignalSpy changes(&list, &PasswordList::passwordsChanged);
        QTest::mouseClick(list.rows().at(1)->findChild<QToolButton *>(QStringLiteral("remove")),
                          Qt::LeftButton);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(list.passwords(), (QList<Host::Password>{start.at(0), start.at(2)}));
        QCOMPARE(list.rows().size(), 2);
        QCOMPARE(field(list.rows().at(1), "reference")->text(), QStringLiteral("bw://c"));
        QVERIFY(!list.warns());
        // Removed from the end, so the remaining row still has index 0 for the next click.
        QTest::mouseClick(list.rows().at(1)->findChild<QToolButton *>(QStringLiteral("remove")),
                          Qt::LeftButton);
        QTest::mouseClick(list.rows().at(0)->findChild<QToolButton *>(QStringLiteral("remove")),
                          Qt::LeftButton);
        QVERIFY(list.passwords().isEmpty());
        QVERIFY(list.rows().isEmpty());
        QCOMPARE(list.caption()->foregroundRole(), QPalette::PlaceholderText);
    }

    void removingTheLastBadRowBringsBackTheHelp()
    {
        PasswordList list;
        // Text without a scheme warns as soon as it is set, without any typing.
        list.setPasswords({TestHosts::password(QString(), QStringLiteral("secret"))});
        list.show();
        QCOMPARE(list.caption()->text(), Warning);
        QTest::mouseClick(list.rows().at(0)->findChild<QToolButton *>(QStringLiteral("remove")),
                          Qt::LeftButton);
        QVERIFY(list.caption()->text() != Warning);
        QCOMPARE(list.caption()->foregroundRole(), QPalette::PlaceholderText);
    }
};

QTEST_MAIN(TestPasswordList)
#include "tst_passwordlist.moc"
