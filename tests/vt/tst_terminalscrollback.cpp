/*
 * Tests the scrollback at two levels. Hand-made cells are pushed straight into a
 * TerminalScrollback, to compare what it gives back and how much memory it takes. Then whole
 * programs' output goes through a Pair of emulators, one so short that its lines scroll away and
 * one so tall that they stay on the screen, and the lines, selections, search and export of both
 * must agree. Line numbers of the two may differ, so everything is matched up by the distance from
 * the cursor's line, which both terminals share.
 */
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalScrollback.h"
#include "vt/TerminalSearch.h"
#include "vt/TerminalSelection.h"
#include "vt/TerminalText.h"

#include <QTest>

// Cells, a QList of these, is a column of the test data: Qt derives the list's metatype from that
// of its element.
Q_DECLARE_METATYPE(TerminalCell)

// The scrollback keeps its lines compact and decodes them when they are read: every reader
// sees the cells the screen held when the line left it.
namespace {

using Cells = QList<TerminalCell>;

TerminalCell cell(char32_t ch, uint32_t fg = TerminalColor::Default,
                  uint32_t bg = TerminalColor::Default, uint16_t attrs = 0, uint16_t link = 0)
{
    TerminalCell made;
    made.ch = ch;
    made.fg = fg;
    made.bg = bg;
    made.attrs = attrs;
    made.link = link;
    return made;
}

// One cell for each code point, which is why the text is UTF-32: a character outside the BMP is
// still one element. Nothing is marked as double-width here; such characters must come from
// wide().
Cells text(const std::u32string &characters, uint32_t fg = TerminalColor::Default,
           uint32_t bg = TerminalColor::Default, uint16_t attrs = 0, uint16_t link = 0)
{
    Cells cells;
    for (const char32_t ch : characters)
        cells << cell(ch, fg, bg, attrs, link);
    return cells;
}

// A double-width character: its cell and the second half.
Cells wide(char32_t ch, uint32_t fg = TerminalColor::Default, uint16_t attrs = 0)
{
    // Both halves have the same pen and differ in their flag. The second half's ch is 0, as in a
    // cell nothing was written to, so only WideTail tells those two apart.
    return {cell(ch, fg, TerminalColor::Default, uint16_t(attrs | TerminalAttr::Wide)),
            cell(0, fg, TerminalColor::Default, uint16_t(attrs | TerminalAttr::WideTail))};
}

QString describe(const TerminalCell &c)
{
    return QStringLiteral("{ch %1 fg %2 bg %3 attrs %4 link %5}")
        .arg(uint(c.ch), 0, 16)
        .arg(c.fg, 0, 16)
        .arg(c.bg, 0, 16)
        .arg(c.attrs, 0, 16)
        .arg(c.link);
}

// Compares the sizes first, so that the loop can index both sides by the same column. It stops at
// the first difference and describes it in why, which is left untouched when the cells are the
// same.
bool sameCells(const TerminalLineRef &line, const Cells &cells, QString *why)
{
    if (line.size != cells.size()) {
        *why = QStringLiteral("%1 cells read, %2 pushed").arg(line.size).arg(cells.size());
        return false;
    }
    for (int column = 0; column < line.size; ++column) {
        if (!(line[column] == cells[column])) {
            *why = QStringLiteral("column %1: read %2, pushed %3")
                       .arg(column)
                       .arg(describe(line[column]), describe(cells[column]));
            return false;
        }
    }
    return true;
}

// Output for the emulator with a short screen, and one tall enough that nothing scrolls: the
// tall one's rows are the cells the lines had when they left the short one's screen.
struct Pair {
    TerminalEmulator scrolled;
    TerminalEmulator tall;

