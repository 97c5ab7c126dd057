/*
 * Checks the two steps that bring back a window's saved frame. savedRect turns a list of stored
 * numbers into a rectangle, or into nothing if they don't make one, and onScreen keeps that
 * rectangle or moves it to the pointer's screen if too little of its top strip can be reached.
 * Screens are passed in as plain rectangles, so both tables run without a display.
 */
#include "terminal/FramePlacement.h"

#include <QTest>

using Frame = std::optional<QList<double>>;
using Rects = QList<QRect>;

class TestFramePlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedRect_data()
    {
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<std::optional<QRect>>("expected");
        const std::optional<QRect> none;
        QTest::newRow("four numbers") << Frame(QList<double>{10, 20, 1100, 700})
                                      << std::optional<QRect>(QRect(10, 20, 1100, 700));
        // Rounded to the nearest whole number: -20.6 becomes -21, 640.5 goes up to 641 and 480.49
        // down to 480.
        QTest::newRow("rounded") << Frame(QList<double>{10.4, -20.6, 640.5, 480.49})
                                 << std::optional<QRect>(QRect(10, -21, 641, 480));
        QTest::newRow("no frame") << Frame() << none;
        QTest::newRow("three numbers") << Frame(QList<double>{10, 20, 1100}) << none;
        QTest::newRow("five numbers") << Frame(QList<double>{10, 20, 1100, 700, 1}) << none;
        // A list that is there but has no entries, unlike "no frame" above, where the optional
        // itself has no value.
        QTest::newRow("empty list") << Frame(QList<double>{}) << none;
        QTest::newRow("not a number") << Frame(QList<double>{10, std::nan(""), 1100, 700}) << none;
        QTest::newRow("infinite") << Frame(QList<double>{
                                         10, 20, std::numeric_limits<double>::infinity(), 700})
                                  << none;
        // 1e12 doesn't fit the int coordinates of a QRect, so it has to be refused before it is
        // converted.
        QTest::newRow("beyond any screen") << Frame(QList<double>{1e12, 20, 1100, 700}) << none;
        QTest::newRow("negative width") << Frame(QList<double>{10, 20, -1100, 700}) << none;
    }
    void savedRect()
    {
        QFETCH(Frame, frame);
        QFETCH(std::optional<QRect>, expected);
        QCOMPARE(FramePlacement::savedRect(frame), expected);
    }

    // pointer is the screen a frame goes to when it can't stay, centred there. For 1100 x 700 on
    // the left screen that is x = (1920 - 1100) / 2 = 410 and y = 30 + (1050 - 700) / 2 = 205.
    void onScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<Rects>("screens");
        QTest::addColumn<QRect>("pointer");
        QTest::addColumn<QRect>("expected");
        // Two screens side by side, the left one with a 30-pixel panel on top; the right one
        // higher and lower than the left.
        const QRect left(0, 30, 1920, 1050);
        const QRect right(1920, -200, 1200, 1600);
        const Rects both{left, right};

        QTest::newRow("inside a screen")
            << QRect(100, 100, 1100, 700) << both << left << QRect(100, 100, 1100, 700);
        QTest::newRow("on the second screen")
            << QRect(2000, -150, 800, 600) << both << left << QRect(2000, -150, 800, 600);
        QTest::newRow("mostly off to the left, 100 px shown")
            << QRect(-1000, 100, 1100, 700) << both << right << QRect(-1000, 100, 1100, 700);
        // The right screen ends at 1920 + 1200 = 3120, so 99 pixels of the frame show, one fewer
        // than in the row above, which stays.
        QTest::newRow("99 px shown on the right of the last screen")
            << QRect(3021, 100, 1100, 700) << both << left << QRect(410, 205, 1100, 700);
        // The left screen ends at 30 + 1050 = 1080, so a strip 40 pixels high just fits below
        // 1040.
        QTest::newRow("top strip exactly at the bottom")
            << QRect(100, 1040, 1100, 700) << both << left << QRect(100, 1040, 1100, 700);
        QTest::newRow("top strip one pixel too low")
            << QRect(100, 1041, 1100, 700) << both << left << QRect(410, 205, 1100, 700);
        QTest::newRow("title under the panel")
            << QRect(100, 29, 1100, 700) << both << left << QRect(410, 205, 1100, 700);
        QTest::newRow("title above the screen, the rest on it")
            << QRect(100, -100, 1100, 700) << both << left << QRect(410, 205, 1100, 700);
        // Centred on the right screen: x = 1920 + (1200 - 1100) / 2 = 1970, y = -200 + (1600 -
        // 700) / 2 = 250.
        QTest::newRow("in the gap below the left screen, onto the right one")
            << QRect(100, 1200, 1100, 700) << both << right << QRect(1970, 250, 1100, 700);
        // The frame spans x 1850 to 1990, 70 pixels on each screen. The two parts are not added up
        // to reach 100.
        QTest::newRow("strip across both screens, too little on each")
            << QRect(1850, 100, 140, 300) << both << left << QRect(890, 405, 140, 300);
        // Narrower than 100 pixels and lower than 40, so being wholly visible has to be enough.
        QTest::newRow("narrow frame shown whole")
            << QRect(10, 100, 60, 20) << both << left << QRect(10, 100, 60, 20);
        QTest::newRow("larger than the pointer's screen is cut down")
            << QRect(5000, 5000, 2500, 1200) << both << left << QRect(0, 30, 1920, 1050);
        QTest::newRow("no screens at all")
            << QRect(5000, 5000, 1100, 700) << Rects{} << QRect() << QRect(5000, 5000, 1100, 700);
        // Its corner lies on the left screen, but with no area nothing of it can be seen, so it is
        // centred: x = 1920 / 2 = 960, y = 30 + 1050 / 2 = 555.
        QTest::newRow("empty frame is moved, keeping its size")
            << QRect(100, 100, 0, 0) << both << left << QRect(960, 555, 0, 0);
    }
    void onScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(Rects, screens);
        QFETCH(QRect, pointer);
        QFETCH(QRect, expected);
        QCOMPARE(FramePlacement::onScreen(saved, screens, pointer), expected);
    }
};

QTEST_GUILESS_MAIN(TestFramePlacement)
#include "tst_frameplacement.moc"
