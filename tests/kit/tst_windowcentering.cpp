/*
 * Feeds a table of free areas and frame sizes to `WindowCentering::origin` and compares the
 * whole-pixel corner it returns, on plain rectangles, so no window or screen is needed.
 */
#include "kit/WindowCentering.h"

#include <QTest>

// A window's frame sits in the middle of a screen's free area, rounded to whole pixels with
// halves away from zero.
class TestWindowCentering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void origin_data()
    {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QPoint>("expected");
        const QRectF laptop(0, 25, 1512, 920);
        // x is 0 + (1512 - 380) / 2 = 566 and y is 25 + (920 - 520) / 2 = 225: the area's own
        // corner counts.
        QTest::newRow("380 x 520") << laptop << QSizeF(380, 520) << QPoint(566, 225);
        QTest::newRow("381 wide: 565.5 rounds up")
            << laptop << QSizeF(381, 520) << QPoint(566, 225);
        QTest::newRow("521 high: 224.5 rounds up")
            << laptop << QSizeF(380, 521) << QPoint(566, 225);
        // -1512 + 565.5 is -946.5. Rounding has to act on this sum: rounding 565.5 to 566 first
        // would give -946.
        QTest::newRow("left of the primary: -946.5 rounds down")
            << QRectF(-1512, 0, 1512, 920) << QSizeF(381, 520) << QPoint(-947, 200);
        QTest::newRow("larger than the screen")
            << QRectF(0, 0, 800, 600) << QSizeF(1000, 700) << QPoint(-100, -50);
    }

    void origin()
    {
        QFETCH(QRectF, available);
        QFETCH(QSizeF, frame);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowCentering::origin(available, frame), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowCentering)
#include "tst_windowcentering.moc"