    // 400 rows are enough for every output below: the longest, twelve lines of 84 or 85 columns
    // rewrapped at 11, takes eight rows a line, about a hundred in all.
    Pair(int columns, int limit) : scrolled(3, columns), tall(400, columns)
    {
        scrolled.setScrollbackLimit(limit);
        tall.setScrollbackLimit(100000);
    }
    // Both terminals must get the same bytes in the same pieces. Their cells are later compared by
    // ch, cluster ids included, and those ids depend on the order in which the clusters arrive.
    void feed(const QByteArray &bytes)
    {
        scrolled.feed(bytes);
        tall.feed(bytes);
    }
    // Only the width changes: the short terminal must stay short, so that its lines remain in the
    // scrollback, and the tall one tall.
    void resize(int columns)
    {
        scrolled.resize(scrolled.rows(), columns);
        tall.resize(tall.rows(), columns);
    }
    // The line number of the cursor's row, counted as lineAt() counts. It is the anchor for
    // tallLine(): a line five above the cursor in one terminal is the line five above it in the
    // other.
    static qint64 cursorLine(const TerminalEmulator &emulator)
    {
        return emulator.screenTop() + emulator.cursor().row;
    }
    // The tall one's line number of the scrolled one's line (the two may have dropped lines
    // or rewrapped their numbers differently, but their cursors stand on the same line).
    qint64 tallLine(qint64 line) const { return line + cursorLine(tall) - cursorLine(scrolled); }
};

} // namespace

