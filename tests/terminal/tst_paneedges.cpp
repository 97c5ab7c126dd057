/*
 * Checks which sides of the window a pane still touches once rows and columns have divided it, and
 * how its bottom corners are rounded as a result. PaneEdges holds left, right and bottom; child()
 * narrows a parent's edges to those of one child, and the calls are chained from the window down
 * to a nested pane before bottomCorners() turns the result into two radii. An edge the parent
 * lacks is not regained further down.
 */
#include "terminal/PaneEdges.h"

#include <QTest>

// Lets QTest carry a PaneEdges through addColumn and QFETCH, which hold values as QVariant.
Q_DECLARE_METATYPE(PaneEdges)

class PaneEdgesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void child_data();
    void child();
    void bottomCorners_data();
    void bottomCorners();
};

void PaneEdgesTest::child_data()
{
    QTest::addColumn<PaneEdges>("parent");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<PaneEdges>("expected");

    const PaneEdges all{true, true, true};
    QTest::newRow("row: first") << all << false << 0 << 3 << PaneEdges{true, false, true};
    QTest::newRow("row: middle") << all << false << 1 << 3 << PaneEdges{false, false, true};
    QTest::newRow("row: last") << all << false << 2 << 3 << PaneEdges{false, true, true};
    // Index 0 of 1 is first and last at once, so both sides stay.
    QTest::newRow("row: only child") << all << false << 0 << 1 << all;
    QTest::newRow("column: top") << all << true << 0 << 2 << PaneEdges{true, true, false};
    QTest::newRow("column: bottom") << all << true << 1 << 2 << all;
    // Last in the column, yet the parent does not reach the bottom, so the child does not either.
    QTest::newRow("column off the bottom")
        << PaneEdges{true, false, false} << true << 1 << 2 << PaneEdges{true, false, false};
    QTest::newRow("row, files on the left")
        << PaneEdges{false, true, true} << false << 0 << 2 << PaneEdges{false, false, true};
}

void PaneEdgesTest::child()
{
    QFETCH(PaneEdges, parent);
    QFETCH(bool, vertical);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(PaneEdges, expected);
    QCOMPARE(parent.child(vertical, index, count), expected);
}

void PaneEdgesTest::bottomCorners_data()
{
    QTest::addColumn<PaneEdges>("window");
    QTest::addColumn<double>("leading");
    QTest::addColumn<double>("trailing");

    // The bottom-left pane of row(A, col(B, C)) in a window with a corner radius of 10.
    QTest::newRow("no file panel") << PaneEdges{true, true, true} << 10.0 << 0.0;
    QTest::newRow("file panel on the left") << PaneEdges{false, true, true} << 0.0 << 0.0;
    QTest::newRow("file panel on the right") << PaneEdges{true, false, true} << 10.0 << 0.0;
}

void PaneEdgesTest::bottomCorners()
{
    QFETCH(PaneEdges, window);
    QFETCH(double, leading);
    QFETCH(double, trailing);

    // A is the left one of two and loses the right side: its trailing radius is 0 even where the
    // window's right side is free.
    const PaneEdges a = window.child(false, 0, 2);
    QCOMPARE(a.bottomCorners(10), (PaneEdges::Corners{leading, trailing}));

    // C, the bottom right: its trailing corner follows the window's right side.
    const PaneEdges c = window.child(false, 1, 2).child(true, 1, 2);
    QCOMPARE(c.bottomCorners(10).leading, 0.0);
    QCOMPARE(c.bottomCorners(10).trailing, window.right ? 10.0 : 0.0);
    // B, above it, rounds nothing.
    QCOMPARE(window.child(false, 1, 2).child(true, 0, 2).bottomCorners(10),
             (PaneEdges::Corners{0, 0}));
}

QTEST_MAIN(PaneEdgesTest)
#include "tst_paneedges.moc"
