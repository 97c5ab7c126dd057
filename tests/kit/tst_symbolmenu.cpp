/*
 * Builds menu items with SymbolMenu and tool buttons with SymbolButton, then reads their
 * properties and triggers them as a click would. The data-driven tests take their rows from the
 * function of the same name ending in _data. Items made without a parent sit in a unique_ptr,
 * while the first test hands its item to a menu to check how long the function lives. The toggle
 * test goes through a temporary settings store and reads the stored value back after each trigger.
 */
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "kit/ui/SymbolButton.h"
#include "kit/ui/SymbolMenu.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

// Menu items that run a function: once per trigger, for as long as the item lives; with a
// symbol's icon or none; titles shown as given.
class TestSymbolMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOncePerTriggerWhileTheItemLives()
    {
        // The use count tells whether the item still holds its function: one reference is this
        // variable, the other is the copy captured by the lambda.
        auto count = std::make_shared<int>(0);
        QMenu menu;
        {
            QAction *item = SymbolMenu::item(
                QStringLiteral("Count"), QStringLiteral("gearshape"), QKeySequence(),
                [count] { ++*count; }, &menu);
            menu.addAction(item);
        }
        // Only the menu holds the item now.
        QAction *item = menu.actions().value(0);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(*count, 1);
        item->trigger();
        QCOMPARE(*count, 2);
        // The function goes with the item.
        QCOMPARE(count.use_count(), 2);
        // Deleting a QAction also takes it out of its menu, so the menu does not delete it a
        // second time.
        delete item;
        QCOMPARE(count.use_count(), 1);
    }

    void symbolAndKey_data()
    {
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("symbol and key")
            << std::optional<QString>(QStringLiteral("power")) << Shortcuts::Quit << true;
        QTest::newRow("no symbol, no key") << std::optional<QString>() << QKeySequence() << false;
        // A symbol that cannot be resolved still gives a working item, only without an icon.
        QTest::newRow("unknown symbol")
            << std::optional<QString>(QStringLiteral("no.such.symbol")) << QKeySequence() << false;
    }

    void symbolAndKey()
    {
        QFETCH(std::optional<QString>, symbol);
        QFETCH(QKeySequence, key);
        QFETCH(bool, hasIcon);
        std::unique_ptr<QAction> item(SymbolMenu::item(QStringLiteral("Item"), symbol, key, {}));
        QCOMPARE(!item->icon().isNull(), hasIcon);
        QCOMPARE(item->shortcut(), key);
        // Holds for the rows without an icon too, so an icon given later by show() is not hidden.
        QVERIFY(item->isIconVisibleInMenu());
        item->trigger(); // no function: nothing happens
    }

    void showReplacesOnlyTheIcon()
    {
        // Captured by reference, so it has to be declared before the item and outlive it.
        int calls = 0;
        std::unique_ptr<QAction> item(SymbolMenu::item(QStringLiteral("Item"), std::nullopt,
                                                       Shortcuts::Settings, [&] { ++calls; }));
        // The icon is set and then cleared; the shortcut, title and function must survive both
        // steps.
        SymbolMenu::show(QStringLiteral("info.circle"), item.get());
        QVERIFY(!item->icon().isNull());
        SymbolMenu::show(std::nullopt, item.get());
        QVERIFY(item->icon().isNull());
        QCOMPARE(item->shortcut(), Shortcuts::Settings);
        QCOMPARE(item->iconText(), QStringLiteral("Item"));
        item->trigger();
        QCOMPARE(calls, 1);
    }

    void titlesShowLiterally_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("ampersand") << QStringLiteral("Save & Quit");
        QTest::newRow("mnemonic-like") << QStringLiteral("&Open");
        QTest::newRow("double ampersand") << QStringLiteral("a && b");
        QTest::newRow("markup") << QStringLiteral("<b>bold</b> &amp;");
    }

    void titlesShowLiterally()
    {
        // In an action's text a single ampersand marks a mnemonic and a double one stands for a
        // literal ampersand. "&Open" therefore has to be held as "&&Open" to read back unchanged;
        // held as given, it would read "Open" and answer to Alt+O.
        QFETCH(QString, title);
        std::unique_ptr<QAction> item(SymbolMenu::item(title, std::nullopt, QKeySequence(), {}));
        // What a menu draws, with mnemonic markers taken out, is the title itself.
        QCOMPARE(item->iconText(), title);
        QVERIFY(QKeySequence::mnemonic(item->text()).isEmpty());
    }

    void toggleShowsAndStoresTheSetting_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void toggleShowsAndStoresTheSetting()
    {
        QFETCH(bool, stored);
        TempSettings settings;
        // Stored before the item is made, so its first check mark can only come from the settings.
        settings->set(Settings::FilesCompare, stored);
        std::unique_ptr<QAction> item(SymbolMenu::toggle(
            QStringLiteral("Compare & Sort"), settings.defaults(), Settings::FilesCompare));
        QVERIFY(item->isCheckable());
        QCOMPARE(item->isChecked(), stored);
        QCOMPARE(item->iconText(), QStringLiteral("Compare & Sort"));
        // Triggering a checkable action flips it, so two triggers lead back to the starting value.
        item->trigger();
        QCOMPARE(settings.reopen().get(Settings::FilesCompare), !stored);
        item->trigger();
        QCOMPARE(settings.reopen().get(Settings::FilesCompare), stored);
    }

    void symbolButtonsAreNamed()
    {
        std::unique_ptr<QToolButton> plain(
            SymbolButton::make(QStringLiteral("xmark"), QStringLiteral("Dismiss")));
        // With no visible text, the label has to reach the user through the accessible name and
        // the tooltip.
        QVERIFY(plain->autoRaise());
        QVERIFY(!plain->icon().isNull());
        QCOMPARE(plain->accessibleName(), QStringLiteral("Dismiss"));
        QCOMPARE(plain->toolTip(), QStringLiteral("Dismiss"));
        QVERIFY(plain->text().isEmpty());

        std::unique_ptr<QToolButton> labelled(
            SymbolButton::labelled(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                                   QStringLiteral("Refresh (F5)")));
        // Here the visible text doubles as the accessible name, and the longer wording goes to the
        // tooltip alone.
        QCOMPARE(labelled->text(), QStringLiteral("Refresh"));
        QCOMPARE(labelled->accessibleName(), QStringLiteral("Refresh"));
        QCOMPARE(labelled->toolTip(), QStringLiteral("Refresh (F5)"));
    }
};

QTEST_MAIN(TestSymbolMenu)
#include "tst_symbolmenu.moc"
