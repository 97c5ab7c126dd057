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
    static QScreen *screenNamed(const QString &name)
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
        return nullptr;
    }

private Q_SLOTS:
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
        QCursor::setPos(screen->geometry().center());
        QWidget window;
        WindowShow::showCentered(&window, QSize(380, 520));
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(380, 520));
        QCOMPARE(window.frameGeometry().topLeft(),
                 WindowCentering::origin(screen->availableGeometry(), QSizeF(380, 520)));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    void opensOnTheScreenAskedFor()
    {
        QScreen *right = screenNamed(QStringLiteral("right"));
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
        QWidget other;
        WindowShow::showCentered(&other, QSize(100, 100));
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        window.move(40, 60);
        window.resize(310, 220);
        const QRect before = window.geometry();
        window.showMinimized();
        WindowShow::bringForward(&window);
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.geometry(), before);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    void fixedSizeControllerIgnoresTheViewsHints()
    {
        auto *view = new QLabel(QStringLiteral("content"));
        view->setMinimumSize(600, 500);
        std::unique_ptr<FixedSizeController> controller(fixedSizeController(view, QSize(320, 340)));
        QCOMPARE(controller->sizeHint(), QSize(320, 340));
        WindowShow::showCentered(controller.get(), QSize(320, 340));
        QCOMPARE(controller->size(), QSize(320, 340));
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
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowShow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowshow.moc"