class TestTerminalScrollback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesReadBackAsPushed_data()
    {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<bool>("wrapped");
        const uint32_t red = TerminalColor::indexed(1);
        const uint32_t blue = TerminalColor::indexed(4);
        const uint32_t orange = TerminalColor::rgb(255, 128, 0);
        // A line without cells still counts as a line and must read back with size 0.
        QTest::newRow("empty") << Cells{} << false;
        QTest::newRow("ascii") << text(U"plain ASCII text, nothing else") << false;
        QTest::newRow("latin-1") << text(U"Grüße, café, naïve") << false;
        Cells wideLine = text(U"a");
        wideLine << wide(U'日') << wide(U'本') << text(U"b") << wide(U'🙂', red);
        QTest::newRow("wide characters") << wideLine << false;
        // Cluster ids at an offset of 1 and of 65535, the largest that fits 16 bits. The store is
        // tested without a screen, so the ids need no text behind them.
        QTest::newRow("clusters") << (text(U"e") << cell(TerminalClusterBase + 1)
                                                 << cell(TerminalClusterBase + 65535) << text(U"x"))
                                  << false;
        QTest::newRow("a wide cluster")
            << (wide(TerminalClusterBase + 7, orange, TerminalAttr::Bold) << text(U"z")) << false;
        QTest::newRow("colours, attributes and links changing mid-line")
            << (text(U"plain ") << text(U"red", red) << text(U" bold", red, 0, TerminalAttr::Bold)
                                << text(U" on blue", orange, blue, TerminalAttr::Underline)
                                << text(U" linked", red, 0, TerminalAttr::Bold, 3)
                                << text(U" other link", red, 0, TerminalAttr::Bold, 4)
                                << text(U" protected, faint, concealed", 0, 0,
                                        TerminalAttr::Protected | TerminalAttr::Faint |
                                            TerminalAttr::Conceal)
                                << text(U" back"))
            << false;
        // Twelve cells, the last six of them spaces on blue. sameCells() compares sizes, so a
        // store that cut these blanks off would fail.
        QTest::newRow("ending in coloured blanks")
            << (text(U"prompt") << text(U"      ", 0, blue)) << false;
        // The two cells in the middle have ch 0 without WideTail: they must come back as neither
        // spaces nor second halves.
        QTest::newRow("cells nothing was written to, mid-line")
            << (text(U"a") << cell(0) << cell(0) << text(U"b", red)) << false;
        QTest::newRow("wrapped") << text(U"the program's text runs on", red) << true;
        // Five cells, where a cell with ch 0 follows directly on a second half that also has ch 0.
        // The two must stay apart.
        QTest::newRow("wrapped, wide at the end")
            << (text(U"ab") << wide(U'表') << cell(0, red)) << true;
        Cells everyCell;
        // No two neighbours share a colour, so no run of equal pens is longer than one cell.
        for (int column = 0; column < 80; ++column)
            everyCell << cell(U'a' + char32_t(column % 26), TerminalColor::indexed(column));
        QTest::newRow("a new colour every cell") << everyCell << false;
        everyCell.clear();
        // 80 cells again, but the colour changes every second cell, as both halves of a character
        // share theirs.
        for (int column = 0; column < 40; ++column)
            everyCell << wide(U'語', TerminalColor::indexed(column));
        QTest::newRow("a new colour every wide character") << everyCell << false;
        QTest::newRow("long") << text(std::u32string(20000, U'x'), orange) << false;
        // 9000 + 2 + 9000 cells: the wide character stands far into the line, and everything
        // behind it must still be found at its own column.
        QTest::newRow("long with wide characters")
            << (text(std::u32string(9000, U'x')) << wide(U'字') << text(std::u32string(9000, U'y')))
            << true;
    }

    // Each line pushed among others (so lines share blocks and old ones are dropped) reads
    // back cell for cell.
    void linesReadBackAsPushed()
    {
        QFETCH(Cells, cells);
        QFETCH(bool, wrapped);
        const Cells other = text(U"other line", TerminalColor::indexed(2));
        TerminalScrollback store(50);
        for (int i = 0; i < 120; ++i) {
            if (i % 3 == 0)
                store.push(cells.constData(), int(cells.size()), wrapped);
            else
                store.push(other.constData(), int(other.size()), false);
        }
        // 120 lines went into a store of 50, so the first 70 were dropped.
        QCOMPARE(store.count(), 50);
        QCOMPARE(store.dropped(), 70);
        QString why;
        for (int i = 0; i < store.count(); ++i) {
            const bool ours = (70 + i) % 3 == 0;
            const TerminalLineRef line = store.line(i);
            QCOMPARE(line.wrapped, ours && wrapped);
            QVERIFY2(sameCells(line, ours ? cells : other, &why),
                     qPrintable(QStringLiteral("line %1: %2").arg(i).arg(why)));
        }
    }

    // Text in one colour takes a byte a cell or so; a new colour every cell never more than
    // its cells.
    void compactLinesTakeLessMemory()
    {
        constexpr int Lines = 2000;
        const Cells plain = text(std::u32string(120, U'p'))
                            << text(U"red", TerminalColor::indexed(1));
        // The limit equals the number of lines pushed, so nothing is dropped and the memory is
        // that of all the lines.
        TerminalScrollback store(Lines);
        for (int i = 0; i < Lines; ++i)
            store.push(plain.constData(), int(plain.size()), false);
        const size_t asCells = size_t(Lines) * size_t(plain.size()) * sizeof(TerminalCell);
        QVERIFY2(
            store.memoryUsed() < asCells / 4,
            qPrintable(
                QStringLiteral("%1 bytes for %2 in cells").arg(store.memoryUsed()).arg(asCells)));

        // The worst case for storing runs of one pen: 120 cells in 120 colours.
        Cells rainbow;
        for (int column = 0; column < 120; ++column)
            rainbow << cell(U'r', TerminalColor::indexed(column));
        TerminalScrollback colourful(Lines);
        for (int i = 0; i < Lines; ++i)
            colourful.push(rainbow.constData(), int(rainbow.size()), false);
        const size_t entries = 64 * size_t(Lines); // the ring of line records, with room
        // Besides the cells themselves, 64 bytes a line (128000 in all) and a fixed 262144 bytes
        // are allowed.
        QVERIFY2(colourful.memoryUsed() < asCells + entries + (256 << 10),
                 qPrintable(QStringLiteral("%1 bytes for %2 in cells")
                                .arg(colourful.memoryUsed())
                                .arg(asCells)));
    }

    // Each needle must occur in a line that has left the three-row screen, because the test wants
    // its match in the scrollback.
    void readersSeeWhatTheScreenHeld_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("newColumns"); // 0: no resize
        QTest::addColumn<QString>("needle");

        QByteArray lines;
        for (int i = 0; i < 30; ++i)
            lines += "line " + QByteArray::number(i) + " of plain text\r\n";
        QTest::newRow("ascii") << lines << 40 << 1000 << 0 << QStringLiteral("line 17");
        QTest::newRow("wide characters")
            << QByteArray("日本語のテキスト\r\n表示 🙂 emoji🚀 x\r\n").repeated(10)
            << 20 << 1000 << 0 << QStringLiteral("🙂 emoji");
        QTest::newRow("clusters")
            << QByteArray("e\xcc\x81 a\xcc\x81\xcc\x82 x\xe2\x83\x97 done\r\n").repeated(10) << 20
            << 1000 << 0 << QStringLiteral("done");
        QTest::newRow("colours, attributes and links changing mid-line")
            << QByteArray("plain \x1b[31mred \x1b[1;4mbold \x1b[48;2;10;20;30mrgb \x1b[7mrev "
                          "\x1b]8;;https://example.org/a\x1b\\link\x1b]8;;\x1b\\ \x1b[0m"
                          "\x1b]8;;https://example.org/b\x1b\\other\x1b]8;;\x1b\\ end\r\n")
                   .repeated(12)
            << 60 << 1000 << 0 << QStringLiteral("link other");
        QTest::newRow("ending in coloured blanks")
            << QByteArray("prompt \x1b[44m    \x1b[m\r\n\x1b[42m\x1b[Kcoloured line\x1b[m\r\n")
                   .repeated(12)
            << 30 << 1000 << 0 << QStringLiteral("prompt");
        QByteArray wrapped;
        for (int i = 0; i < 12; ++i)
            wrapped += "a long line number " + QByteArray::number(i) +
                       " that the program wrote past the right edge \x1b[32mgreen "
                       "語 wide\x1b[m and on\r\n";
        // This needle runs across a wrap. In "a long line number 0 ..." it covers columns 53 to 68
        // counted from 0, and at 17 columns the fifth row starts at 68, so the last letter stands
        // on the next row.
        QTest::newRow("wrapped lines")
            << wrapped << 17 << 1000 << 0 << QStringLiteral("right edge green");
        QTest::newRow("rewrap after a narrower resize")
            << wrapped << 17 << 1000 << 11 << QStringLiteral("edge green 語");
        QTest::newRow("rewrap after a wider resize")
            << wrapped << 17 << 1000 << 53 << QStringLiteral("wrote past");
        QTest::newRow("the limit drops old lines")
            << wrapped << 17 << 9 << 0 << QStringLiteral("and on");
        QTest::newRow("the limit drops old lines, then a resize")
            << wrapped << 17 << 9 << 23 << QStringLiteral("and on");
    }

    // Lines read, their text, a selection over all of them, a match found and the exported
    // text: what the scrolled terminal shows of its scrollback is what the tall one shows of
    // its screen.
    void readersSeeWhatTheScreenHeld()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, columns);
        QFETCH(int, limit);
        QFETCH(int, newColumns);
        QFETCH(QString, needle);
        Pair pair(columns, limit);
        // In pieces, so lines leave the screen between feeds as well as within one.
        for (qsizetype at = 0; at < output.size(); at += 61)
            pair.feed(output.mid(at, 61));
        if (newColumns > 0)
            pair.resize(newColumns);
        const TerminalEmulator &scrolled = pair.scrolled;
        const TerminalEmulator &tall = pair.tall;
        // Without lines in the scrollback the comparisons below would only compare two screens.
        QVERIFY(scrolled.screen().scrollbackCount() > 0);
        // After a resize the rewrapped lines may number fewer than the limit, so the exact count
        // is checked only without one.
        if (limit < 1000 && newColumns == 0)
            QCOMPARE(scrolled.screen().scrollbackCount(), limit);

        const qint64 last = Pair::cursorLine(scrolled);
        // Where the limit dropped the start of a wrapped line, its rest was rewrapped as a line
        // of its own: compare from the first line that starts one.
        qint64 first = scrolled.firstLine();
        if (limit < 1000 && newColumns > 0) {
            // A wrapped line goes on in the next, so the first one that isn't wrapped ends the cut
            // line, and the line after it starts a new one.
            while (scrolled.lineAt(first).wrapped)
                ++first;
            ++first;
        }
        QString why;
        for (qint64 number = first; number <= last; ++number) {
            const TerminalLineRef line = scrolled.lineAt(number);
            const TerminalLineRef expected = tall.lineAt(pair.tallLine(number));
            const QString where = QStringLiteral("line %1: ").arg(number);
            QVERIFY2(line.wrapped == expected.wrapped, qPrintable(where + "wrapped differs"));
            // A line may be shorter than the tall screen's row, but never longer: the copy below
            // takes line.size cells from that row.
            QVERIFY2(line.size <= expected.size, qPrintable(where + "longer"));
            Cells held(expected.begin(), expected.begin() + line.size);
            QVERIFY2(sameCells(line, held, &why), qPrintable(where + why));
            // Cells beyond the stored length may be missing only if they are blank; on a wrapped
            // line this isn't asked.
            for (int column = line.size; column < expected.size; ++column)
                QVERIFY2(expected[column].isBlank() || line.wrapped,
                         qPrintable(where + "a cell left out that shows something"));
            QCOMPARE(TerminalText::line(scrolled.screen(), line),
                     TerminalText::line(tall.screen(), expected));
        }

        TerminalSelection all(scrolled);
        // From the first compared line to the end of the cursor's line; the end column is one past
        // the last.
        all.select({first, 0}, {last, scrolled.columns()});
        TerminalSelection same(tall);
        same.select({pair.tallLine(first), 0}, {pair.tallLine(last), tall.columns()});
        QCOMPARE(all.text(), same.text());
        // A word chosen at the scrollback's third line, across the lines it wraps over.
        const qint64 third = first + 2;
        all.start({third, 3}, TerminalSelection::Mode::Word);
        same.start({pair.tallLine(third), 3}, TerminalSelection::Mode::Word);
        QCOMPARE(all.text(), same.text());
        all.start({third, 0}, TerminalSelection::Mode::Line);
        same.start({pair.tallLine(third), 0}, TerminalSelection::Mode::Line);
        QCOMPARE(all.text(), same.text());

        const auto found = TerminalSearch::find(scrolled, needle, {first, 0}, true);
        QVERIFY(found);
        // A match on the screen itself would say nothing about searching the compact lines.
        QVERIFY(found->start.line < scrolled.screenTop());
        const auto expected = TerminalSearch::find(tall, needle, {pair.tallLine(first), 0}, true);
        QVERIFY(expected);
        // Line numbers have to be translated, while columns compare directly, since both terminals
        // have the same width.
        QCOMPARE(pair.tallLine(found->start.line), expected->start.line);
        QCOMPARE(found->start.column, expected->start.column);
        QCOMPARE(pair.tallLine(found->end.line), expected->end.line);
        QCOMPARE(found->end.column, expected->end.column);

        const QByteArray exported = scrolled.exportText();
        QVERIFY(!exported.isEmpty());
        // With a low limit the export may begin in the middle of a line whose start was dropped.
        // Its first line is therefore cut off, and the rest must be the end of the tall one's
        // text. Without a newline indexOf() gives -1, and the whole text is compared.
        if (limit >= 1000)
            QCOMPARE(exported, tall.exportText());
        else
            QVERIFY(tall.exportText().endsWith(exported.mid(exported.indexOf('\n') + 1)));
    }
};

QTEST_GUILESS_MAIN(TestTerminalScrollback)
#include "tst_terminalscrollback.moc"
