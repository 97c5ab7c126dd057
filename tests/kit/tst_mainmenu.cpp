#include "kit/ui/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// An Edit menu kept in step with what its items act on: told when the focus moves, when the
// menu is about to open and when one of its items' keys is pressed in its window, and only
// while its context lives.
class TestMainMenu : public QObject {
    Q_OBJECT

private:
    // A window with a menu bar whose Edit menu has Copy (Ctrl+C), two fields, and a second
    // window with a field of its own.
    struct Windows {
        Windows()
        {
            auto *layout = new QVBoxLayout(&window);
            auto *bar = new QMenuBar(&window);
            layout->setMenuBar(bar);
            edit = bar->addMenu(QStringLiteral("Edit"));
            edit->addAction(QStringLiteral("Copy"))
                ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
            first = new QLineEdit(&window);
            second = new QLineEdit(&window);
            layout->addWidget(first);
            layout->addWidget(second);
            elsewhere = new QLineEdit(&other);
            other.show();
            window.show();
            QApplication::setActiveWindow(&window);
        }

        QWidget window;
        QWidget other;
        QMenu *edit;
        QLineEdit *first;
        QLineEdit *second;
        QLineEdit *elsewhere;
    };

    static void press(QWidget *widget, Qt::Key key)
    {
        QKeyEvent event(QEvent::ShortcutOverride, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

private Q_SLOTS:
    void tells_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("told");
        QTest::newRow("focus moves") << "focus" << true;
        QTest::newRow("menu about to open") << "open" << true;
        QTest::newRow("item's key in its window") << "key" << true;
        QTest::newRow("other key in its window") << "other key" << false;
        QTest::newRow("item's key in another window") << "key elsewhere" << false;
    }

    void tells()
    {
        QFETCH(QString, what);
        QFETCH(bool, told);
        Windows windows;
        windows.first->setFocus();
        QTRY_VERIFY(windows.first->hasFocus());
        int calls = 0;
        QObject context;
        MainMenu::followEdits(windows.edit, &context, [&calls] { ++calls; });
        if (what == QLatin1String("focus")) {
            windows.second->setFocus();
            QTRY_VERIFY(windows.second->hasFocus());
        } else if (what == QLatin1String("open")) {
            Q_EMIT windows.edit->aboutToShow();
        } else if (what == QLatin1String("key")) {
            press(windows.first, Qt::Key_C);
        } else if (what == QLatin1String("other key")) {
            press(windows.first, Qt::Key_B);
        } else if (what == QLatin1String("key elsewhere")) {
            press(windows.elsewhere, Qt::Key_C);
        }
        QCOMPARE(calls > 0, told);
    }

    void stopsWithItsContext()
    {
        Windows windows;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        MainMenu::followEdits(windows.edit, context.get(), [&calls] { ++calls; });
        Q_EMIT windows.edit->aboutToShow();
        QCOMPARE(calls, 1);
        context.reset();
        Q_EMIT windows.edit->aboutToShow();
        press(windows.first, Qt::Key_C);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
