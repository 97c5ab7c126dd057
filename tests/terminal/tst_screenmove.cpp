#include "terminal/ScreenCopy.h"
#include "terminal/ScreenMove.h"
#include "vt/TerminalEmulator.h"

#include <QTest>

namespace {

// Numbered lines, each ended: "L<first>" to "L<last>".
QByteArray lines(int first, int last)
{
    QByteArray text;
    for (int n = first; n <= last; ++n)
        text += "\x1b[3" + QByteArray::number(n % 8) + "mL" + QByteArray::number(n) + "\x1b[m\r\n";
    return text;
}

} // namespace

class TestScreenMove : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows found moved between two copies of a 10-row screen, before and after the change,
    // with the selection on the lines before's rows selectedFrom to selectedTo showed (-1: none).
    void findsTheRowsThatMoved_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<int>("selectedFrom");
        QTest::addColumn<int>("selectedTo");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // L1 to L9 and the cursor's empty row, then L4 to L12: L4 to L9 moved up three rows.
        QTest::newRow("whole screen up") << lines(0, 9) << lines(10, 12) << -1 << -1 << 3 << 0 << 5;
        // Selected lines move with their rows.
        QTest::newRow("whole screen up, selected lines move along")
            << lines(0, 9) << lines(10, 12) << 3 << 4 << 3 << 0 << 5;
        // Two rows come in at the top (CSI T): L1 to L8 move down; the cursor's row stays.
        QTest::newRow("whole screen down")
            << lines(0, 9) + "\x1b[1;1H" << QByteArray("\x1b[2T") << -1 << -1 << -2 << 3 << 9;
        // A status line above and below the region (rows 2 to 9): only the region moves. R0
        // to R7 show in rows 1 to 8 with the cursor after R7, then R2 to R6 move up two.
        const QByteArray region =
            "\x1b[1;1Htop\x1b[10;1Hbottom\x1b[2;9r\x1b[2;1H" + lines(0, 6) + "L7";
        QTest::newRow("region up")
            << region << QByteArray("\r\nL8\r\nL9") << -1 << -1 << 2 << 1 << 5;
        // The selection stays on its lines, which stay in their rows: the moved rows showing
        // them or coming from them stay too.
        QTest::newRow("region up, selected lines stay")
            << region << QByteArray("\r\nL8\r\nL9") << 7 << 8 << 2 << 1 << 4;
        QTest::newRow("rows changed in place")
            << lines(0, 9) << QByteArray("\x1b[1;1HX\x1b[3;1HY") << -1 << -1 << 0 << 0 << -1;
        QTest::newRow("reverse video")
            << lines(0, 9) << "\x1b[?5h" + lines(10, 12) << -1 << -1 << 0 << 0 << -1;
    }
    void findsTheRowsThatMoved()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, change);
        QFETCH(int, selectedFrom);
        QFETCH(int, selectedTo);
        QFETCH(int, shift);
        QFETCH(int, first);
        QFETCH(int, last);
        TerminalEmulator emulator(10, 20);
        emulator.setScrollbackLimit(100);
        emulator.feed(setup);
        ScreenCopy before, after;
        before.capture(emulator, emulator.screenTop(), emulator.rows());
        emulator.feed(change);
        after.capture(emulator, emulator.screenTop(), emulator.rows());
        std::optional<std::pair<qint64, qint64>> selected;
        if (selectedFrom >= 0)
            selected = std::pair(before.top() + selectedFrom, before.top() + selectedTo);
        const ScreenMove move = ScreenMove::find(before, after, selected);
        QCOMPARE(move.isEmpty(), last < first);
        if (move.isEmpty())
            return;
        QCOMPARE(move.shift, shift);
        QCOMPARE(move.first, first);
        QCOMPARE(move.last, last);
        for (int row = move.first; row <= move.last; ++row)
            QVERIFY(after.line(row) == before.line(row + move.shift));
    }
};

QTEST_MAIN(TestScreenMove)
#include "tst_screenmove.moc"
