/*
 * Clicks the login checkbox and checks it against the entry file that LoginItem reports. The setup
 * points XDG_CONFIG_HOME at a temporary folder before the tests run, so the entry is written and
 * deleted there. Each test leaves the entry removed, and the second one needs that for its
 * unchecked start.
 */
#include "kit/LoginItem.h"
#include "kit/ui/LoginItemToggle.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// Runs in a config folder of its own.
class TestLoginItemToggle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void togglingWritesAndRemoves();
    void refreshesWhenAWindowIsActivated();

private:
    QTemporaryDir m_config;
};

void TestLoginItemToggle::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestLoginItemToggle::togglingWritesAndRemoves()
{
    LoginItemToggle row;
    QCOMPARE(row.toggle()->text(), QStringLiteral("Open at login"));
    QVERIFY(!row.toggle()->isChecked());
    // A child of a window that isn't shown is never visible, so the check below means something
    // only after this.
    row.show();
    QVERIFY(!row.approvalLine()->isVisible());

    row.toggle()->click();
    QVERIFY(row.toggle()->isChecked());
    QVERIFY(QFile::exists(LoginItem::entryPath()));
    QVERIFY(LoginItem::isOn());
    QVERIFY(!row.approvalLine()->isVisible());

    row.toggle()->click();
    QVERIFY(!row.toggle()->isChecked());
    QVERIFY(!QFile::exists(LoginItem::entryPath()));
}

void TestLoginItemToggle::refreshesWhenAWindowIsActivated()
{
    LoginItemToggle row;
    row.show();
    QVERIFY(QTest::qWaitForWindowActive(&row));
    QVERIFY(!row.toggle()->isChecked());

    // Changed elsewhere; shows when one of our windows becomes active again.
    LoginItem::set(true);
    // The write alone leaves the box as it was; the change below therefore comes from the
    // activation.
    QVERIFY(!row.toggle()->isChecked());
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(row.toggle()->isChecked());

    LoginItem::set(false);
    row.activateWindow();
    QTRY_VERIFY(!row.toggle()->isChecked());
}

QTEST_MAIN(TestLoginItemToggle)
#include "tst_loginitemtoggle.moc"
