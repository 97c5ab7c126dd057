#include "files/ColumnWidths.h"

#include <QTest>

// Sharing a width among columns: in proportion to what each wants, never below a column's
// least width; filling a list's width; a dragged edge.
class TestColumnWidths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaled_data()
    {
        QTest::addColumn<QList<double>>("wanted");
        QTest::addColumn<QList<double>>("least");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("first held at its least")
            << QList<double>{100, 300} << QList<double>{50, 50} << 200.0 << QList<double>{50, 150};
        QTest::newRow("a larger least, the rest for the other")
            << QList<double>{100, 300} << QList<double>{80, 50} << 200.0 << QList<double>{80, 120};
        QTest::newRow("room for all: in proportion")
            << QList<double>{100, 300} << QList<double>{50, 50} << 800.0 << QList<double>{200, 600};
        // The first pass pins the second, which leaves the third below its least in the next.
        QTest::newRow("pinned one after another")
            << QList<double>{300, 100, 100} << QList<double>{100, 50, 70} << 200.0
            << QList<double>{100, 50, 70};
        QTest::newRow("least widths over the total")
            << QList<double>{10, 10} << QList<double>{100, 100} << 150.0 << QList<double>{100, 100};
        QTest::newRow("nothing wanted: unchanged")
            << QList<double>{0, 0} << QList<double>{50, 50} << 200.0 << QList<double>{0, 0};
        QTest::newRow("no columns")
            << QList<double>{} << QList<double>{} << 200.0 << QList<double>{};
    }
    void scaled()
    {
        QFETCH(QList<double>, wanted);
        QFETCH(QList<double>, least);
        QFETCH(double, total);
        QFETCH(QList<double>, widths);
        QCOMPARE(ColumnWidths::scaled(wanted, least, total), widths);
    }

    // The fill column takes what the others leave; short of its least, it keeps that and the
    // others give way in proportion, none below its least; the widths exceed the list only
    // when the least widths do.
    void filled_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("least");
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("result");
        const QList<int> least{100, 50, 70};
        QTest::newRow("room to spare")
            << QList<int>{130, 90, 150} << least << 0 << 800 << QList<int>{560, 90, 150};
        QTest::newRow("fill column narrower")
            << QList<int>{300, 90, 150} << least << 0 << 400 << QList<int>{160, 90, 150};
        QTest::newRow("others give way in proportion")
            << QList<int>{130, 90, 150} << least << 0 << 300 << QList<int>{100, 75, 125};
        QTest::newRow("whole pixels, the rest to the fill column")
            << QList<int>{130, 90, 150} << least << 0 << 301 << QList<int>{101, 75, 125};
        QTest::newRow("one held at its least")
            << QList<int>{130, 60, 150} << least << 0 << 230 << QList<int>{100, 50, 80};
        QTest::newRow("least widths over the list")
            << QList<int>{130, 90, 150} << least << 0 << 200 << QList<int>{100, 50, 70};
        QTest::newRow("fill column moved to the end")
            << QList<int>{90, 150, 130} << QList<int>{50, 70, 100} << 2 << 800
            << QList<int>{90, 150, 560};
        QTest::newRow("widths below their least raised")
            << QList<int>{130, 20, 150} << least << 0 << 800 << QList<int>{600, 50, 150};
        QTest::newRow("no fill column: unchanged")
            << QList<int>{130, 90, 150} << least << -1 << 800 << QList<int>{130, 90, 150};
    }
    void filled()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, least);
        QFETCH(int, fill);
        QFETCH(int, available);
        QFETCH(QList<int>, result);
        QCOMPARE(ColumnWidths::filled(widths, least, fill, available), result);
    }

    // A dragged edge: the next column gives or takes the difference down to its least; the
    // last column has none after it.
    void dragged_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("result");
        QTest::newRow("wider: the next narrower") << 1 << 120 << QList<int>{360, 120, 120};
        QTest::newRow("narrower: the next wider") << 0 << 300 << QList<int>{300, 150, 150};
        QTest::newRow("the next held at its least") << 1 << 200 << QList<int>{360, 200, 70};
        QTest::newRow("the last column") << 2 << 100 << QList<int>{360, 90, 100};
    }
    void dragged()
    {
        QFETCH(int, index);
        QFETCH(int, width);
        QFETCH(QList<int>, result);
        QCOMPARE(ColumnWidths::dragged({360, 90, 150}, {100, 50, 70}, index, width), result);
    }

    void clamped_data()
    {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("most");
        QTest::addColumn<double>("width");
        QTest::newRow("as wanted") << 80.0 << 50.0 << 200.0 << 80.0;
        QTest::newRow("below its least") << 20.0 << 50.0 << 200.0 << 50.0;
        QTest::newRow("above its most") << 300.0 << 50.0 << 200.0 << 200.0;
    }
    void clamped()
    {
        QFETCH(double, wanted);
        QFETCH(double, least);
        QFETCH(double, most);
        QFETCH(double, width);
        QCOMPARE(ColumnWidths::clamped(wanted, least, most), width);
    }
};

QTEST_APPLESS_MAIN(TestColumnWidths)
#include "tst_columnwidths.moc"
