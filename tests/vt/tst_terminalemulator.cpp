/*
 * Feeds byte streams into a TerminalEmulator and reads back its screen, cursor, modes, signals and
 * scrollback. Table tests state the expected result outright; others give the same bytes to two
 * emulators in different reads, one able to take text and colours by its own short way and one
 * pushed through libvterm, and let the cells decide. mixedOutput makes the largest of those
 * streams from a seeded generator, so a seed that fails gives the same bytes again. The scrollback
 * store is also driven alone, without an emulator. Emulators are built inside the tests and the
 * test class has no fields, so nothing carries over from one case to the next.
 */
#include "ScreenText.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalScrollback.h"
#include "vt/TerminalText.h"

#include <QTest>
#include <random>

// Byte streams as programs write them, fed into the emulator; the screen is read back.
namespace {

// Rows and columns count from 0 here, while the escape sequences in the streams count from 1: text
// written after \x1b[3;4H is found at row 2, column 3. Neither number is checked, so a caller must
// stay inside the size it gave the emulator.
const TerminalCell &cellAt(const TerminalEmulator &emulator, int row, int column)
{
    return emulator.screen().line(row).cells[size_t(column)];
}

// The text has to be asked of the screen, because a cell's ch may be the id of a cluster (a base
// with its combining marks) that only the screen it belongs to can turn into characters. A cell
// with nothing in it gives an empty string.
QString cellText(const TerminalEmulator &emulator, int row, int column)
{
    const std::u32string text = emulator.screen().cellText(cellAt(emulator, row, column));
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// Where two emulators' screens first differ (the cursor or a cell), after `where`; empty when
// they agree. Cluster ids depend on the order of arrival: clusters compare by their text.
QByteArray screenDifference(const TerminalEmulator &emulator, const TerminalEmulator &expected,
                            const QByteArray &where)
{
    // The cursor is compared before the cells, so a stream that leaves it in the wrong place is
    // reported as such even if cells differ too. Only the first difference is named; the callers
    // treat an empty result as agreement.
    if (!(emulator.cursor() == expected.cursor()))
        return where + " cursor";
    for (int row = 0; row < expected.screen().rows(); ++row) {
        for (int column = 0; column < expected.screen().columns(); ++column) {
            // Both cells are copies because ch is overwritten below, and the screens themselves
            // are const.
            TerminalCell cell = cellAt(emulator, row, column);
            TerminalCell wanted = cellAt(expected, row, column);
            const bool same =
                emulator.screen().cellText(cell) == expected.screen().cellText(wanted);
            // The text is settled by now, so ch is blanked in both copies and == is left to judge
            // the colours and attributes. Without this, the same accented letter held under id 3
            // on one screen and id 5 on the other would count as a difference.
            cell.ch = wanted.ch = 0;
            if (!same || !(cell == wanted))
                return where + " row " + QByteArray::number(row) + " column " +
                       QByteArray::number(column);
        }
    }
    return {};
}

// Which of a cursor move's two numbers mixedOutput picks first.
enum class PickOrder { ColumnFirst, RowFirst };

// Output as programs write it: words of every kind of text, colour changes of every form
// (including ones the emulator leaves to libvterm), line ends, cursor moves, erases,
// insert mode, saving and restoring the cursor with its pen.
QByteArray mixedOutput(std::mt19937 &random, int rows, int columns, int size, PickOrder order)
{
    static const char *const words[] = {
        "plain",         "text",     "Grüße",  "naïve",     "Ωmega",
        "日本語",        "テキスト", "한국어", "🙂",      "e\u0301",
        "a\u0301\u0302", "x\u20d7",  "\u0301", "tab\tstop", "back\bspace",
    };
    static const char *const sgrs[] = {
        "",
        "0",
        "1",
        "3",
        "4",
        "4:0",
        "4:2",
        "4:3",
        "4:9",
        "21",
        "5",
        "7",
        "9",
        "22",
        "23",
        "24",
        "25",
        "27",
        "29",
        "31",
        "39",
        "44",
        "49",
        "92",
        "107",
        "38;5;200",
        "48;5;3",
        "38;2;1;2;3",
        "48;2;250;128;0",
        "38:2:9:8:7",
        "38:5:33",
        "1;4;31;42",
        "0;7",
        ";1",
        "1:2",
        "2",
        "8",
        "22;28",
        "53",
        "58;5;4",
        "11",
        "10",
        "6",
        "1;38;5;300",
        "38;2;1;2;999",
    };
    // Gives a number from 0 to count - 1 and uses up exactly one draw, so count must not be 0. The
    // remainder is taken by hand because the standard distributions may give different numbers
    // from one standard library to another, while std::mt19937 itself gives the same sequence
    // everywhere.
    const auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    QByteArray out;
    // The size is a lower bound: whole pieces are appended until it is reached, so the stream may
    // run over by part of the last piece but does not end inside an escape sequence of its own
    // making.
    while (out.size() < size) {
        // Sixteen equal chances set the mixture: three for colours, one each for a line end, a
        // lone CR or LF, a cursor move and an edit, and the other nine, by way of default, for
        // words. Adding a case takes its share from the words.
        switch (pick(16)) {
        case 0:
        case 1:
        case 2:
            out += "\x1b[" + QByteArray(sgrs[pick(int(std::size(sgrs)))]) + "m";
            break;
        case 3:
            out += "\r\n";
            break;
        case 4:
            out += pick(2) ? "\r" : "\n";
            break;
        case 5: {
            // One statement each, in the order asked for: the operands of + are evaluated in
            // no set order, and the stream must be the same whichever compiler built the test.
            int row = 0, column = 0;
            // With 7 rows and 23 columns and draws of 30 and 40, ColumnFirst makes column 1 + 30 %
            // 23 = 8 and row 1 + 40 % 7 = 6, the move \x1b[6;8H; RowFirst makes row 1 + 30 % 7 = 3
            // and column 1 + 40 % 23 = 18, the move \x1b[3;18H. Both stay on the screen, as the 1
            // added to each remainder starts the count at 1.
            if (order == PickOrder::ColumnFirst) {
                column = 1 + pick(columns);
                row = 1 + pick(rows);
            } else {
                row = 1 + pick(rows);
                column = 1 + pick(columns);
            }
            out += "\x1b[" + QByteArray::number(row) + ";" + QByteArray::number(column) + "H";
            break;
        }
        case 6: {
            // Insert mode (4h) stays on for the words that follow until a 4l happens to be drawn,
            // and a restore (ESC 8) may come without a save before it. ESC 7 and ESC 8 are written
            // as two literals because a hex escape takes in all the hex digits after it: in one
            // literal, the 7 would become part of the escape's number.
            static const char *const edits[] = {"\x1b[K",
                                                "\x1b[1K",
                                                "\x1b[2J",
                                                "\x1b[3@",
                                                "\x1b[2P",
                                                "\x1b[4h",
                                                "\x1b[4l",
                                                "\x1b[5C",
                                                "\x1b"
                                                "7",
                                                "\x1b"
                                                "8"};
            out += edits[pick(int(std::size(edits)))];
            break;
        }
        default:
            out += words[pick(int(std::size(words)))];
            // About a third of the words get no space after them, so that a combining mark or a
            // wide character can follow directly on the word before. The two picks stand in
            // separate statements, which fixes the order of their draws.
            out += pick(3) ? " " : "";
            break;
        }
    }
    return out;
}

} // namespace

// Lets a PickOrder be the type of a test table's column and be fetched back with QFETCH. The macro
// specialises a template of Qt's, so it has to stand outside the anonymous namespace, after the
// type is complete.
Q_DECLARE_METATYPE(PickOrder)

class TestTerminalEmulator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected places count from 0 on a screen of 5 rows and 10 columns. A move past an edge
    // stops there, so \x1b[99;99H ends at row 4, column 9; CNL and CPL also go back to column 0,
    // which tells them from CUD and CUU.
    void cursorMovement_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("CUP") << QByteArray("\x1b[3;4H") << 2 << 3;
        QTest::newRow("CUP home") << QByteArray("\x1b[3;4H\x1b[H") << 0 << 0;
        QTest::newRow("CUP clamped") << QByteArray("\x1b[99;99H") << 4 << 9;
        QTest::newRow("CUU") << QByteArray("\x1b[3;4H\x1b[A") << 1 << 3;
        QTest::newRow("CUU clamped") << QByteArray("\x1b[3;4H\x1b[9A") << 0 << 3;
        QTest::newRow("CUD") << QByteArray("\x1b[3;4H\x1b[2B") << 4 << 3;
        QTest::newRow("CUF") << QByteArray("\x1b[5C") << 0 << 5;
        QTest::newRow("CUF clamped") << QByteArray("\x1b[20C") << 0 << 9;
        QTest::newRow("CUB") << QByteArray("\x1b[3;4H\x1b[2D") << 2 << 1;
        QTest::newRow("CUB clamped") << QByteArray("\x1b[3;4H\x1b[9D") << 2 << 0;
        QTest::newRow("CHA") << QByteArray("\x1b[7G") << 0 << 6;
        QTest::newRow("VPA") << QByteArray("\x1b[4d") << 3 << 0;
        QTest::newRow("HVP") << QByteArray("\x1b[2;2f") << 1 << 1;
        QTest::newRow("CNL") << QByteArray("\x1b[3;4H\x1b[E") << 3 << 0;
        QTest::newRow("CPL") << QByteArray("\x1b[3;4H\x1b[2F") << 0 << 0;
        QTest::newRow("DECSC DECRC") << QByteArray("\x1b[2;3H\x1b"
                                                   "7\x1b[H\x1b"
                                                   "8")
                                     << 1 << 2;
        QTest::newRow("SCOSC SCORC") << QByteArray("\x1b[2;3H\x1b[s\x1b[H\x1b[u") << 1 << 2;
        QTest::newRow("CR") << QByteArray("abc\r") << 0 << 0;
        QTest::newRow("LF keeps the column") << QByteArray("abc\n") << 1 << 3;
        QTest::newRow("BS") << QByteArray("abc\b\b") << 0 << 1;
        QTest::newRow("BS at the left edge") << QByteArray("\b") << 0 << 0;
        QTest::newRow("IND") << QByteArray("\x1b[2;3H\x1b"
                                           "D")
                             << 2 << 2;
        QTest::newRow("NEL") << QByteArray("\x1b[2;3H\x1b"
                                           "E")
                             << 2 << 0;
        QTest::newRow("RI") << QByteArray("\x1b[2;3H\x1bM") << 0 << 2;
        QTest::newRow("text") << QByteArray("hello") << 0 << 5;
        // Ten characters fill the ten columns and leave the cursor on the last one, column 9,
        // waiting to wrap. Only the eleventh, in the next row, makes the line break: it is written
        // at row 1, column 0, and the cursor ends at column 1.
        QTest::newRow("text to the last column waits") << QByteArray("0123456789") << 0 << 9;
        QTest::newRow("text wraps") << QByteArray("0123456789X") << 1 << 1;
        // Tab stops stand at every eighth column, so the first tab goes from 0 to 8. The second
        // finds no stop at 16 on a screen this narrow and ends at the last column, 9.
        QTest::newRow("HT") << QByteArray("\t") << 0 << 8;
        QTest::newRow("HT stops at the edge") << QByteArray("\t\t") << 0 << 9;
    }
    void cursorMovement()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, row);
        QFETCH(int, column);
        TerminalEmulator emulator(5, 10);
        emulator.feed(input);
        QCOMPARE(emulator.cursor().row, row);
        QCOMPARE(emulator.cursor().column, column);
    }

    // The expected screen is its rows joined by bars with the blank ends left out, so four rows
    // always show three bars: "abc|def||" is two rows of text and two empty ones. Blanks before
    // text do count, as in "    ef|||".
    void screenContent_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("screen");
        const QByteArray lines = "aaaa\r\nbbbb\r\ncccc";
        QTest::newRow("lines") << QByteArray("abc\r\ndef") << "abc|def||";
        // The cursor is at row 1, column 2 when the erase comes. Erasing below keeps "bb" and
        // clears from the cursor on; erasing above takes the cursor's own cell as well, columns 0
        // to 2, which leaves the last b behind three blanks.
        QTest::newRow("ED below") << lines + "\x1b[2;3H\x1b[J"
                                  << "aaaa|bb||";
        QTest::newRow("ED above") << lines + "\x1b[2;3H\x1b[1J"
                                  << "|   b|cccc|";
        QTest::newRow("ED all") << lines + "\x1b[2J"
                                << "|||";
        QTest::newRow("EL right") << QByteArray("abcdef\x1b[4G\x1b[K") << "abc|||";
        QTest::newRow("EL left") << QByteArray("abcdef\x1b[4G\x1b[1K") << "    ef|||";
        QTest::newRow("EL all") << QByteArray("abcdef\x1b[4G\x1b[2K") << "|||";
        QTest::newRow("ECH") << QByteArray("abcdef\x1b[2G\x1b[2X") << "a  def|||";
        QTest::newRow("ICH") << QByteArray("abcdef\x1b[2G\x1b[2@") << "a  bcdef|||";
        QTest::newRow("ICH pushes off the edge")
            << QByteArray("0123456789\x1b[1G\x1b[3@") << "   0123456|||";
        QTest::newRow("DCH") << QByteArray("abcdef\x1b[2G\x1b[2P") << "adef|||";
        QTest::newRow("IL") << QByteArray("a\r\nb\r\nc\x1b[2H\x1b[L") << "a||b|c";
        QTest::newRow("DL") << QByteArray("a\r\nb\r\nc\x1b[1H\x1b[M") << "b|c||";
        const QByteArray four = "1\r\n2\r\n3\r\n4";
        // The region is rows 2 to 3 of the four. A line feed on its bottom row moves 3 up over 2
        // and leaves an empty row for X, while 1 and 4, outside the region, stay where they are.
        QTest::newRow("LF at a region's bottom") << four + "\x1b[2;3r\x1b[3H\nX"
                                                 << "1|3|X|4";
        QTest::newRow("RI at a region's top") << four + "\x1b[2;3r\x1b[2H\x1bM"
                                              << "1||2|4";
        QTest::newRow("IL in a region") << four + "\x1b[2;3r\x1b[2H\x1b[L"
                                        << "1||2|4";
        QTest::newRow("SU") << four + "\x1b[S"
                            << "2|3|4|";
        QTest::newRow("SD") << four + "\x1b[T"
                            << "|1|2|3";
        // With mode 69 on, CSI s sets the side margins instead of saving the cursor as it does in
        // the SCOSC case. The line feed at the bottom of rows 1 to 2, columns 2 to 4, then moves
        // only that rectangle: "hij" replaces "bcd" in the first row, the second keeps g and kl
        // around three blanks, giving "ahijef" and "g   kl".
        QTest::newRow("region with side margins")
            << QByteArray("abcdef\r\nghijkl\x1b[?69h\x1b[2;4s\x1b[1;2r\x1b[2;2H\n")
            << "ahijef|g   kl||";
        QTest::newRow("autowrap") << QByteArray("abcdefghijkl") << "abcdefghij|kl||";
        // Without autowrap the characters after the tenth overwrite the last column one after
        // another: j, then k, then l, so nine letters and the final l remain.
        QTest::newRow("autowrap off") << QByteArray("\x1b[?7labcdefghijkl") << "abcdefghil|||";
        QTest::newRow("insert mode") << QByteArray("abcd\x1b[2G\x1b[4hXY") << "aXYbcd|||";
        QTest::newRow("insert mode, long text")
            << QByteArray("abcd\x1b[2G\x1b[4hXYZXYZ") << "aXYZXYZbcd|||";
        QTest::newRow("replace mode again")
            << QByteArray("abcd\x1b[2G\x1b[4h\x1b[4lXYZXYZ") << "aXYZXYZ|||";
        QTest::newRow("tab") << QByteArray("a\tb") << "a       b|||";
        // All stops are cleared, then one is set at column 4, which is 3 counted from 0. After the
        // return, a is written at 0 and the tab goes to 3 instead of the usual 8, so b stands
        // right behind two blanks.
        QTest::newRow("tab stops set and cleared")
            << QByteArray("\x1b[3g\x1b[4G\x1bH\ra\tb") << "a  b|||";
        QTest::newRow("CHT") << QByteArray("\x1b[2Ia") << "         a|||";
        QTest::newRow("CBT") << QByteArray("\x1b[10G\x1b[Zb") << "        b|||";
        QTest::newRow("DEC line drawing") << QByteArray("\x1b(0lqk\x1b(Bx") << "┌─┐x|||";
        QTest::newRow("DEC line drawing, long text")
            << QByteArray("\x1b(0qqqqqqqqqq") << "──────────|||";
        // Line drawing is put in G1 and the ordinary set stays in G0. Shift out (0x0e) selects G1
        // for eight characters and shift in (0x0f) goes back, so the ninth q is a letter again;
        // the single shift below reaches G2 for one character only.
        QTest::newRow("G1 by shift out") << QByteArray("\x1b)0\x0eqqqqqqqq\x0fq") << "────────q|||";
        QTest::newRow("single shift") << QByteArray("\x1b*0\x1bNqqqqqqqq") << "─qqqqqqq|||";
        QTest::newRow("charset back after reset") << QByteArray("\x1b(0\x1b"
                                                                "cqqqqqqqq")
                                                  << "qqqqqqqq|||";
        QTest::newRow("REP") << QByteArray("x\x1b[3b") << "xxxx|||";
        QTest::newRow("DECALN") << QByteArray("\x1b#8")
                                << "EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE";
        QTest::newRow("long ASCII run wraps")
            << QByteArray("abcdefghijklmnopqrstuvwxyz0123") << "abcdefghij|klmnopqrst|uvwxyz0123|";
        QTest::newRow("UTF-8") << QByteArray("Grüße, café") << "Grüße, caf|é||";
        // The bytes c2 9b are U+009B, the one-character form of CSI. It is dropped as a character
        // and starts no sequence, so the "31m" after it is printed as text instead of changing the
        // colour.
        QTest::newRow("C1 control in UTF-8 dropped") << QByteArray("ab\xc2\x9b"
                                                                   "31mcd")
                                                     << "ab31mcd|||";
        QTest::newRow("C1 control at the left edge") << QByteArray("\xc2\x9b\x1bHX") << "X|||";
        QTest::newRow("APC string dropped") << QByteArray("a\x1b_Gx=1;payload\x1b\\b") << "ab|||";
    }
    void screenContent()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, screen);
        TerminalEmulator emulator(4, 10);
        emulator.feed(input);
        QCOMPARE(screenRows(emulator), screen);

        // The same bytes one at a time give the same screen.
        TerminalEmulator bytewise(4, 10);
        // Reads of one byte cut every escape sequence and every longer UTF-8 character in the
        // table, so this also checks that a half-read sequence is kept from one feed to the next.
        for (const char byte : input)
            bytewise.feed(QByteArrayView(&byte, 1));
        QCOMPARE(screenRows(bytewise), screen);
    }

    void sgr_data()
    {
        // The column holds the parameter list only; the test puts the \x1b[ before it and the m
        // after it. An empty list is therefore \x1b[m, a reset.
        QTest::addColumn<QByteArray>("sgr");
        QTest::addColumn<uint>("fg");
        QTest::addColumn<uint>("bg");
        QTest::addColumn<int>("attrs");
        using namespace TerminalColor;
        QTest::newRow("none") << QByteArray("") << Default << Default << 0;
        QTest::newRow("bold") << QByteArray("1") << Default << Default << int(TerminalAttr::Bold);
        QTest::newRow("italic") << QByteArray("3") << Default << Default
                                << int(TerminalAttr::Italic);
        QTest::newRow("underline")
            << QByteArray("4") << Default << Default << int(TerminalAttr::Underline);
        QTest::newRow("double underline")
            << QByteArray("21") << Default << Default << int(TerminalAttr::DoubleUnderline);
        QTest::newRow("curly underline")
            << QByteArray("4:3") << Default << Default << int(TerminalAttr::CurlyUnderline);
        QTest::newRow("blink") << QByteArray("5") << Default << Default << int(TerminalAttr::Blink);
        QTest::newRow("reverse") << QByteArray("7") << Default << Default
                                 << int(TerminalAttr::Reverse);
        QTest::newRow("strike") << QByteArray("9") << Default << Default
                                << int(TerminalAttr::Strike);
        QTest::newRow("bold off") << QByteArray("1;22") << Default << Default << 0;
        QTest::newRow("reset") << QByteArray("1;4;31;42;0") << Default << Default << 0;
        // Colours are expected as palette numbers: 30 to 37 give 0 to 7 and the bright 90 to 97
        // give 8 to 15, so 31 is 1 and 91 is 9. The backgrounds from 40 and 100 follow the same
        // rule, which makes 42 number 2 and 102 number 10.
        QTest::newRow("red") << QByteArray("31") << indexed(1) << Default << 0;
        QTest::newRow("bright red") << QByteArray("91") << indexed(9) << Default << 0;
        QTest::newRow("green background") << QByteArray("42") << Default << indexed(2) << 0;
        QTest::newRow("bright background") << QByteArray("102") << Default << indexed(10) << 0;
        QTest::newRow("256 colours")
            << QByteArray("38;5;200;48;5;17") << indexed(200) << indexed(17) << 0;
        QTest::newRow("true colour")
            << QByteArray("38;2;10;20;30;48;2;1;2;3") << rgb(10, 20, 30) << rgb(1, 2, 3) << 0;
        QTest::newRow("true colour, colons")
            << QByteArray("38:2:10:20:30") << rgb(10, 20, 30) << Default << 0;
        QTest::newRow("default colours") << QByteArray("31;41;39;49") << Default << Default << 0;
        QTest::newRow("several") << QByteArray("1;3;35") << indexed(5) << Default
                                 << int(TerminalAttr::Bold | TerminalAttr::Italic);
        QTest::newRow("faint") << QByteArray("2") << Default << Default << int(TerminalAttr::Faint);
        QTest::newRow("bold and faint") << QByteArray("1;2") << Default << Default
                                        << int(TerminalAttr::Bold | TerminalAttr::Faint);
        QTest::newRow("22 ends faint") << QByteArray("1;2;22") << Default << Default << 0;
        QTest::newRow("faint again after a reset")
            << QByteArray("2;0;2") << Default << Default << int(TerminalAttr::Faint);
        QTest::newRow("conceal") << QByteArray("8") << Default << Default
                                 << int(TerminalAttr::Conceal);
        QTest::newRow("conceal off") << QByteArray("8;28") << Default << Default << 0;
        // The first three numbers are palette colour 2 for the text and the remaining five are
        // rgb(8, 2, 2) for the background. A reader that did not step over a colour's arguments
        // would take the 2s for faint and the 8 for conceal, so the attributes must come out 0.
        QTest::newRow("colour arguments are not attributes")
            << QByteArray("38;5;2;48;2;8;2;2") << indexed(2) << rgb(8, 2, 2) << 0;
        // The colons bind 5 and 8 to the 38; the semicolon ends that group, so the 2 after it is a
        // parameter of its own and does mean faint.
        QTest::newRow("colon colour arguments")
            << QByteArray("38:5:8;2") << indexed(8) << Default << int(TerminalAttr::Faint);
    }
    void sgr()
    {
        QFETCH(QByteArray, sgr);
        QFETCH(uint, fg);
        QFETCH(uint, bg);
        QFETCH(int, attrs);
        // A short and a long run of text: both ways of writing text carry the pen.
        for (const QByteArray &text : {QByteArray("X"), QByteArray("XXXXXXXXXXXXXXXX")}) {
            TerminalEmulator emulator(3, 20);
            emulator.feed("\x1b[" + sgr + "m" + text);
            // The first and the last cell of the text are looked at, so a pen lost part of the way
            // through the long run shows. For the single X both are column 0.
            for (const int column : {0, int(text.size()) - 1}) {
                const TerminalCell &cell = cellAt(emulator, 0, column);
                QCOMPARE(cell.ch, char32_t(U'X'));
                QCOMPARE(cell.fg, fg);
                QCOMPARE(cell.bg, bg);
                QCOMPARE(int(cell.attrs), attrs);
            }
        }
    }

    // The emulator reads an SGR that comes whole in one read itself, as it finds its end;
    // split across reads, or one byte a read, it goes through libvterm's parser. Lists at
    // the edges of what the emulator reads (empty parameters, colons, colours cut short,
    // numbers too long, more parameters than libvterm keeps) must give the same pen.
    void sgrAgreesWithLibvterm_data()
    {
        // No pen is given as expected here: the emulator fed one byte a read provides it. The two
        // lists beginning 1;2;3;4;5;7;9;21 hold 16 parameters and the same 16 with a 31 added, so
        // a limit on their number is met from both sides.
        QTest::addColumn<QByteArray>("sgr");
        for (const char *sgr : {"",
                                ";",
                                ";;",
                                ";1",
                                "1;",
                                ";;4;",
                                "0;;1",
                                "38;5",
                                "38;5;",
                                "48;5",
                                "38;2;1;2",
                                "48;2;1;2;",
                                "38;2",
                                "38;",
                                "38;5;256",
                                "38;2;1;2;256",
                                "38;2;1;2;3;1",
                                "38:5:33",
                                "38:2::1:2:3",
                                "38:2:1:2:3",
                                "38;5:4",
                                "4:",
                                ":",
                                "::",
                                "4:3;1",
                                "4:0:1",
                                "1:",
                                "123456789",
                                "1234567890",
                                "31;0000000001",
                                "00000000031",
                                "1;2;3;4;5;7;9;21;22;23;24;25;27;28;29;8",
                                "1;2;3;4;5;7;9;21;22;23;24;25;27;28;29;8;31",
                                "31;32;33;34;35;36;37;90;91;92;93;94;95;96;97;41;42;43;44",
                                "38;5;1;48;5;2;38;2;1;2;3;48;2;4;5;6;1",
                                "1;;;;;;;;;;;;;;;;;;;;;;;;3",
                                "10",
                                "11;31",
                                "2;38;5;8",
                                "8;28;2",
                                "53;58;5;4"})
            QTest::addRow("%s", sgr) << QByteArray(sgr);
    }
    void sgrAgreesWithLibvterm()
    {
        QFETCH(QByteArray, sgr);
        // A pen with everything set, so that what the list clears shows too.
        const QByteArray before = "\x1b[1;2;3;4;5;7;8;9;31;44mA";
        // A stands in column 0, the seven Xs with the pen under test in 1 to 7, and Y in 8 after a
        // reset. Y shows whether something of the list outlives the reset, for example a parameter
        // left over from a list cut short.
        const QByteArray bytes = "\x1b[" + sgr + "mXXXXXXX\x1b[mY";
        TerminalEmulator bytewise(2, 20);
        bytewise.feed(before);
        for (const char byte : bytes)
            bytewise.feed(QByteArray(1, byte));
        // Whole in one read, and cut in two at every byte.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            // A cut at 0 makes the first read empty and the second the whole, so the loop covers
            // the uncut case without one of its own. Each cut needs a new emulator, since the pen
            // and the cursor of the last one would carry on.
            TerminalEmulator emulator(2, 20);
            emulator.feed(before);
            emulator.feed(bytes.first(cut));
            emulator.feed(bytes.sliced(cut));
            for (int column = 0; column < 20; ++column) {
                // Whole cells can be compared here, ch included, because the text is single
                // letters: no cluster ids arise that could differ between the two emulators.
                TerminalCell cell = cellAt(emulator, 0, column);
                TerminalCell expected = cellAt(bytewise, 0, column);
                const QByteArray at =
                    "cut at " + QByteArray::number(cut) + " column " + QByteArray::number(column);
                QVERIFY2(cell == expected, at.constData());
            }
            QCOMPARE(emulator.cursor(), bytewise.cursor());
        }
    }

    // Plain text that starts a run is read by the emulator as it writes it, and the run ends
    // at the first byte that is not plain. Runs that end in every way (a control, invalid or
    // overlong UTF-8, a character that is not plain, a character cut by the end of a read),
    // wide characters at the margin, and text where line ends and the last column are left
    // to libvterm, whole, cut at every byte and one byte a read, must give the same screen.
    void textAgreesWithLibvterm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII and line ends")
            << QByteArray("abcdefgh\r\nijkl\rmn\nopqrstuvwxyz0123456789");
        QTest::newRow("wide characters")
            << QByteArray("abcd日本語テキスト表示한국어🙂🚀 Ωmega Grüße");
        // On 20 columns the first piece puts abcd in 14 to 17 and a wide character exactly in 18
        // and 19. The second starts at 15 and leaves one column for the emoji, which has to wrap.
        // The third does the same from column 16 of the last row, so its wrap also scrolls the
        // screen.
        QTest::newRow("wide character at the margin")
            << QByteArray("\x1b[1;15Habcd日本語efgh\x1b[2;16Habcd🙂xy\x1b[3;17Habc日");
        QTest::newRow("last column") << QByteArray("\x1b[1;17Habcdefgh\x1b[2;18Habcd\r\nefgh");
        QTest::newRow("controls") << QByteArray("abcd\bef\tghij\aklmn\x7fopqr\x0e"
                                                "abcd\x0f"
                                                "abcd");
        // The runs are broken by bytes that UTF-8 does not use (ff, fe), a continuation byte
        // without a lead (80), and characters that stop after one of two, two of three and three
        // of four bytes. The letter after each break must still be read as a letter.
        QTest::newRow("invalid UTF-8")
            << QByteArray("abcd\xff"
                          "efgh\xfeijkl\x80mnop\xc3qrst\xe6\x97uvwx\xf0\x9f\x99yz");
        // These have the right shape but no valid value: c0 af and e0 80 af are longer forms of
        // the slash, ed a0 80 is the surrogate U+D800, and f4 90 80 80 is U+110000, one past the
        // last code point. A decoder that only counts continuation bytes would let them through.
        QTest::newRow("overlong and out of range")
            << QByteArray("abcd\xc0\xaf"
                          "efgh\xe0\x80\xafijkl\xed\xa0\x80mnop\xf4\x90\x80\x80qrst");
        QTest::newRow("C1 controls") << QByteArray("abcd\xc2\x85"
                                                   "efgh\xc2\x9bijkl");
        QTest::newRow("characters that are not plain")
            << QByteArray("abcde\u0301fgh\u2603ijkl\u20acmnop\U0001f600qrst\u00adu");
        QTest::newRow("no autowrap") << QByteArray("\x1b[?7labcdefghijklmnopqrstuvwxyz\r\nabcd");
        QTest::newRow("scrolling region")
            << QByteArray("\x1b[1;2rabcdefgh\r\nijklmnopqrstuvwxyz012\r\nabcd\nefgh");
        QTest::newRow("new line mode") << QByteArray("\x1b[20habcdefgh\rijkl\nmnop");
        QTest::newRow("scrolling")
            << QByteArray("abcd\r\nefgh\r\nijkl\r\nmnop\r\nqrst日本語語語語語語語語語");
    }
    void textAgreesWithLibvterm()
    {
        QFETCH(QByteArray, bytes);
        constexpr int Rows = 3, Columns = 20;
        TerminalEmulator bytewise(Rows, Columns);
        for (const char byte : bytes)
            bytewise.feed(QByteArray(1, byte));
        // Whole in one read, and cut in two at every byte.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            TerminalEmulator emulator(Rows, Columns);
            emulator.feed(bytes.first(cut));
            emulator.feed(bytes.sliced(cut));
            // Some of the streams hold combining marks, so the cells are compared through
            // screenDifference, by their text, and not by their raw contents as in the SGR test
            // above.
            const QByteArray differs =
                screenDifference(emulator, bytewise, "cut at " + QByteArray::number(cut));
            QVERIFY2(differs.isEmpty(), differs.constData());
        }
    }

    // Faint and conceal live with the rest of the pen: saved and restored with the cursor,
    // reset with it, kept by a reset that sets them again.
    void penAttributesFollowThePen_data()
    {
        QTest::addColumn<QByteArrayList>("pieces"); // fed one read each
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("attrs");
        const int faint = TerminalAttr::Faint;
        // Faint is saved with the cursor, ended by 22, and must be back on the X after the
        // restore. The restored cursor is at column 0, where it was saved, so the X is looked for
        // there.
        QTest::newRow("DECSC, DECRC") << QByteArrayList{"\x1b[2m\x1b"
                                                        "7\x1b[22m\x1b"
                                                        "8X"}
                                      << 0 << faint;
        QTest::newRow("SCOSC, SCORC")
            << QByteArrayList{"\x1b[2m\x1b[s\x1b[22m\x1b[uX"} << 0 << faint;
        QTest::newRow("alternate screen and back")
            << QByteArrayList{"\x1b[2m\x1b[?1049h\x1b[22mA\x1b[?1049lX"} << 0 << faint;
        QTest::newRow("full reset") << QByteArrayList{"\x1b[2;8m\x1b"
                                                      "cX"}
                                    << 0 << 0;
        QTest::newRow("SGR 0 ends both") << QByteArrayList{"\x1b[2;8mA\x1b[mX"} << 1 << 0;
        QTest::newRow("reset and set again") << QByteArrayList{"\x1b[2mA\x1b[0;2mX"} << 1 << faint;
        // The sequence is cut right after its introducer, so its parameter arrives alone in the
        // second read. The emulator cannot take this one whole and still has to end up with faint
        // set.
        QTest::newRow("split SGR 2") << QByteArrayList{"A\x1b[", "2mX"} << 1 << faint;
        // As in libvterm, which does not know 58: its arguments are read as attributes.
        QTest::newRow("58 with arguments")
            << QByteArrayList{"\x1b[1;2m\x1b[58;2;0;0;0mX"} << 0 << 0;
        QTest::newRow("a full reset keeps the saved pen")
            << QByteArrayList{"\x1b[1;2m\x1b"
                              "7\x1b"
                              "c\x1b"
                              "8X"}
            << 0 << int(TerminalAttr::Bold | TerminalAttr::Faint);
        // The two reads hold one parameter, 22, cut between its digits. Taken read by read it
        // would look like 2 and turn faint on; joined, it ends the faint that the A was written
        // with, and the X must have no attributes.
        QTest::newRow("split SGR 22") << QByteArrayList{"\x1b[2mA\x1b[2", "2mX"} << 1 << 0;
    }
    void penAttributesFollowThePen()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(int, column);
        QFETCH(int, attrs);
        TerminalEmulator emulator(3, 20);
        for (const QByteArray &piece : pieces)
            emulator.feed(piece);
        QCOMPARE(cellAt(emulator, 0, column).ch, char32_t(U'X'));
        QCOMPARE(int(cellAt(emulator, 0, column).attrs), attrs);
    }

    // Erasing a row leaves cells without a character but with the pen's background, across the
    // whole width, to column 9, although only three cells had text. The row below was not erased
    // and keeps the default background.
    void erasingUsesTheBackground()
    {
        TerminalEmulator emulator(3, 10);
        emulator.feed("abc\x1b[44m\x1b[2K");
        QCOMPARE(cellAt(emulator, 0, 0).ch, char32_t(0));
        QCOMPARE(cellAt(emulator, 0, 0).bg, TerminalColor::indexed(4));
        QCOMPARE(cellAt(emulator, 0, 9).bg, TerminalColor::indexed(4));
        QCOMPARE(cellAt(emulator, 1, 0).bg, TerminalColor::Default);
    }

    // A wide character takes two cells, the text in the first, marked Wide, and the second marked
    // WideTail. The three here start at columns 0, 2 and 4, and the cursor ends at 6.
    void wideCharacters()
    {
        TerminalEmulator emulator(3, 10);
        emulator.feed("日本🙂");
        QCOMPARE(cellText(emulator, 0, 0), QStringLiteral("日"));
        QVERIFY(cellAt(emulator, 0, 0).attrs & TerminalAttr::Wide);
        QVERIFY(cellAt(emulator, 0, 1).attrs & TerminalAttr::WideTail);
        QCOMPARE(cellText(emulator, 0, 2), QStringLiteral("本"));
        QCOMPARE(cellText(emulator, 0, 4), QStringLiteral("🙂"));
        QVERIFY(cellAt(emulator, 0, 4).attrs & TerminalAttr::Wide);
        QCOMPARE(emulator.cursor().column, 6);
    }

    // Nine digits leave only column 9, too narrow for two cells, so that cell stays empty and the
    // character starts the next row, with the cursor behind it at column 2.
    void wideCharacterDoesNotFitAtTheEnd()
    {
        TerminalEmulator emulator(3, 10);
        emulator.feed("123456789日");
        QCOMPARE(screenRows(emulator), QStringLiteral("123456789|日|"));
        QCOMPARE(emulator.cursor().row, 1);
        QCOMPARE(emulator.cursor().column, 2);
    }

    void overwritingHalfAWideCharacter()
    {
        TerminalEmulator emulator(3, 10);
        // The two characters cover columns 0 to 1 and 2 to 3. X is written at column 1, over the
        // tail of the first; Y later goes to column 2, over the head of the second. Either way the
        // half that remains must lose its mark, or a tail would stand without a head or a head
        // without its tail.
        emulator.feed("日本\x1b[2GX");
        // The first character lost its second half: what is left of it is blank.
        QCOMPARE(screenRows(emulator), QStringLiteral(" X本||"));
        QVERIFY(!(cellAt(emulator, 0, 0).attrs & TerminalAttr::Wide));
        emulator.feed("\x1b[3GY");
        QCOMPARE(screenRows(emulator), QStringLiteral(" XY||"));
        QVERIFY(!(cellAt(emulator, 0, 3).attrs & TerminalAttr::WideTail));
    }

    void combiningCharacters_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::newRow("together") << QByteArrayList{"e\xcc\x81x"};
        QTest::newRow("mark in the next read") << QByteArrayList{"e", "\xcc\x81x"};
        QTest::newRow("split inside the mark") << QByteArrayList{"e\xcc", "\x81x"};
        QTest::newRow("split inside the mark, byte by byte")
            << QByteArrayList{"e", "\xcc", "\x81", "x"};
        QTest::newRow("after a long ASCII run") << QByteArrayList{"abcdefghijklmnope", "\xcc\x81x"};
        QTest::newRow("after a colour change")
            << QByteArrayList{"abcdefghijklmnope\x1b[31m\xcc\x81x"};
        QTest::newRow("after a colour change in the next read")
            << QByteArrayList{"abcdefghijklmnope", "\x1b[31m", "\xcc\x81x"};
        QTest::newRow("after a colour change and a split")
            << QByteArrayList{"abcdefghijklmnope\x1b[", "31m\xcc\x81x"};
        // The return goes to column 0 and the move to column 5, just behind the e at column 4. The
        // mark must join that e, although the cursor left it and came back in between.
        QTest::newRow("after CR and a move back behind the base")
            << QByteArrayList{"abcde\r\x1b[1;6H\xcc\x81x"};
    }

    // libvterm leaves a character written in the last column waiting to wrap, and puts a mark
    // that reaches it in a later write alone on the next line, where the next character
    // overwrites it: the mark joins its base however the reads cut them.
    void combiningMarkAtTheLastColumn_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("cell");
        const QString acute = QStringLiteral("e\u0301");
        QTest::newRow("together") << QByteArrayList{"\x1b[1;10He\xcc\x81x"} << acute;
        QTest::newRow("mark in the next read")
            << QByteArrayList{"\x1b[1;10He", "\xcc\x81x"} << acute;
        QTest::newRow("split inside the mark")
            << QByteArrayList{"\x1b[1;10He\xcc", "\x81x"} << acute;
        QTest::newRow("after a run") << QByteArrayList{"\x1b[1;3Habcdefge\xcc", "\x81x"} << acute;
        // The middle read finishes the first mark (cc 81) and begins the second (cc, completed by
        // 82), so the cell has to take two marks in two separate reads while still waiting to
        // wrap.
        QTest::newRow("two marks, each split")
            << QByteArrayList{"\x1b[1;10He\xcc", "\x81\xcc", "\x82x"}
            << QStringLiteral("e\u0301\u0302");
    }
    void combiningMarkAtTheLastColumn()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, cell);
        TerminalEmulator emulator(3, 10);
        for (const QByteArray &chunk : chunks)
            emulator.feed(chunk);
        QCOMPARE(cellText(emulator, 0, 9), cell);
        // The x at the start of the next row shows two things: the mark did not take that cell,
        // and adding it to the last column did not undo the pending wrap.
        QCOMPARE(cellText(emulator, 1, 0), QStringLiteral("x"));
    }
    void combiningCharacters()
    {
        QFETCH(QByteArrayList, chunks);
        TerminalEmulator emulator(3, 40);
        for (const QByteArray &chunk : chunks)
            emulator.feed(chunk);
        const QString row = TerminalText::line(emulator.screen(), emulator.screen().line(0));
        QVERIFY2(row.endsWith(QStringLiteral("e\u0301x")), qPrintable(row));
        // The row's size counts the mark, which takes no column, so the cursor stands one short of
        // it: e, mark and x are three units and the cursor is at column 2.
        QCOMPARE(emulator.cursor().column, int(row.size()) - 1);
    }

    // A combining mark joins the character written last, even with a colour change between
    // and that character in the last column waiting to wrap (as in xterm; libvterm 0.1.4
    // puts the mark alone at the start of the next line): one screen whatever the reads.
    void combiningMarkAfterAColorChange_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        // Bold is taken by the emulator, faint followed beside libvterm, a font left to it.
        for (const QByteArray sgr : {"1", "2", "11"}) {
            // From column 17, counted from 0, the first emoji takes 17 and 18, a space 19, the
            // second emoji 20 and 21, and the last space column 22, the end of a 23-column row.
            // The colour change and the mark therefore come exactly while the wrap is pending.
            const QByteArray bytes = "\x1b[2;18H🙂 🙂 \x1b[" + sgr + "m\xcc\x81";
            // Every pair of cuts with first not after second is tried, equal ones included, so
            // some reads are empty and some rows are cut once or not at all. For the 23 bytes of
            // SGR 1 this gives 24 * 25 / 2 = 300 rows.
            for (qsizetype first = 0; first <= bytes.size(); ++first) {
                for (qsizetype second = first; second <= bytes.size(); ++second) {
                    QTest::addRow("SGR %s, reads cut at %d and %d", sgr.constData(), int(first),
                                  int(second))
                        << QByteArrayList{bytes.first(first), bytes.sliced(first, second - first),
                                          bytes.sliced(second)};
                }
            }
            QByteArrayList bytewise;
            for (const char byte : bytes)
                bytewise << QByteArray(1, byte);
            QTest::addRow("SGR %s, byte by byte", sgr.constData()) << bytewise;
        }
    }
    void combiningMarkAfterAColorChange()
    {
        QFETCH(QByteArrayList, chunks);
        TerminalEmulator emulator(7, 23);
        for (const QByteArray &chunk : chunks)
            emulator.feed(chunk);
        // The space in the last column takes the mark and keeps its own pen.
        QCOMPARE(cellText(emulator, 1, 22), QStringLiteral(" \u0301"));
        // The mark comes after the colour change, yet the cell must not take the new pen: with SGR
        // 1 a value other than 0 here would mean the mark was written as a character of its own.
        QCOMPARE(int(cellAt(emulator, 1, 22).attrs), 0);
        QCOMPARE(cellText(emulator, 2, 0), QString());
        QCOMPARE(emulator.cursor(), (TerminalPosition{1, 22}));
        // Still waiting to wrap: the next character starts the next line.
        emulator.feed("x");
        QCOMPARE(cellText(emulator, 2, 0), QStringLiteral("x"));
        QCOMPARE(emulator.cursor(), (TerminalPosition{2, 1}));
    }

    // Plain text is written straight into the screen when it comes in runs; one character
    // at a time it goes through libvterm. Both must give the same cells.
    void plainTextWrittenDirectly_data()
    {
        // Both ends of a range are included. The range next to the plain ones crosses their
        // borders on purpose, with combining marks among its characters, so that a run has to stop
        // and start again around them.
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("last");
        QTest::newRow("ASCII") << 0x20u << 0x7eu;
        QTest::newRow("Latin") << 0xa0u << 0x2ffu;
        QTest::newRow("Greek and Cyrillic") << 0x370u << 0x482u;
        QTest::newRow("hiragana") << 0x3041u << 0x3096u;
        QTest::newRow("katakana") << 0x30a0u << 0x30ffu;
        QTest::newRow("CJK ideographs") << 0x4e00u << 0x9fffu;
        QTest::newRow("Hangul") << 0xac00u << 0xd7a3u;
        QTest::newRow("next to the plain ranges") << 0x2f0u << 0x3a0u;
        QTest::newRow("emoticons") << 0x1f5f0u << 0x1f6d0u;
    }
    void plainTextWrittenDirectly()
    {
        QFETCH(uint, first);
        QFETCH(uint, last);
        QByteArray runs, single;
        int onLine = 0;
        for (char32_t ch = first; ch <= last; ++ch) {
            const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
            runs += utf8;
            // The empty SGR after each character ends the run without changing the pen, which is
            // still the default one, so the two streams must show the same cells.
            single += utf8 + "\x1b[m";
            // At 97 a line always wraps and then ends part of the way through a row: narrow
            // characters fill 80 columns and 17 more, wide ones, at 194 columns, two full rows and
            // 34 more. Both kinds of line end are compared that way.
            if (++onLine == 97) { // wraps at 80 columns
                runs += "\r\n";
                single += "\r\n";
                onLine = 0;
            }
        }
        TerminalEmulator direct(24, 80), throughLibvterm(24, 80);
        // The limit only has to be high enough that no line is dropped. The longest range, 20992
        // ideographs, makes 217 lines of at most three rows each, far below it.
        direct.setScrollbackLimit(100000);
        throughLibvterm.setScrollbackLimit(100000);
        direct.feed(runs);
        throughLibvterm.feed(single);
        QCOMPARE(direct.exportText(), throughLibvterm.exportText());
        QCOMPARE(direct.cursor(), throughLibvterm.cursor());
        // The number of lines has to agree before the loop, which takes its count from one
        // emulator and reads the other by it. In the same way the sizes are compared before the
        // cells of a line are indexed.
        QCOMPARE(direct.endLine() - direct.firstLine(),
                 throughLibvterm.endLine() - throughLibvterm.firstLine());
        for (qint64 line = 0; line < direct.endLine() - direct.firstLine(); ++line) {
            const TerminalLineRef a = direct.lineAt(direct.firstLine() + line);
            const TerminalLineRef b = throughLibvterm.lineAt(throughLibvterm.firstLine() + line);
            QCOMPARE(a.size, b.size);
            QCOMPARE(a.wrapped, b.wrapped);
            for (int column = 0; column < a.size; ++column) {
                // Cluster ids depend on the order of arrival: compare the text.
                TerminalCell x = a[column], y = b[column];
                const bool sameText =
                    direct.screen().cellText(x) == throughLibvterm.screen().cellText(y);
                x.ch = y.ch = 0;
                if (!sameText || !(x == y))
                    QFAIL(qPrintable(QStringLiteral("line %1 column %2").arg(line).arg(column)));
            }
        }
    }

    // The emulator writes most text and takes most colour changes without libvterm, and
    // tells libvterm only when its bytes depend on them. Fed one character at a time (a
    // combining mark apart from its base too), everything goes through libvterm but the marks
    // after a character libvterm left in the last column, which the emulator adds itself
    // whatever the reads (combiningMarkAfterAColorChange): every cell, its pen, and the
    // cursor must come out the same, whatever the reads. The streams are made with both
    // orders of picking a cursor move's row and column, so that they rest on neither.
    void shortcutsAgreeWithLibvterm_data()
    {
        QTest::addColumn<PickOrder>("order");
        QTest::newRow("column picked first") << PickOrder::ColumnFirst;
        QTest::newRow("row picked first") << PickOrder::RowFirst;
    }
    void shortcutsAgreeWithLibvterm()
    {
        QFETCH(PickOrder, order);
        constexpr int Rows = 7, Columns = 23;
        for (unsigned seed = 1; seed <= 2000; ++seed) {
            // Each seed starts a generator of its own, so a seed named in a failure can be run
            // alone. The same generator goes on to choose the lengths of the reads below, so those
            // repeat as well.
            std::mt19937 random(seed);
            const QByteArray bytes = mixedOutput(random, Rows, Columns, 3000, order);
            TerminalEmulator emulator(Rows, Columns), bytewise(Rows, Columns);
            // Only the screens are compared: no scrollback, whose blocks would cost more than
            // the streams.
            emulator.setScrollbackLimit(0);
            bytewise.setScrollbackLimit(0);
            for (qsizetype at = 0; at < bytes.size();) {
                // A read is 1 to 40 bytes long and cut off at the end of the stream. The lengths
                // ignore the stream's structure, so they fall inside escape sequences and
                // characters as well as between them.
                const qsizetype end = std::min<qsizetype>(at + 1 + random() % 40, bytes.size());
                emulator.feed(QByteArrayView(bytes).sliced(at, end - at));
                at = end;
            }
            for (qsizetype at = 0; at < bytes.size();) {
                qsizetype end = at + 1;
                // Bytes of the form 10xxxxxx continue a character, and the loop takes them along
                // with their lead: the three bytes e6 97 a5 go in one read. An e followed by
                // U+0301 makes two reads, 65 and then cc 81, which is how a mark comes apart from
                // its base.
                while (end < bytes.size() &&
                       (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80)
                    ++end;
                bytewise.feed(QByteArrayView(bytes).sliced(at, end - at));
                at = end;
            }
            const QByteArray differs =
                screenDifference(emulator, bytewise, "seed " + QByteArray::number(seed));
            QVERIFY2(differs.isEmpty(), differs.constData());
        }
    }

    void alternateScreen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("restoresCursor");
        QTest::newRow("1049") << 1049 << true;
        QTest::newRow("1047") << 1047 << false;
    }
    void alternateScreen()
    {
        QFETCH(int, mode);
        QFETCH(bool, restoresCursor);
        TerminalEmulator emulator(3, 10);
        emulator.feed("normal\r\nscreen");
        const QByteArray on = "\x1b[?" + QByteArray::number(mode) + "h";
        const QByteArray off = "\x1b[?" + QByteArray::number(mode) + "l";
        emulator.feed(on);
        QVERIFY(emulator.isAlternateScreen());
        // Five lines are written on three rows, so two scroll off the top. They must not reach the
        // scrollback, which belongs to the normal screen; the text of that screen has to be back
        // unchanged when the mode is switched off.
        emulator.feed("\x1b[Halt\r\n1\r\n2\r\n3\r\n4");
        QCOMPARE(screenRows(emulator), QStringLiteral("2|3|4"));
        QCOMPARE(emulator.screen().scrollbackCount(), 0);
        emulator.feed(off);
        QVERIFY(!emulator.isAlternateScreen());
        QCOMPARE(screenRows(emulator), QStringLiteral("normal|screen|"));
        // Mode 1049 saves the cursor on the way in and restores it on the way out, here behind
        // "screen" at row 1, column 6. With 1047 only the screens are switched, so nothing is
        // expected of the cursor.
        if (restoresCursor) {
            QCOMPARE(emulator.cursor().row, 1);
            QCOMPARE(emulator.cursor().column, 6);
        }
        // Entering again finds a clean alternate screen.
        emulator.feed(on);
        QCOMPARE(screenRows(emulator), QStringLiteral("||"));
    }

    void decModes()
    {
        TerminalEmulator emulator(5, 10);
        QVERIFY(emulator.cursorVisible());
        emulator.feed("\x1b[?25l");
        QVERIFY(!emulator.cursorVisible());
        emulator.feed("\x1b[?25h");
        QVERIFY(emulator.cursorVisible());

        QVERIFY(!emulator.reverseVideo());
        emulator.feed("\x1b[?5h");
        QVERIFY(emulator.reverseVideo());
        emulator.feed("\x1b[?5l");
        QVERIFY(!emulator.reverseVideo());

        // Origin mode: positions count from the scrolling region.
        emulator.feed("\x1b[2;4r\x1b[?6h\x1b[1;1HX");
        QCOMPARE(emulator.cursor().row, 1);
        QCOMPARE(screenRows(emulator), QStringLiteral("|X|||"));
        emulator.feed("\x1b[?6l\x1b[1;1HY");
        QCOMPARE(screenRows(emulator), QStringLiteral("Y|X|||"));

        // DECSCUSR: the program's cursor style, 0 for the user's own.
        QCOMPARE(emulator.cursorStyleRequest(), 0);
        emulator.feed("\x1b[5 q");
        QCOMPARE(emulator.cursorStyleRequest(), 5);
        emulator.feed("\x1b[ q");
        QCOMPARE(emulator.cursorStyleRequest(), 0);
    }

    void severalModesAtOnce()
    {
        TerminalEmulator emulator(3, 10);
        // Each mode in a list has to be applied by itself. Of these only the cursor's was on, so
        // it is the one change to see; the next list then turns three on together, where 1000
        // chooses what the mouse reports and 1006 only how it is written, so the mode is Click.
        emulator.feed("\x1b[?1006;1000;2004;25l");
        QCOMPARE(emulator.mouseMode(), TerminalEmulator::MouseMode::None);
        QVERIFY(!emulator.cursorVisible());
        emulator.feed("\x1b[?1006;1000;2004h");
        QCOMPARE(emulator.mouseMode(), TerminalEmulator::MouseMode::Click);
        QVERIFY(emulator.bracketedPaste());
        emulator.feed("\x1b[?25;1049h");
        QVERIFY(emulator.cursorVisible());
        QVERIFY(emulator.isAlternateScreen());
        // Modes 4 and 20 without the question mark are the ANSI ones, insert and new line. X shows
        // that insert was set from the list: after the return it pushes abc to the right instead
        // of replacing the a.
        emulator.feed("\x1b[4;20h"
                      "abc\rX");
        QCOMPARE(screenRows(emulator), QStringLiteral("Xabc||"));
    }

    void bell()
    {
        TerminalEmulator emulator(3, 10);
        int bells = 0;
        connect(&emulator, &TerminalEmulator::bell, this, [&bells] { ++bells; });
        emulator.feed("a\ab");
        QCOMPARE(bells, 1);
        QCOMPARE(screenRows(emulator), QStringLiteral("ab||"));
        emulator.feed("no bell");
        QCOMPARE(bells, 1);
    }

    void titleAndDirectory()
    {
        TerminalEmulator emulator(3, 20);
        QStringList titles, directories;
        connect(&emulator, &TerminalEmulator::titleChanged, this,
                [&titles](const QString &title) { titles << title; });
        connect(&emulator, &TerminalEmulator::currentDirectoryChanged, this,
                [&directories](const QString &directory) { directories << directory; });
        // Codes 0 and 2 set the title, 1 the icon's name only, so it must not be reported. A
        // string may end in BEL or in ESC and a backslash, and both ends are used; none of it may
        // be printed on the screen.
        emulator.feed("\x1b]0;first\a\x1b]2;zweite \xc3\xa9\x1b\\\x1b]1;icon only\a");
        // The directory is passed on as it was sent, still a URL with its %20. An empty one is
        // reported too, as an empty string, so a listener can learn that the directory is no
        // longer known.
        emulator.feed("\x1b]7;file://host/home/me/a%20b\a\x1b]7;\a");
        QCOMPARE(titles, (QStringList{"first", "zweite é"}));
        QCOMPARE(emulator.title(), QStringLiteral("zweite é"));
        QCOMPARE(directories, (QStringList{"file://host/home/me/a%20b", QString()}));
        QCOMPARE(screenRows(emulator), QStringLiteral("||"));
    }

    void oscObservation()
    {
        TerminalEmulator emulator(3, 20);
        QList<QPair<int, QByteArray>> seen;
        // The observer stays registered as long as the handle lives. It writes to a local list
        // through a reference; the handle is declared after the list and so goes first at the end
        // of the test.
        auto handle = emulator.observeOsc([&seen](int code, const QByteArray &payload) {
            seen.append({code, payload});
        });
        // The code is what stands before the first semicolon and the payload all the rest, later
        // semicolons included: 9;4;1;50 is seen as 9 and "4;1;50". A code alone, as 104, has an
        // empty payload, and a title is seen although the emulator also uses it itself.
        emulator.feed("\x1b]777;notify;Build;done\a\x1b]9;4;1;50\x1b\\\x1b]2;t\a\x1b]104\a");
        emulator.feed("\x1b]L;not numeric\a");
        const QList<QPair<int, QByteArray>> expected{
            {777, "notify;Build;done"}, {9, "4;1;50"}, {2, "t"}, {104, ""}};
        QCOMPARE(seen, expected);
        handle.reset();
        emulator.feed("\x1b]9;after\a");
        QCOMPARE(seen.size(), expected.size());
    }

    void scrollback()
    {
        TerminalEmulator emulator(3, 10);
        // Ten lines with their line ends make eleven rows, the last one empty. Three are on the
        // screen (8, 9 and the empty one), eight have scrolled off, and the limit keeps the newest
        // five, 3 to 7. Three were dropped, which is why firstLine is 3.
        emulator.setScrollbackLimit(5);
        for (int i = 0; i < 10; ++i)
            emulator.feed("line " + QByteArray::number(i) + "\r\n");
        const TerminalScreen &screen = emulator.screen();
        QCOMPARE(screen.scrollbackCount(), 5);
        QCOMPARE(TerminalText::line(screen, screen.scrollbackLine(0)), QStringLiteral("line 3"));
        QCOMPARE(TerminalText::line(screen, screen.scrollbackLine(4)), QStringLiteral("line 7"));
        QCOMPARE(screenRows(emulator), QStringLiteral("line 8|line 9|"));
        // Absolute numbers stay with their lines.
        QCOMPARE(emulator.firstLine(), 3);
        QCOMPARE(TerminalText::line(screen, emulator.lineAt(3)), QStringLiteral("line 3"));
        QCOMPARE(TerminalText::line(screen, emulator.lineAt(9)), QStringLiteral("line 9"));
        // Lowering the limit drops the oldest lines at once, without waiting for new output: 6 and
        // 7 remain and firstLine moves on to 6.
        emulator.setScrollbackLimit(2);
        QCOMPARE(screen.scrollbackCount(), 2);
        QCOMPARE(TerminalText::line(screen, screen.scrollbackLine(0)), QStringLiteral("line 6"));
        QCOMPARE(emulator.firstLine(), 6);
        emulator.setScrollbackLimit(0);
        emulator.feed("more\r\nlines\r\n");
        QCOMPARE(screen.scrollbackCount(), 0);
    }

    // Blank ends are trimmed when a line goes to the scrollback, but a lone character in any
    // column stays where it was.
    void scrollbackKeepsALoneCharacterInAnyColumn()
    {
        constexpr int Columns = 10;
        TerminalEmulator emulator(2, Columns);
        emulator.setScrollbackLimit(Columns);
        // Each line holds one digit on a red background, one column further right than the line
        // before. The character is made from '0' + column, so the test works for at most ten
        // columns.
        for (int column = 0; column < Columns; ++column)
            emulator.feed("\x1b[" + QByteArray::number(column + 1) + "G\x1b[41m" +
                          char('0' + column) + "\x1b[m\r\n");
        // After the loop the last digit's line is still on the two-row screen, above the cursor's
        // empty row. One more line end pushes it out, so the scrollback holds all ten.
        emulator.feed("\r\n");
        const TerminalScreen &screen = emulator.screen();
        QCOMPARE(screen.scrollbackCount(), Columns);
        for (int column = 0; column < Columns; ++column) {
            const TerminalLineRef line = screen.scrollbackLine(column);
            // The blanks before the character are kept and those after it are trimmed, so the
            // character's column decides the size: in column 3 it makes a line of 4 cells.
            QCOMPARE(line.size, column + 1);
            QCOMPARE(TerminalText::line(screen, line),
                     QString(column, QLatin1Char(' ')) + QChar(u'0' + column));
            QCOMPARE(line[column].bg, TerminalColor::indexed(1));
        }
    }

    // Lines of many lengths, some longer than a block of the store, pushed well past the
    // limit: every kept line reads back whole, and memory stays near what they need.
    void scrollbackStoreKeepsLinesWhole()
    {
        const auto lengthOf = [](int n) { return n % 97 == 0 ? 20000 + n % 7 : (n * 37) % 301; };
        // The text colour carries the line's number, so a cell that came from another line is
        // noticed even where the characters, which repeat after 90, happen to be the same.
        const auto cellOf = [](int n, int column) {
            TerminalCell cell;
            cell.ch = char32_t(0x20 + (n * 31 + column) % 90);
            cell.fg = uint32_t(n);
            return cell;
        };
        // Place 0 in the store is the oldest line kept, so firstNumber has to be the number of
        // lines gone before it. The size is compared before the cells, as the loop over them
        // relies on it.
        const auto check = [&](const TerminalScrollback &store, int firstNumber) {
            for (int i = 0; i < store.count(); ++i) {
                const int n = firstNumber + i;
                const TerminalLineRef line = store.line(i);
                QCOMPARE(line.size, lengthOf(n));
                QCOMPARE(line.wrapped, n % 2 == 1);
                for (int column = 0; column < line.size; ++column)
                    if (!(line[column] == cellOf(n, column)))
                        QFAIL(qPrintable(QStringLiteral("line %1, column %2").arg(n).arg(column)));
            }
        };
        TerminalScrollback store(500);
        std::vector<TerminalCell> cells;
        int pushed = 0;
        // The count of pushed lines runs on through all calls, over changes of the limit and the
        // clear, so a line's number tells its expected content. One buffer is refilled for each
        // line: the lines read back right only because the store has copies of its own.
        const auto push = [&](int count) {
            for (int i = 0; i < count; ++i, ++pushed) {
                cells.resize(size_t(lengthOf(pushed)));
                for (int column = 0; column < int(cells.size()); ++column)
                    cells[size_t(column)] = cellOf(pushed, column);
                store.push(cells.data(), int(cells.size()), pushed % 2 == 1);
            }
        };
        push(5000);
        QCOMPARE(store.count(), 500);
        QCOMPARE(store.dropped(), 4500);
        check(store, 4500);
        size_t needed = 0;
        for (int n = 4500; n < 5000; ++n)
            needed += size_t(lengthOf(n)) * sizeof(TerminalCell);
        // Half as much again plus 1 MiB leaves room for partly used blocks and the store's own
        // records. A store that held on to the blocks of the 4500 dropped lines would go far
        // beyond it.
        QVERIFY2(store.memoryUsed() < needed * 3 / 2 + (1 << 20),
                 qPrintable(QStringLiteral("%1 bytes for %2").arg(store.memoryUsed()).arg(needed)));

        store.setLimit(100);
        QCOMPARE(store.count(), 100);
        check(store, 4900);
        // A higher limit does not bring dropped lines back: the store still has 100, and 250 more
        // make 350, of which the oldest 50 go. The first line kept is then 4900 + 50 = 4950.
        store.setLimit(300);
        push(250);
        QCOMPARE(store.count(), 300);
        check(store, 4950);
        store.clear();
        QCOMPARE(store.count(), 0);
        // Cleared lines count as dropped, so the number equals all 5250 pushed so far and the next
        // line pushed carries on from there. Starting again at 0 would give new lines the absolute
        // numbers of old ones.
        QCOMPARE(store.dropped(), 5250);
        push(10);
        check(store, 5250);
        store.setLimit(0);
        QCOMPARE(store.count(), 0);
        // With a limit of 0 a push has to be accepted and leave nothing behind, a case where a
        // store that makes room by dropping its oldest line has none to drop.
        push(3);
        QCOMPARE(store.count(), 0);
    }

    void scrollbackOnlyFromTheTop()
    {
        TerminalEmulator emulator(4, 10);
        // The region is rows 2 to 4, and two line feeds on its last row scroll 2 and 3 away. They
        // are lost instead of saved, since the row above the region still shows 1 and the
        // scrollback would be out of order with it.
        emulator.feed("1\r\n2\r\n3\r\n4\x1b[2;4r\x1b[4H\n\n");
        QCOMPARE(emulator.screen().scrollbackCount(), 0);
        QCOMPARE(screenRows(emulator), QStringLiteral("1|4||"));
        // Now the region starts at the top row, so the 1 that leaves it does go to the scrollback,
        // although the region ends a row above the bottom of the screen.
        emulator.feed("\x1b[r\x1b[1;3r\x1b[3H\n");
        QCOMPARE(emulator.screen().scrollbackCount(), 1);
        QCOMPARE(screenRows(emulator), QStringLiteral("4|||"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, and its name has to follow the
// source's.
QTEST_GUILESS_MAIN(TestTerminalEmulator)
#include "tst_terminalemulator.moc"
