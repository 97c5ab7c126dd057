/*
 * Checks two helpers for widgets inside windows. WindowAccessor reports the window its view has
 * landed in, so those cases reparent widgets and let the event loop turn before comparing the
 * recorded names. BehindWindowBlur gathers the visible backdrops of a window into a flat list of
 * numbers, read here as backdrops are hidden one by one.
 */
#include "terminal/ui/BehindWindowBlur.h"
#include "terminal/ui/WindowAccessor.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestWindowAccessor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Once per distinct window, always on a later turn of the event loop.
    void reportsEachNewWindowOnce()
    {
        QWidget first;
        first.setObjectName(QStringLiteral("first"));
        QWidget second;
        second.setObjectName(QStringLiteral("second"));
        auto *view = new QWidget;
        auto *accessor = new WindowAccessor(view);
        QStringList windows;
        connect(accessor, &WindowAccessor::windowChanged, this,
                [&](QWidget *window) { windows << window->objectName(); });

        view->setParent(&first);
        QVERIFY(windows.isEmpty()); // not from inside the move
        QTRY_COMPARE(windows, QStringList{"first"});

        view->setParent(&second);
        // Still one entry: the second move is not reported until the event loop runs.
        QCOMPARE(windows.size(), 1);
        QTRY_COMPARE(windows, (QStringList{"first", "second"}));

        view->setParent(&first);
        // "Distinct" means different from the window told last, so going back to an earlier one is
        // reported again.
        QTRY_COMPARE(windows, (QStringList{"first", "second", "first"}));
        QCOMPARE(accessor->told(), &first);

        // Out of the window and back into the same one: nothing new.
        view->setParent(nullptr);
        // Both moves happen within one turn, so by the time the report is due the window equals
        // the one told last.
        view->setParent(&first);
        // Gives a wrongly queued report its chance to arrive; without this turn the count below
        // would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(windows.size(), 3);
        // Deleted while the list still lives. Otherwise `first` would take the view with it only
        // after `windows` is gone, and the lambda holds a reference to that list.
        delete view;
    }

    // A move of a parent counts too; a window that goes is forgotten.
    void followsItsParents()
    {
        QWidget first;
        first.setObjectName(QStringLiteral("first"));
        QWidget second;
        second.setObjectName(QStringLiteral("second"));
        auto *container = new QWidget(&first);
        auto *view = new QWidget(container);
        auto *accessor = new WindowAccessor(view);
        QStringList windows;
        connect(accessor, &WindowAccessor::windowChanged, this,
                [&](QWidget *window) { windows << window->objectName(); });
        QTRY_COMPARE(windows, QStringList{"first"});
        // Only the container moves; the view keeps its parent, yet its window changes.
        container->setParent(&second);
        QTRY_COMPARE(windows, (QStringList{"first", "second"}));

        auto *third = new QWidget;
        view->setParent(third);
        QTRY_COMPARE(windows.size(), 3);
        // Taken out first, since deleting the window would delete its child view as well.
        view->setParent(nullptr);
        delete third;
        QVERIFY(!accessor->told());
        delete view;
    }

    // A window's blurred area: every backdrop shown in it, in the window's pixels.
    void blurRegionCoversTheShownBackdrops()
    {
        QWidget window;
        window.resize(400, 300);
        auto *left = new QWidget(&window);
        left->setGeometry(0, 0, 200, 300);
        auto *right = new QWidget(&window);
        right->setGeometry(200, 0, 200, 300);
        auto *leftBlur = new BehindWindowBlur(left);
        leftBlur->setGeometry(0, 0, 200, 300);
        auto *rightBlur = new BehindWindowBlur(right);
        rightBlur->setGeometry(10, 20, 100, 50);
        window.show();
        const qreal ratio = window.devicePixelRatioF();
        auto px = [ratio](int value) { return quint32(qRound(value * ratio)); };
        // Four numbers for each backdrop: x, y, width, height. The right one sits at 10 inside a
        // parent that starts at 200, hence 210. Each value is scaled and rounded by itself: at a
        // ratio of 1.5, 210 becomes 315.
        QCOMPARE(BehindWindowBlur::region(&window),
                 (QList<quint32>{0, 0, px(200), px(300), px(210), px(20), px(100), px(50)}));
        rightBlur->hide();
        QCOMPARE(BehindWindowBlur::region(&window), (QList<quint32>{0, 0, px(200), px(300)}));
        leftBlur->hide();
        QVERIFY(BehindWindowBlur::region(&window).isEmpty());
        // Only X11 has a way to ask for it.
        QCOMPARE(BehindWindowBlur::supported(),
                 QGuiApplication::platformName() == QLatin1String("xcb"));
    }
};

QTEST_MAIN(TestWindowAccessor)
#include "tst_windowaccessor.moc"
