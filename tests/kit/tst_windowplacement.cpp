/*
 * Checks `WindowPlacement` as pure arithmetic on rectangles: screens, parent and window decoration
 * are all passed in, so no window is opened. The placing tests fill a `Request` from a table row
 * and compare the content rectangle that `place` returns. A row has either a known content
 * rectangle, a size for a new window, or a window behind to step away from. The remaining tests
 * cover the list of numbers a rectangle is saved as, both refusing bad lists and reading a good
 * one back.
 */
#include "kit/WindowPlacement.h"

#include <QTest>

using Frame = std::optional<QList<double>>;
using Content = std::optional<QRect>;
using Rects = QList<QRect>;

// Every window opens whole inside the free area of the screen it belongs to, cut down to fit.
class TestWindowPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `content`, `home`, `over` and `expected` are split by role: `content` and `expected` leave
    // out the decoration, `home` is the fallback screen's free area and `over` is the parent. Each
    // value must have exactly its column's type, which is why the optional is spelled out as
    // `Content(...)` in the rows.
    void place_data()
    {
        QTest::addColumn<Content>("content");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("home");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<Rects>("screens");
        QTest::addColumn<QMargins>("decoration");
        QTest::addColumn<QRect>("expected");
        // Two screens side by side, the left one with a 30-pixel panel on top; the right one
        // higher and lower than the left.
        const QRect left(0, 30, 1920, 1050);
        const QRect right(1920, -200, 1200, 1600);
        const Rects both{left, right};
        // A default QSize is -1 x -1, so it is invalid and stands for no size or no minimum given.
        const QSize none;
        const QSize terminal(1100, 700);
        const QMargins bare;
        // A title bar and thin borders, as a window manager draws them.
        const QMargins titled(1, 24, 1, 1);

        QTest::newRow("inside a screen: kept")
            << Content(QRect(100, 100, 1100, 700)) << none << none << left << QRect() << both
            << bare << QRect(100, 100, 1100, 700);
        QTest::newRow("on the second screen: kept")
            << Content(QRect(2000, -150, 800, 600)) << none << none << left << QRect() << both
            << bare << QRect(2000, -150, 800, 600);
        // Only 100 columns (x 0 to 99) are still on the left screen, yet that beats `home`, which
        // is the right screen here.
        QTest::newRow("mostly off to the left: moved whole onto the screen")
            << Content(QRect(-1000, 100, 1100, 700)) << none << none << right << QRect() << both
            << bare << QRect(0, 100, 1100, 700);
        // The area ends at 30 + 1050 = 1080, so the lowest top edge for a height of 700 is 380.
        QTest::newRow("bottom edge below the screen: moved up")
            << Content(QRect(100, 500, 1100, 700)) << none << none << left << QRect() << both
            << bare << QRect(100, 380, 1100, 700);
        QTest::newRow("title under the panel: moved down")
            << Content(QRect(100, 29, 1100, 700)) << none << none << left << QRect() << both << bare
            << QRect(100, 30, 1100, 700);
        // The frame has to start at 30 and its title bar takes 24, so the content starts at 54.
        // The left border ends up at 99, which is inside, so x stays.
        QTest::newRow("title bar under the panel: the content goes below it")
            << Content(QRect(100, 40, 1100, 700)) << none << none << left << QRect() << both
            << titled << QRect(100, 54, 1100, 700);
        // The right screen ends at 1920 + 1200 = 3120. Taking off the 1-pixel right border and the
        // width of 1100 leaves x at 2019.
        QTest::newRow("frame across the right edge of the last screen")
            << Content(QRect(3021, 100, 1100, 700)) << none << none << left << QRect() << both
            << titled << QRect(2019, 100, 1100, 700);
        // Columns 1860 to 1919 are 60 on the left screen and 1920 to 1999 are 80 on the right one,
        // so the right one wins although `home` is the left.
        QTest::newRow("across both screens: onto the one showing more")
            << Content(QRect(1860, 100, 140, 300)) << none << none << left << QRect() << both
            << bare << QRect(1920, 100, 140, 300);
        // Now it is 70 columns on each. The order of `screens` breaks the tie, not `home`, and the
        // window moves left to 1920 - 140 = 1780.
        QTest::newRow("across both screens, as much on each: the first")
            << Content(QRect(1850, 100, 140, 300)) << none << none << right << QRect() << both
            << bare << QRect(1780, 100, 140, 300);
        QTest::newRow("larger than its screen: cut down")
            << Content(QRect(10, 40, 2500, 1200)) << none << none << right << QRect() << both
            << bare << QRect(0, 30, 1920, 1050);
        // The width could be cut to 1920 - 2 = 1918, but the minimum of 2000 holds and the window
        // overhangs on the right. The height has no such limit and becomes 1050 - 25 = 1025. The
        // frame's top left corner stays in the area, so the title bar remains reachable.
        QTest::newRow("cut down, no smaller than it can be: top left in the area")
            << Content(QRect(10, 40, 2500, 1200)) << none << QSize(2000, 500) << right << QRect()
            << both << titled << QRect(1, 54, 2000, 1025);
        // The content starts at y 1200, below the left screen's end at 1080, and ends at x 1200,
        // short of the right screen. Centring on `home` gives 1920 + 50 = 1970 and -200 + 450 =
        // 250.
        QTest::newRow("on no screen: centred on the home screen")
            << Content(QRect(100, 1200, 1100, 700)) << none << none << right << QRect() << both
            << bare << QRect(1970, 250, 1100, 700);
        QTest::newRow("on no screen and larger than home: cut down")
            << Content(QRect(5000, 5000, 2500, 1200)) << none << none << left << QRect() << both
            << bare << QRect(0, 30, 1920, 1050);
        QTest::newRow("empty frame: centred")
            << Content(QRect(100, 100, 0, 0)) << none << none << left << QRect() << both << bare
            << QRect(960, 555, 0, 0);
        QTest::newRow("no screens at all: kept")
            << Content(QRect(5000, 5000, 1100, 700)) << none << none << QRect() << QRect()
            << Rects{} << bare << QRect(5000, 5000, 1100, 700);

        QTest::newRow("new: centred on the home screen")
            << Content() << terminal << none << left << QRect() << both << bare
            << QRect(410, 205, 1100, 700);
        QTest::newRow("new: on the right screen")
            << Content() << QSize(800, 600) << none << right << QRect() << both << bare
            << QRect(2120, 300, 800, 600);
        // The frame is centred, not the content. It is 382 x 545, so its top is 25 + 187.5 =
        // 212.5, rounded to 213, and the content lies 24 lower at 237. Its left is 565, plus the
        // border 566.
        QTest::newRow("new: centred with its title bar, halves away from zero")
            << Content() << QSize(380, 520) << none << QRect(0, 25, 1512, 920) << QRect()
            << Rects{QRect(0, 25, 1512, 920)} << titled << QRect(566, 237, 380, 520);
        QTest::newRow("new: 1100 x 700 on a 1000-pixel-high screen, whole")
            << Content() << terminal << QSize(500, 300) << QRect(0, 0, 1280, 1000) << QRect()
            << Rects{QRect(0, 0, 1280, 1000)} << titled << QRect(90, 162, 1100, 700);
        QTest::newRow("new: larger than a small screen, cut down with its title bar")
            << Content() << terminal << QSize(500, 300) << QRect(0, 0, 1024, 600) << QRect()
            << Rects{QRect(0, 0, 1024, 600)} << titled << QRect(1, 24, 1022, 575);
        // The 442 x 625 frame is centred on the parent: 100 + 99 = 199 and 200 - 72.5 = 127.5,
        // rounded to 128. Adding the border and title bar gives 200 and 152.
        QTest::newRow("new: centred over its parent")
            << Content() << QSize(440, 600) << none << left << QRect(100, 200, 640, 480) << both
            << titled << QRect(200, 152, 440, 600);
        // Centring alone would put the frame's top at 428 and its bottom at 1353. It is pushed up
        // to 1080 - 925 = 155, which puts the content at 179.
        QTest::newRow("new: over a parent near the bottom, kept inside")
            << Content() << QSize(440, 900) << none << left << QRect(100, 700, 640, 380) << both
            << titled << QRect(200, 179, 440, 900);
        QTest::newRow("new: no screens, the size at the origin")
            << Content() << terminal << none << QRect() << QRect() << Rects{} << bare
            << QRect(0, 0, 1100, 700);
    }

    void place()
    {
        QFETCH(Content, content);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QRect, home);
        QFETCH(QRect, over);
        QFETCH(Rects, screens);
        QFETCH(QMargins, decoration);
        QFETCH(QRect, expected);
        WindowPlacement::Request request;
        request.content = content;
        request.size = size;
        request.minimum = minimum;
        request.home = home;
        request.over = over;
        request.screens = screens;
        request.decoration = decoration;
        QCOMPARE(WindowPlacement::place(request), expected);
    }

    // A new window that would open on top of another of its kind opens a step below and
    // right of it, on its screen (home), whole inside the free area.
    void cascade_data()
    {
        QTest::addColumn<QRect>("behind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("home");
        QTest::addColumn<QMargins>("decoration");
        QTest::addColumn<QRect>("expected");
        const QRect left(0, 30, 1920, 1050);
        const QRect right(1920, -200, 1200, 1600);
        const QSize terminal(1100, 700);
        const QSize none;
        const QMargins bare;
        QTest::newRow("a step below and right") << QRect(410, 205, 1100, 700) << terminal << none
                                                << left << bare << QRect(434, 229, 1100, 700);
        // The step is 24 without a decoration and 30 under a 30-pixel title bar, so the title of
        // the window behind stays visible.
        QTest::newRow("a title bar's height, frame to frame")
            << QRect(100, 100, 1100, 700) << terminal << none << left << QMargins(2, 30, 2, 2)
            << QRect(130, 130, 1100, 700);
        QTest::newRow("at its own size, not the one behind")
            << QRect(100, 100, 600, 400) << terminal << none << left << bare
            << QRect(124, 124, 1100, 700);
        // 824 + 1100 = 1924 passes the edge at 1920, so only x starts again at 0. y keeps its step
        // to 124.
        QTest::newRow("past the right edge: again from the left edge")
            << QRect(800, 100, 1100, 700) << terminal << none << left << bare
            << QRect(0, 124, 1100, 700);
        QTest::newRow("past the bottom edge: again from the top edge")
            << QRect(100, 370, 1100, 700) << terminal << none << left << bare
            << QRect(124, 30, 1100, 700);
        QTest::newRow("on the second screen")
            << QRect(2000, -150, 800, 600) << QSize(800, 600) << none << right << bare
            << QRect(2024, -126, 800, 600);
        // Starting again from the edge would cover the window behind exactly. The size gives way
        // instead: 1024 - 24 = 1000 and 600 - 24 = 576, still above the minimum.
        QTest::newRow("filling the area: a step in and a step smaller")
            << QRect(0, 0, 1024, 600) << terminal << QSize(500, 300) << QRect(0, 0, 1024, 600)
            << bare << QRect(24, 24, 1000, 576);
    }

    void cascade()
    {
        QFETCH(QRect, behind);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QRect, home);
        QFETCH(QMargins, decoration);
        QFETCH(QRect, expected);
        WindowPlacement::Request request;
        request.size = size;
        request.minimum = minimum;
        request.home = home;
        request.cascadeFrom = behind;
        // The third screen overlaps the first, so the rows for 1024 x 600 hold only if `home`, and
        // not the overlap, picks the area.
        request.screens = {QRect(0, 30, 1920, 1050), QRect(1920, -200, 1200, 1600),
                           QRect(0, 0, 1024, 600)};
        request.decoration = decoration;
        const QRect placed = WindowPlacement::place(request);
        QCOMPARE(placed, expected);
        // Adds the decoration back to show that the whole frame, not just the content, is inside
        // the free area.
        QVERIFY(home.contains(placed.marginsAdded(decoration)));
    }

    void savedRect_data()
    {
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<std::optional<QRect>>("expected");
        const std::optional<QRect> none;
        QTest::newRow("four numbers") << Frame(QList<double>{10, 20, 1100, 700})
                                      << std::optional<QRect>(QRect(10, 20, 1100, 700));
        // Each number is rounded on its own with halves away from zero: -20.6 gives -21, 640.5
        // gives 641 and 480.49 gives 480.
        QTest::newRow("rounded") << Frame(QList<double>{10.4, -20.6, 640.5, 480.49})
                                 << std::optional<QRect>(QRect(10, -21, 641, 480));
        QTest::newRow("no frame") << Frame() << none;
        QTest::newRow("three numbers") << Frame(QList<double>{10, 20, 1100}) << none;
        QTest::newRow("five numbers") << Frame(QList<double>{10, 20, 1100, 700, 1}) << none;
        QTest::newRow("empty list") << Frame(QList<double>{}) << none;
        QTest::newRow("not a number") << Frame(QList<double>{10, std::nan(""), 1100, 700}) << none;
        QTest::newRow("infinite") << Frame(QList<double>{
                                         10, 20, std::numeric_limits<double>::infinity(), 700})
                                  << none;
        // 1e12 is finite but does not fit the int that QRect stores, so it has to be refused
        // before any conversion.
        QTest::newRow("beyond any screen") << Frame(QList<double>{1e12, 20, 1100, 700}) << none;
        QTest::newRow("negative width") << Frame(QList<double>{10, 20, -1100, 700}) << none;
    }
    void savedRect()
    {
        QFETCH(Frame, frame);
        QFETCH(std::optional<QRect>, expected);
        QCOMPARE(WindowPlacement::savedRect(frame), expected);
    }

    // Guards the two directions against drifting apart. The negative x shows that a place left of
    // the primary screen survives saving.
    void savedNumbersReadBack()
    {
        const QRect rect(-40, 25, 1100, 700);
        QCOMPARE(WindowPlacement::savedRect(WindowPlacement::savedNumbers(rect)),
                 std::optional<QRect>(rect));
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
