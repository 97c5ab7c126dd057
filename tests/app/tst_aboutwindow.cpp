/*
 * Checks the About window through its static functions: the two colours it hands out, and that
 * opening it again reuses one centred window. The opening test first expects that no window
 * exists, so nothing run before it in this process may open one. It then closes, misplaces and
 * reopens the window, with centred() judging the position both times.
 */
#include "app/ui/AboutWindow.h"
#include "kit/ui/AboutView.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

class TestAboutWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colors();
    void oneWindowCentredOnEachOpening();
};

namespace {
// In the middle of the free area, give or take the window frame: before a window was first
// shown its frame is not known yet.
bool centred(const QWidget *window, const QRect &free)
{
    // geometry() leaves the frame out. A 320x340 window at (800, 370) on a free area of 1920x1080
    // at the origin has its centre at (959, 539), as the area has, so the offset is zero.
    const QPoint offset = window->geometry().center() - free.center();
    return qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4;
}
} // namespace

void TestAboutWindow::colors()
{
    const QPair<QColor, QColor> colors = AboutWindow::colors();
    QCOMPARE(colors.first.name(), QColor::fromRgbF(1.0f, 0.69f, 0.231f).name());
    QCOMPARE(colors.first.name(), QStringLiteral("#ffb03b"));
    QCOMPARE(colors.second.name(), QStringLiteral("#ff7326"));
    QCOMPARE(colors.first.alphaF(), 1.0f);
    QCOMPARE(colors.second.alphaF(), 1.0f);
}

void TestAboutWindow::oneWindowCentredOnEachOpening()
{
    QVERIFY(!AboutWindow::window());
    AboutWindow::open();
    QWidget *window = AboutWindow::window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("About Quillmere"));
    QCOMPARE(window->size(), QSize(320, 340));
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->findChild<AboutView *>());
    const QRect free = QGuiApplication::screenAt(QCursor::pos())
                           ? QGuiApplication::screenAt(QCursor::pos())->availableGeometry()
                           : QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(centred(window, free));

    // Closed, moved away and opened again: the same window, centred again.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // Without this move the second check would pass even if reopening left the position alone.
    window->move(free.topLeft());
    AboutWindow::open();
    QCOMPARE(AboutWindow::window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(320, 340));
    QVERIFY(centred(window, free));
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Counting top-level widgets by object name also finds a second window that window() would not
    // return.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return w->objectName() == QLatin1String("about"); }),
             1);
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
