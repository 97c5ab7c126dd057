/*
 * Opens real widgets on the offscreen platform and checks where `WindowShow` puts them, which of
 * them is active and how large they are. `main` first writes a description of two screens and
 * names it in the environment, because the platform is chosen when QApplication is constructed.
 * The tests steer the choice of screen by moving the pointer, by passing a screen or by giving a
 * parent. Activation and exposure arrive through the event loop, so those checks wait instead of
 * comparing once.
 */
#include "kit/WindowCentering.h"
#include "kit/ui/Activation.h"
#include "kit/ui/FixedSizeController.h"
#include "kit/ui/WindowShow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Kit windows open centred on the screen under the pointer (or the one asked for) and come to
// the front; bringing forward keeps size and place. Runs with two offscreen screens side by
// side, the primary one on the left.
class TestWindowShow : public QObject {
    Q_OBJECT

private:
    // Returns null for an unknown name. The names are the ones `main` writes into the screen
    // description.
    static QScreen *screenNamed(const QString &name)
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Confirms that the screen description took effect. The other tests look screens up by these
    // names and count on the left one being primary.
    void twoScreens()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("left"));
    }

    void opensOnTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QString>("pointerOn");
        QTest::newRow("right screen") << QStringLiteral("right");
        QTest::newRow("left screen") << QStringLiteral("left");
    }

    void opensOnTheScreenUnderThePointer()
    {
        QFETCH(QString, pointerOn);
        QScreen *screen = screenNamed(pointerOn);
        QVERIFY(screen);
        // The pointer has to be in place before the window is shown, since it is what selects the
        // screen.
        QCursor::setPos(screen->geometry().center());
        QWidget window;
        WindowShow::showCentered(&window, QSize(380, 520));
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(380, 520));
        // The expected corner comes from `WindowCentering::origin`, whose arithmetic has its own
        // test. If the free area is the whole right screen, that is 1000 + 566 = 1566 and 212.5
        // rounded to 213.
        QCOMPARE(window.frameGeometry().topLeft(),
                 WindowCentering::origin(screen->availableGeometry(), QSizeF(380, 520)));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    void opensOnTheScreenAskedFor()
    {
        QScreen *right = screenNamed(QStringLiteral("right"));
        // The pointer is put on the other screen, so the test fails if the screen passed in is
        // ignored.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        QWidget window;
        WindowShow::showCentered(&window, QSize(381, 300), right);
        QCOMPARE(window.frameGeometry().topLeft(),
                 WindowCentering::origin(right->availableGeometry(), QSizeF(381, 300)));
    }

    void outsideEveryScreenUsesThePrimary()
    {
        QCursor::setPos(-5000, -5000);
        QWidget window;
        WindowShow::showCentered(&window, QSize(200, 100));
        QCOMPARE(window.frameGeometry().topLeft(),
                 WindowCentering::origin(QGuiApplication::primaryScreen()->availableGeometry(),
                                         QSizeF(200, 100)));
    }

    void bringForwardKeepsSizeAndPlace()
    {
        QWidget window;
        WindowShow::showCentered(&window, QSize(300, 200));
        // A second window takes the activation first. Without it, `window` could still be active
        // at the end and the last check would prove nothing.
        QWidget other;
        WindowShow::showCentered(&other, QSize(100, 100));
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        // Moves and resizes away from the centred 300 x 200, so centring again or going back to
        // the first size would show up in `geometry`.
        window.move(40, 60);
        window.resize(310, 220);
        const QRect before = window.geometry();
        window.showMinimized();
        WindowShow::bringForward(&window);
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.geometry(), before);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    // Every window opens whole inside the free area of the screen it belongs to: the one
    // under the pointer, or its parent's; cut down where it is larger.
    void placeOpensWhole_data()
    {
        QTest::addColumn<QString>("pointerOn");
        QTest::addColumn<QString>("parentOn");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("expectedScreen");
        QTest::addColumn<QSize>("expectedSize");
        // 1100 x 900 exceeds the 1000 x 800 screen both ways. The invalid expected size makes the
        // test check only that the height was reduced.
        QTest::newRow("new, larger than the screen: cut down")
            << "left" << QString() << QRect() << QSize(1100, 900) << "left" << QSize();
        QTest::newRow("new, on the pointer's screen")
            << "right" << QString() << QRect() << QSize(1100, 700) << "right" << QSize(1100, 700);
        // The pointer is on the left and the parent on the right, so this row tells the two rules
        // apart.
        QTest::newRow("new, on its parent's screen")
            << "left"
            << "right" << QRect() << QSize(440, 600) << "right" << QSize(440, 600);
        // The bottom would be at 500 + 480 = 980 on a screen 800 high. The saved place decides the
        // screen, although the pointer is on the other one.
        QTest::newRow("saved with its bottom below the screen: moved up")
            << "right" << QString() << QRect(100, 500, 640, 480) << QSize() << "left"
            << QSize(640, 480);
        QTest::newRow("saved on no screen: onto the pointer's")
            << "right" << QString() << QRect(-3000, 100, 640, 480) << QSize() << "right"
            << QSize(640, 480);
    }

    void placeOpensWhole()
    {
        QFETCH(QString, pointerOn);
        QFETCH(QString, parentOn);
        QFETCH(QRect, saved);
        QFETCH(QSize, size);
        QFETCH(QString, expectedScreen);
        QFETCH(QSize, expectedSize);
        QCursor::setPos(screenNamed(pointerOn)->geometry().center());
        QWidget parent;
        if (!parentOn.isEmpty()) {
            // The parent's top left corner is at the screen's centre. That leaves room for the
            // 600-pixel-high window to be centred over it without being pushed back from an edge,
            // which the last check relies on.
            parent.setGeometry(QRect(screenNamed(parentOn)->geometry().center(), QSize(300, 200)));
            parent.show();
            QVERIFY(QTest::qWaitForWindowExposed(&parent));
        }
        QWidget window;
        window.setMinimumSize(200, 100);
        // A null rectangle in the table means a window that was never saved, which `place` takes
        // as an empty optional.
        const std::optional<QRect> content = saved.isNull() ? std::nullopt : std::optional(saved);
        // Called before `show`, so the window has to be in the right place from its first
        // appearance.
        WindowShow::place(&window, content, size, parentOn.isEmpty() ? nullptr : &parent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect area = screenNamed(expectedScreen)->availableGeometry();
        QTRY_VERIFY2(area.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(window.frameGeometry().x())
                                    .arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width())
                                    .arg(window.frameGeometry().height())));
        if (expectedSize.isValid())
            QCOMPARE(window.size(), expectedSize);
        else
            QVERIFY(window.height() < size.height());
        if (!parentOn.isEmpty())
            QCOMPARE(window.frameGeometry().center(), parent.frameGeometry().center());
    }

    // A shown window that grows past the bottom of its screen goes back whole inside it.
    void keepOnScreenAfterGrowing()
    {
        QScreen *left = screenNamed(QStringLiteral("left"));
        QWidget window;
        window.setGeometry(100, 300, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // From y 300 the window now reaches 1000, past the screen's 800. It still fits by height,
        // so it may only move up: size and x must not change.
        window.resize(400, 700);
        WindowShow::keepOnScreen(&window);
        QVERIFY(left->availableGeometry().contains(window.frameGeometry()));
        QCOMPARE(window.size(), QSize(400, 700));
        QCOMPARE(window.geometry().x(), 100);
        // 1200 cannot fit in any position, so this time the height is cut until the frame fills
        // the free area exactly.
        window.resize(400, 1200);
        WindowShow::keepOnScreen(&window);
        QVERIFY(left->availableGeometry().contains(window.frameGeometry()));
        QCOMPARE(window.frameGeometry().height(), left->availableGeometry().height());
    }

    void fixedSizeControllerIgnoresTheViewsHints()
    {
        auto *view = new QLabel(QStringLiteral("content"));
        // Larger than the 320 x 340 asked for, so the window would be forced to grow if the view's
        // minimum reached it.
        view->setMinimumSize(600, 500);
        std::unique_ptr<FixedSizeController> controller(fixedSizeController(view, QSize(320, 340)));
        QCOMPARE(controller->sizeHint(), QSize(320, 340));
        WindowShow::showCentered(controller.get(), QSize(320, 340));
        QCOMPARE(controller->size(), QSize(320, 340));
        // The view is a child of the controller, so it is destroyed along with it. That is why
        // only the controller is held by a smart pointer.
        QCOMPARE(view->parentWidget(), controller.get());
        // The view's minimum does not hold the window at its size.
        QVERIFY(controller->minimumSize().width() < 320);
    }
};

int main(int argc, char **argv)
{
    // Two screens side by side for the offscreen platform.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96},
        {"name": "right", "x": 1000, "y": 0, "width": 1512, "height": 945, "logicalDpi": 96}
    ]})");
    // Closing writes out the buffered data. The platform reads the file through its own handle, so
    // it has to be complete before QApplication starts.
    file.close();
    // Must come before QApplication is constructed, because a later change of this variable has no
    // effect on the platform already loaded.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowShow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowshow.moc"
