/*
 * Builds a password bar from a list of name and reference pairs and checks which buttons it
 * offers, what each choice emits and which part of it takes the mouse. Buttons are found by object
 * name, so those names are part of what is tested. One password gives a direct button, several
 * give a menu button, and none leaves just the two fixed buttons. Signal spies stand in for the
 * code that would act on a choice.
 */
#include "terminal/ui/PasswordBar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Fills in name and ref alone; anything else in Host::Password keeps its default.
Host::Password password(const QString &name, const QString &ref)
{
    Host::Password result;
    result.name = name;
    result.ref = ref;
    return result;
}
} // namespace

class TestPasswordBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onePasswordIsTheDefaultButton()
    {
        // Name and reference are cleaned for the title and the action alike.
        PasswordBar bar({password(QString(), QStringLiteral(" \"op://Work/web1/password\"\n"))});
        auto *button = bar.findChild<QPushButton *>(QStringLiteral("password"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("web1"));
        QVERIFY(button->isDefault());
        QVERIFY(!bar.findChild<QPushButton *>(QStringLiteral("choosePassword")));

        // A spy records only what is emitted after it is made, so it has to precede the click.
        QSignalSpy chosen(&bar, &PasswordBar::passwordChosen);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("op://Work/web1/password"));

        // Return chooses it once the bar holds the focus.
        bar.show();
        // The click above is delivered straight to the widget, shown or not, but keyboard focus
        // needs an exposed and active window.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.activateWindow();
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        // The spy still holds the mouse click, so Return brings the count to 2.
        QCOMPARE(chosen.size(), 2);
    }

    void severalPasswordsMakeAMenuInOrder()
    {
        // Three ways to a title: a name to trim that holds special characters, no name at all, and
        // a name that wins over its reference.
        PasswordBar bar(
            {password(QStringLiteral("  Root & <b>Admin</b> "), QStringLiteral("keychain://root")),
             password(QString(), QStringLiteral("bw://db")),
             password(QStringLiteral("Global"), QStringLiteral("op://V/x/password"))});
        QVERIFY(!bar.findChild<QPushButton *>(QStringLiteral("password")));
        auto *choose = bar.findChild<QPushButton *>(QStringLiteral("choosePassword"));
        QVERIFY(choose);
        QCOMPARE(choose->text(), QStringLiteral("Choose Password"));
        QVERIFY(choose->menu());
        const QList<QAction *> rows = choose->menu()->actions();
        QCOMPARE(rows.size(), 3);
        // "&" is no mnemonic and markup is text: the menu shows both literally.
        QCOMPARE(rows.at(0)->text(), QStringLiteral("Root && <b>Admin</b>"));
        QCOMPARE(rows.at(1)->text(), QStringLiteral("db"));
        QCOMPARE(rows.at(2)->text(), QStringLiteral("Global"));

        QSignalSpy chosen(&bar, &PasswordBar::passwordChosen);
        // Triggering the action directly avoids opening the popup menu.
        rows.at(1)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("bw://db"));
    }

    void noPasswordsLeaveOnlyPasteAndNotNow()
    {
        PasswordBar bar({});
        QVERIFY(!bar.findChild<QPushButton *>(QStringLiteral("password")));
        QVERIFY(!bar.findChild<QPushButton *>(QStringLiteral("choosePassword")));
        auto *paste = bar.findChild<QPushButton *>(QStringLiteral("autofill"));
        auto *later = bar.findChild<QPushButton *>(QStringLiteral("notNow"));
        QVERIFY(paste && later);
        QCOMPARE(paste->text(), QStringLiteral("Paste Password…"));
        QCOMPARE(later->text(), QStringLiteral("Not Now"));
        // The label is searched for by its text among all labels of the bar.
        bool found = false;
        for (QLabel *label : bar.findChildren<QLabel *>())
            found = found || label->text() == QStringLiteral("Password requested");
        QVERIFY(found);

        QSignalSpy autofill(&bar, &PasswordBar::autofillRequested);
        QSignalSpy notNow(&bar, &PasswordBar::notNow);
        QTest::mouseClick(paste, Qt::LeftButton);
        QTest::mouseClick(later, Qt::LeftButton);
        QCOMPARE(autofill.size(), 1);
        QCOMPARE(notNow.size(), 1);
    }

    // The bar spans the pane's width, but only its capsule in the middle is the bar's: the
    // terminal beside it keeps its clicks.
    void onlyTheCapsuleTakesClicks()
    {
        QWidget pane;
        pane.resize(1200, 400);
        // The pane owns the bar and deletes it at the end of the test. No layout is set, so the
        // bar gets its width by hand.
        PasswordBar &bar = *new PasswordBar({}, &pane);
        bar.resize(1200, bar.sizeHint().height());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *capsule = bar.findChild<QWidget *>(QStringLiteral("capsule"));
        QVERIFY(capsule);
        QVERIFY(capsule->width() < 1000);
        QCOMPARE(capsule->geometry().center().x(), bar.rect().center().x());
        QCOMPARE(capsule->geometry().top(), 16);
        QVERIFY(bar.mask().contains(capsule->geometry().center()));
        // A capsule under 1000 wide and centred in 1200 starts right of x = 99, so x = 8 is beside
        // it. Its right edge plus 40 stays below 1140, still inside the bar, so the mask alone
        // excludes that point.
        QVERIFY(!bar.mask().contains(QPoint(8, bar.height() / 2)));
        QVERIFY(!bar.mask().contains(QPoint(capsule->geometry().right() + 40, bar.height() / 2)));
    }

    void clicksLeaveTheFocusWhereItWas()
    {
        QWidget window;
        auto *field = new QWidget(&window);
        // A plain QWidget takes no focus by default; without this policy setFocus() would do
        // nothing.
        field->setFocusPolicy(Qt::StrongFocus);
        auto *bar = new PasswordBar({password(QString(), QStringLiteral("bw://db"))}, &window);
        // Moves the bar below the field's default area of 100 by 30, so the two do not overlap.
        bar->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("notNow")), Qt::LeftButton);
        QVERIFY(field->hasFocus());
    }
};

// The .moc include must follow, because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestPasswordBar)
#include "tst_passwordbar.moc"
