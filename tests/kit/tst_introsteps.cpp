/*
 * Drives a widget that shows numbered pages one at a time with a single button below them. Each
 * test passes the page() factory, which builds a page from its index, and most pass a callback
 * that counts how often the end was reached. The button advances until the last page, where it
 * reads "Start" and calls the callback instead. Pages are recognised by a named label, so the
 * tests see which index was really built.
 */
#include "kit/ui/IntroSteps.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

namespace {
// A page that names its index and holds a check box (which does not take Return).
QWidget *page(int index)
{
    // Created without a parent; the widget under test is expected to take the page in.
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    auto *label = new QLabel(QStringLiteral("page %1").arg(index), widget);
    label->setObjectName(QStringLiteral("name"));
    layout->addWidget(label);
    layout->addWidget(new QCheckBox(QStringLiteral("option"), widget));
    return widget;
}

QString shownPage(const IntroSteps &steps)
{
    auto *label = steps.currentPage()->findChild<QLabel *>(QStringLiteral("name"));
    // A missing label gives an empty string, so the comparison in the test fails with a message
    // instead of crashing.
    return label ? label->text() : QString();
}
} // namespace

class TestIntroSteps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startIsClamped_data();
    void startIsClamped();
    void continueMovesForward();
    void lastPageCallsFinish();
    void returnPressesTheButton();
};

void TestIntroSteps::startIsClamped_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("button");
    // The start index is clamped to 0 through count - 1: with three pages, -3 becomes 0 and 7
    // becomes 2. Being on the last page also decides the button text.
    QTest::newRow("negative") << 3 << -3 << 0 << QStringLiteral("Continue");
    QTest::newRow("beyond the end") << 3 << 7 << 2 << QStringLiteral("Start");
    QTest::newRow("middle") << 3 << 1 << 1 << QStringLiteral("Continue");
    QTest::newRow("one page") << 1 << 0 << 0 << QStringLiteral("Start");
}

void TestIntroSteps::startIsClamped()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(QString, button);
    IntroSteps steps(count, start, {}, page);
    QCOMPARE(steps.step(), step);
    QCOMPARE(shownPage(steps), QStringLiteral("page %1").arg(step));
    QCOMPARE(steps.button()->text(), button);
    QCOMPARE(steps.size(), QSize(380, 520));
}

void TestIntroSteps::continueMovesForward()
{
    int finished = 0;
    IntroSteps steps(
        3, 0, [&] { ++finished; }, page);
    steps.button()->click();
    QCOMPARE(steps.step(), 1);
    QCOMPARE(shownPage(steps), QStringLiteral("page 1"));
    QCOMPARE(steps.button()->text(), QStringLiteral("Continue"));
    steps.button()->click();
    QCOMPARE(shownPage(steps), QStringLiteral("page 2"));
    QCOMPARE(steps.button()->text(), QStringLiteral("Start"));
    // Arriving at the last page is not finishing; that takes one more click.
    QCOMPARE(finished, 0);
    // Only the shown page is kept.
    QTRY_COMPARE(steps.findChildren<QCheckBox *>().size(), 1);
}

void TestIntroSteps::lastPageCallsFinish()
{
    int finished = 0;
    IntroSteps steps(
        2, 5, [&] { ++finished; }, page);
    // Start 5 of two pages is clamped to 1, the last. Clicks from here call the callback every
    // time and leave the very same page widget in place.
    QWidget *const last = steps.currentPage();
    steps.button()->click();
    QCOMPARE(finished, 1);
    QCOMPARE(steps.step(), 1);
    QCOMPARE(steps.currentPage(), last);
    steps.button()->click();
    QCOMPARE(finished, 2);
}

void TestIntroSteps::returnPressesTheButton()
{
    int finished = 0;
    IntroSteps steps(
        2, 0, [&] { ++finished; }, page);
    steps.show();
    // Keyboard focus is given only within an active window, so the focus check below depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&steps));

    // From a control of the page that does not take Return.
    auto *option = steps.currentPage()->findChild<QCheckBox *>();
    option->setFocus();
    QTRY_VERIFY(option->hasFocus());
    QTest::keyClick(option, Qt::Key_Return);
    QCOMPARE(steps.step(), 1);

    // The focus left with the old page; Return still reaches the button.
    QWidget *focus = QApplication::focusWidget();
    // Sending the key to whatever holds the focus mimics real typing. A null here would mean the
    // focus was lost together with the old page.
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Return);
    QCOMPARE(finished, 1);
}

QTEST_MAIN(TestIntroSteps)
#include "tst_introsteps.moc"
