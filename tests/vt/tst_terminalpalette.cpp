/*
 * Looks up a table of palette indexes with TerminalPalette::xterm and takes each packed colour
 * apart again with TerminalColor's accessors. QtTest runs xterm_data() first and then xterm() once
 * for each of its rows, so a wrong channel is reported under its row's name.
 */
#include "vt/TerminalCell.h"
#include "vt/TerminalPalette.h"

#include <QTest>

// The numbered colours as xterm shows them: the basic sixteen, the cube's corners and steps,
// the greys' ends.
class TestTerminalPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void xterm_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("black") << 0 << 0 << 0 << 0;
        QTest::newRow("blue") << 4 << 0 << 0 << 238;
        QTest::newRow("white") << 7 << 229 << 229 << 229;
        QTest::newRow("bright black") << 8 << 127 << 127 << 127;
        QTest::newRow("bright blue") << 12 << 92 << 92 << 255;
        QTest::newRow("bright white") << 15 << 255 << 255 << 255;
        QTest::newRow("cube's first") << 16 << 0 << 0 << 0;
        QTest::newRow("cube, one blue step") << 17 << 0 << 0 << 95;
        QTest::newRow("cube, one green step") << 22 << 0 << 95 << 0;
        QTest::newRow("cube, one red step") << 52 << 95 << 0 << 0;
        // Three different steps, so swapped channels would show: 110 - 16 = 94 = 2 * 36 + 3 * 6 +
        // 4, and steps 2, 3 and 4 of the cube are 135, 175 and 215.
        QTest::newRow("cube, mixed") << 110 << 135 << 175 << 215;
        QTest::newRow("cube's last") << 231 << 255 << 255 << 255;
        QTest::newRow("first grey") << 232 << 8 << 8 << 8;
        QTest::newRow("last grey") << 255 << 238 << 238 << 238;
    }
    void xterm()
    {
        QFETCH(int, index);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const uint32_t color = TerminalPalette::xterm(index);
        // The channels are compared only once the value is known to be a direct colour.
        QVERIFY(TerminalColor::isRgb(color));
        QCOMPARE(TerminalColor::red(color), red);
        QCOMPARE(TerminalColor::green(color), green);
        QCOMPARE(TerminalColor::blue(color), blue);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPalette)
#include "tst_terminalpalette.moc"
