#include "kit/ui/MainMenu.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// The standard menu bar: its menus, items and keys; Edit items act on the focused widget.
class TestMainMenu : public QObject {
    Q_OBJECT

private:
    static QAction *find(QMenuBar *bar, const QString &shown)
    {
        for (QAction *action : bar->findChildren<QAction *>()) {
            if (action->iconText() == shown)
                return action;
        }
        return nullptr;
    }

    // The menu of the item is about to open.
    static void openMenuOf(QMenuBar *bar, const QString &shown)
    {
        QAction *item = find(bar, shown);
        for (QAction *top : bar->actions()) {
            if (top->menu()->actions().contains(item))
                Q_EMIT top->menu()->aboutToShow();
        }
    }

    // Chooses an item as a person does: its menu opens first.
    static void choose(QMenuBar *bar, const QString &shown)
    {
        openMenuOf(bar, shown);
        find(bar, shown)->trigger();
    }

    static QStringList enabledEditItems(QMenuBar *bar)
    {
        QStringList enabled;
        for (const char *item : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}) {
            if (find(bar, QString::fromLatin1(item))->isEnabled())
                enabled << QString::fromLatin1(item);
        }
        return enabled;
    }

private Q_SLOTS:
    void menusAndItems()
    {
        std::unique_ptr<QMenuBar> bar(MainMenu::make(QStringLiteral("Foo"), {}, {}));
        QStringList menus;
        QStringList items;
        for (QAction *top : bar->actions()) {
            menus << top->iconText();
            for (QAction *item : top->menu()->actions())
                items << (item->isSeparator() ? QStringLiteral("-") : item->iconText());
        }
        QCOMPARE(menus, (QStringList{QStringLiteral("Foo"), QStringLiteral("Edit"),
                                     QStringLiteral("Window")}));
        QCOMPARE(items.join(QLatin1Char('|')),
                 QStringLiteral("About Foo|-|Settings…|-|Quit Foo|Undo|Redo|-|Cut|Copy|Paste|"
                                "Select All|Minimize|Close"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("About") << QStringLiteral("About Foo") << QKeySequence();
        QTest::newRow("Settings") << QStringLiteral("Settings…") << Shortcuts::Settings;
        QTest::newRow("Quit") << QStringLiteral("Quit Foo") << Shortcuts::Quit;
        QTest::newRow("Undo") << QStringLiteral("Undo") << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("Redo") << QStringLiteral("Redo")
                              << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QTest::newRow("Cut") << QStringLiteral("Cut") << QKeySequence(Qt::CTRL | Qt::Key_X);
        QTest::newRow("Copy") << QStringLiteral("Copy") << QKeySequence(Qt::CTRL | Qt::Key_C);
        QTest::newRow("Paste") << QStringLiteral("Paste") << QKeySequence(Qt::CTRL | Qt::Key_V);
        QTest::newRow("Select All")
            << QStringLiteral("Select All") << QKeySequence(Qt::CTRL | Qt::Key_A);
        QTest::newRow("Minimize") << QStringLiteral("Minimize") << Shortcuts::Minimize;
        QTest::newRow("Close") << QStringLiteral("Close") << Shortcuts::CloseWindow;
    }

    void keys()
    {
        QFETCH(QString, item);
        QFETCH(QKeySequence, key);
        std::unique_ptr<QMenuBar> bar(MainMenu::make(QStringLiteral("Foo"), {}, {}));
        QAction *action = find(bar.get(), item);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key);
    }

    void nameShowsLiterally()
    {
        const QString name = QStringLiteral("R&D <i>tools</i>");
        std::unique_ptr<QMenuBar> bar(MainMenu::make(name, {}, {}));
        QCOMPARE(bar->actions().value(0)->iconText(), name);
        QVERIFY(find(bar.get(), QStringLiteral("About R&D <i>tools</i>")));
        QVERIFY(find(bar.get(), QStringLiteral("Quit R&D <i>tools</i>")));
    }

    void settingsAndAboutCallTheirFunctions()
    {
        int settings = 0;
        int about = 0;
        std::unique_ptr<QMenuBar> bar(MainMenu::make(
            QStringLiteral("Foo"), [&] { ++settings; }, [&] { ++about; }));
        find(bar.get(), QStringLiteral("Settings…"))->trigger();
        QCOMPARE(settings, 1);
        QCOMPARE(about, 0);
        find(bar.get(), QStringLiteral("About Foo"))->trigger();
        QCOMPARE(about, 1);
    }

    void editItemsActOnTheFocusedField()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QMenuBar *bar = MainMenu::make(QStringLiteral("Foo"), {}, {}, &window);
        layout->setMenuBar(bar);
        auto *field = new QLineEdit(&window);
        layout->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("hello"));

        choose(bar, QStringLiteral("Select All"));
        QCOMPARE(field->selectedText(), QStringLiteral("hello"));
        choose(bar, QStringLiteral("Cut"));
        QCOMPARE(field->text(), QString());
        choose(bar, QStringLiteral("Undo"));
        QCOMPARE(field->text(), QStringLiteral("hello"));
        choose(bar, QStringLiteral("Redo"));
        QCOMPARE(field->text(), QString());
        choose(bar, QStringLiteral("Paste"));
        QCOMPARE(field->text(), QStringLiteral("hello"));
    }

    // An item is enabled only while the focus widget can take it; the focus moving, the menu
    // opening and the item's key each bring it up to date.
    void editItemsFollowTheFocus()
    {
        QGuiApplication::clipboard()->clear();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QMenuBar *bar = MainMenu::make(QStringLiteral("Foo"), {}, {}, &window);
        layout->setMenuBar(bar);
        auto *plain = new QWidget(&window);
        plain->setFocusPolicy(Qt::StrongFocus);
        auto *field = new QLineEdit(&window);
        layout->addWidget(plain);
        layout->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        plain->setFocus();
        QTRY_VERIFY(plain->hasFocus());
        QCOMPARE(enabledEditItems(bar), QStringList());
        for (const char *item : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
            find(bar, QString::fromLatin1(item))->trigger();
        QVERIFY(plain->hasFocus());

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(enabledEditItems(bar), QStringList());
        field->setText(QStringLiteral("hello"));
        openMenuOf(bar, QStringLiteral("Cut"));
        QCOMPARE(enabledEditItems(bar), QStringList{QStringLiteral("Select All")});

        // The item's key, offered before it is matched: the field takes it itself here.
        field->selectAll();
        QKeyEvent copyKey(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::sendEvent(field, &copyKey);
        QCOMPARE(enabledEditItems(bar),
                 (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy")}));
    }

    void closeClosesTheActiveWindow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QMenuBar *bar = MainMenu::make(QStringLiteral("Foo"), {}, {}, &window);
        layout->setMenuBar(bar);
        window.show();
        QApplication::setActiveWindow(&window);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        find(bar, QStringLiteral("Close"))->trigger();
        QVERIFY(!window.isVisible());
    }

    void quitEndsTheApplication()
    {
        std::unique_ptr<QMenuBar> bar(MainMenu::make(QStringLiteral("Foo"), {}, {}));
        QTimer::singleShot(0, find(bar.get(), QStringLiteral("Quit Foo")), &QAction::trigger);
        // Should quitting not work, the loop ends with another code instead of hanging.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
