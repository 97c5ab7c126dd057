/*
 * Drives TerminalEmulator with awkward byte streams, cut reads and resizes, then checks the
 * screen, the scrollback, the cursor, the replies and the memory used. Most tests compare
 * screenRows(), which gives the screen as one string with "|" between rows, so "X||" is a
 * three-row screen with text on the first row only. feedSplit() cuts a stream at chosen offsets
 * and collects the title and replies, and scrollbackText() does for the scrollback what
 * screenRows() does for the screen. A new emulator is built for each table row, and for each cut
 * where a test tries several, since parser state and modes outlive a read.
 */
#include "ScreenText.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalText.h"

#include <QTest>
#include <malloc.h>

// What libvterm 0.1.4 gets wrong or lacks, handled by the emulator: strings split across
// reads, CSI 3 J, reflow on a width change, OSC 8 hyperlinks, and cells outside the screen.
namespace {

// Joins the scrollback lines with "|", oldest first: four lines on a screen cut to two rows give
// "1|2" here and "3|4" on the screen.
QString scrollbackText(const TerminalEmulator &emulator)
{
    QStringList lines;
    const TerminalScreen &screen = emulator.screen();
    for (int i = 0; i < screen.scrollbackCount(); ++i)
        lines << TerminalText::line(screen, screen.scrollbackLine(i));
    return lines.join(QLatin1Char('|'));
}

// The title is the last one reported, while replies are appended in order, so an answer sent in
// several pieces compares like one sent whole.
struct Observed {
    QString title;
    QByteArray replies;
    QList<QPair<int, QByteArray>> osc;
};

// Feeds bytes in the given pieces and records what came out.
Observed feedSplit(TerminalEmulator &emulator, const QByteArray &bytes, const QList<int> &cuts)
{
    Observed observed;
    QObject::connect(&emulator, &TerminalEmulator::titleChanged,
                     [&observed](const QString &title) { observed.title = title; });
    QObject::connect(&emulator, &TerminalEmulator::sendToProgram,
                     [&observed](const QByteArray &reply) { observed.replies += reply; });
    auto handle = emulator.observeOsc([&observed](int code, const QByteArray &payload) {
        observed.osc.append({code, payload});
    });
    // Cuts are offsets into the whole stream, not piece lengths, and must ascend. Cuts of 2 and 5
    // feed bytes 0 to 1, 2 to 4, and then the rest from 5 on.
    int from = 0;
    for (const int cut : cuts) {
        emulator.feed(bytes.mid(from, cut - from));
        from = cut;
    }
    emulator.feed(bytes.mid(from));
    return observed;
}

// glibc counts large blocks that it maps on their own in hblkhd and not in uordblks, so both are
// added. Without the second, a big string buffer could grow unnoticed by the memory tests.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

class TestTerminalWorkarounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitStrings_data()
    {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("reply");
        // The "ü" is two bytes in UTF-8, so one of the cuts falls inside a character as well as
        // inside the string.
        QTest::newRow("OSC title, BEL") << QByteArray("\x1b]2;a long window title ü\a")
                                        << QStringLiteral("a long window title ü") << QByteArray();
        QTest::newRow("OSC title, ST") << QByteArray("\x1b]0;user@host: ~/src\x1b\\")
                                       << QStringLiteral("user@host: ~/src") << QByteArray();
        // The program turns bold on and asks for the current SGR setting. The reply starts with 1
        // for a valid request and carries "1m", the bold just set. The expected title is empty, as
        // none is sent.
        QTest::newRow("DCS request") << QByteArray("\x1b[1m\x1bP$qm\x1b\\\x1b[m") << QString()
                                     << QByteArray("\x1bP1$r1m\x1b\\");
    }
    void splitStrings()
    {
        QFETCH(QByteArray, sequence);
        QFETCH(QString, title);
        QFETCH(QByteArray, reply);
        // The text on both sides shows where the string begins and ends: a byte of it leaking out
        // would appear between "before" and "after", and a late end would swallow part of "after".
        const QByteArray stream = "before" + sequence + "after";
        // Every place of one cut, then one byte at a time.
        QList<QList<int>> cutLists;
        for (int cut = 1; cut < stream.size(); ++cut)
            cutLists.append(QList<int>{cut});
        QList<int> everyByte;
        for (int cut = 1; cut < stream.size(); ++cut)
            everyByte << cut;
        cutLists.append(everyByte);
        for (const QList<int> &cuts : cutLists) {
            TerminalEmulator emulator(4, 40);
            const Observed observed = feedSplit(emulator, stream, cuts);
            // Only the first cut is named, so "cut at 1" stands for the single cut there and also
            // for the run that feeds one byte at a time.
            const QString where = QStringLiteral("cut at %1").arg(cuts.first());
            QVERIFY2(observed.title == title, qPrintable(where + ": " + observed.title));
            QVERIFY2(observed.replies == reply, qPrintable(where + ": " + observed.replies));
            QVERIFY2(screenRows(emulator).startsWith(QStringLiteral("beforeafter|")),
                     qPrintable(where + ": " + screenRows(emulator)));
        }
    }

    void stringsOverTheCapAreDropped()
    {
        TerminalEmulator emulator(4, 40);
        QString title = QStringLiteral("kept");
        connect(&emulator, &TerminalEmulator::titleChanged, this,
                [&title](const QString &newTitle) { title = newTitle; });
        // Taken before the long strings, so that the check further down measures only what the
        // emulator still holds because of them.
        const size_t before = heapInUse();
        // A title longer than the cap, in many reads, then an OSC that never ends.
        emulator.feed("\x1b]2;");
        // 40 chunks of 64 KiB make a title of 2.5 MiB. It is dropped whole and not cut short: no
        // title is reported, and the text after the BEL is shown as usual.
        const QByteArray chunk(64 * 1024, 'x');
        for (int i = 0; i < 40; ++i)
            emulator.feed(chunk);
        emulator.feed("\a"
                      "after");
        QCOMPARE(title, QStringLiteral("kept"));
        QCOMPARE(screenRows(emulator), QStringLiteral("after|||"));
        emulator.feed("\x1b]9;");
        // This OSC has no end yet and brings 10 MiB. Growth of less than 4 MiB shows that bytes
        // over the cap are thrown away as they arrive, not held until the string ends.
        for (int i = 0; i < 160; ++i)
            emulator.feed(chunk);
        QVERIFY(heapInUse() < before + 4 * 1024 * 1024);
        // A DCS over its cap never reaches libvterm either; the next text does.
        emulator.feed("\a\r\n\x1bP$q");
        // The BEL just fed closed the endless OSC, and the line break put the cursor on the second
        // row. The string terminator after these 100 KiB must be recognised although the content
        // is dropped, or "text" would vanish with it.
        emulator.feed(QByteArray(100 * 1024, 'r'));
        emulator.feed("\x1b\\text");
        QCOMPARE(screenRows(emulator), QStringLiteral("after|text||"));
    }

    void clearScrollback_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("CSI 3 J") << QByteArrayList{"\x1b[3J"} << true;
        // No single read holds the whole sequence, so it must be recognised across reads.
        QTest::newRow("split") << QByteArrayList{"\x1b[", "3", "J"} << true;
        QTest::newRow("clear -x: CSI H CSI 2 J CSI 3 J")
            << QByteArrayList{"\x1b[H\x1b[2J\x1b[3J"} << true;
        // Erasing the screen neither empties the scrollback nor adds the erased rows to it: the
        // count stays at 8.
        QTest::newRow("CSI 2 J keeps it") << QByteArrayList{"\x1b[2J"} << false;
        QTest::newRow("CSI ? 3 J is something else") << QByteArrayList{"\x1b[?3J"} << false;
    }
    void clearScrollback()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(bool, cleared);
        TerminalEmulator emulator(3, 10);
        for (int i = 0; i < 10; ++i)
            emulator.feed(QByteArray::number(i) + "\r\n");
        // Ten lines and the empty one the cursor is on make eleven. Three are on the screen, eight
        // have scrolled off.
        QCOMPARE(emulator.screen().scrollbackCount(), 8);
        for (const QByteArray &chunk : chunks)
            emulator.feed(chunk);
        QCOMPARE(emulator.screen().scrollbackCount(), cleared ? 0 : 8);
        // Output before the request in the same read went to the scrollback first.
        emulator.feed("a\r\nb\r\nc\r\nd\x1b[3Je\r\nf");
        // The order inside the read matters. Lines pushed up before the request are cleared with
        // the rest, and only the line break after "e" scrolls one more line up. Clearing at the
        // end of the read would leave 0, clearing at its start more than 1.
        QCOMPARE(emulator.screen().scrollbackCount(), 1);
    }

    void reflow_data()
    {
        // QSize is width then height, so these read columns first, while the emulator takes rows
        // first. reflow() swaps them.
        QTest::addColumn<QSize>("size"); // columns x rows
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QSize>("newSize");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("scrollback");
        QTest::addColumn<QPoint>("cursor"); // column, row
        const QByteArray text = "abcdefghijklmno\r\nxy";
        QTest::newRow("narrower") << QSize(10, 4) << text << QSize(5, 4) << "abcde|fghij|klmno|xy"
                                  << "" << QPoint(2, 3);
        QTest::newRow("wider") << QSize(10, 4) << text << QSize(20, 4) << "abcdefghijklmno|xy||"
                               << "" << QPoint(2, 1);
        // At 4 columns the text needs five rows: abcd, efgh, ijkl, mno and xy. Three fit on the
        // screen, and the upper two go to the scrollback.
        QTest::newRow("narrower into the scrollback")
            << QSize(10, 3) << text << QSize(4, 3) << "ijkl|mno|xy"
            << "abcd|efgh" << QPoint(2, 2);
        // After "ab日" four of the five columns are used, and 本 needs two. It moves to the next row
        // whole, leaving the last column blank, and the cursor ends at 4 after two wide
        // characters.
        QTest::newRow("wide characters never straddle")
            << QSize(6, 3) << QByteArray("ab日本語") << QSize(5, 3) << "ab日|本語|"
            << "" << QPoint(4, 1);
        // At 10 columns the first half of the long line is already in the scrollback. Widening to
        // 20 brings it back to join its second half on the screen, so the scrollback ends up
        // empty.
        QTest::newRow("scrollback lines join again")
            << QSize(10, 2) << QByteArray("0123456789abcdefghij\r\nend") << QSize(20, 2)
            << "0123456789abcdefghij|end"
            << "" << QPoint(3, 1);
        QTest::newRow("fewer rows push lines up")
            << QSize(10, 4) << QByteArray("1\r\n2\r\n3\r\n4") << QSize(10, 2) << "3|4"
            << "1|2" << QPoint(1, 1);
        // The cursor follows its place in the text: it is 4 cells into the line, which at 3
        // columns is row 1, column 1.
        QTest::newRow("cursor after a prompt")
            << QSize(10, 3) << QByteArray("$ ls") << QSize(3, 3) << "$ l|s|"
            << "" << QPoint(1, 1);
        // CSI 8 G puts the cursor at column 7 counted from 0, five cells past the text. That
        // distance is kept as if there were text: 7 is one row of 5 and 2 more, hence row 1,
        // column 2.
        QTest::newRow("cursor past the text")
            << QSize(10, 3) << QByteArray("ab\x1b[8G") << QSize(5, 3) << "ab||"
            << "" << QPoint(2, 1);
        // Ten characters fill the row exactly and leave the cursor waiting to wrap. With room to
        // the right it must stand after the "9", at column 10, and not on it.
        QTest::newRow("line ending at the last column")
            << QSize(10, 3) << QByteArray("0123456789") << QSize(20, 3) << "0123456789||"
            << "" << QPoint(10, 0);
        QTest::newRow("inner blank lines stay")
            << QSize(10, 4) << QByteArray("a\r\n\r\nb") << QSize(4, 4) << "a||b|"
            << "" << QPoint(1, 2);
        QTest::newRow("coloured blanks are text")
            << QSize(10, 3) << QByteArray("\x1b[44mab    \x1b[0m") << QSize(4, 3) << "ab||"
            << "" << QPoint(2, 1);
    }
    void reflow()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, input);
        QFETCH(QSize, newSize);
        QFETCH(QString, screen);
        QFETCH(QString, scrollback);
        QFETCH(QPoint, cursor);
        // The constructor and resize() take rows before columns, the reverse of the QSize order.
        TerminalEmulator emulator(size.height(), size.width());
        emulator.feed(input);
        emulator.resize(newSize.height(), newSize.width());
        QCOMPARE(screenRows(emulator), screen);
        QCOMPARE(scrollbackText(emulator), scrollback);
        QCOMPARE(QPoint(emulator.cursor().column, emulator.cursor().row), cursor);
        // libvterm's cursor moved along: the next text lands after the cursor shown.
        emulator.feed("Z");
        QCOMPARE(emulator.screen().line(cursor.y()).cells[size_t(cursor.x())].ch, U'Z');
    }

    void reflowAndBack()
    {
        TerminalEmulator emulator(5, 20);
        QByteArray text;
        for (int i = 0; i < 12; ++i)
            text +=
                "line " + QByteArray::number(i) + " " + QByteArray(i * 3, char('a' + i)) + "\r\n";
        emulator.feed(text);
        const QByteArray exported = emulator.exportText();
        emulator.resize(5, 7);
        QCOMPARE(emulator.exportText(), exported);
        emulator.resize(9, 33);
        QCOMPARE(emulator.exportText(), exported);
        emulator.resize(5, 20);
        QCOMPARE(emulator.exportText(), exported);
        // The text ended with a line break, so after three resizes the cursor must still be on the
        // empty line below it, at the bottom of the screen.
        QCOMPARE(emulator.cursor().column, 0);
        QCOMPARE(emulator.cursor().row, emulator.screen().rows() - 1);
    }

    void reflowLeavesTheAlternateScreen()
    {
        TerminalEmulator emulator(3, 10);
        // The "H" ends the sequence that sends the cursor home, and "ALT" is the text. The resize
        // happens while the main screen is hidden, but its 13 letters still have to be rewrapped
        // to 5, 5 and 3 when it returns.
        emulator.feed("abcdefghijklm\x1b[?1049h\x1b[HALT");
        emulator.resize(3, 5);
        QCOMPARE(screenRows(emulator), QStringLiteral("ALT||"));
        emulator.feed("\x1b[?1049l");
        QCOMPARE(screenRows(emulator), QStringLiteral("abcde|fghij|klm"));
    }

    // The old alternate screen mode (47), alone and in a list.
    void legacyAlternateScreen_data()
    {
        QTest::addColumn<QByteArray>("enter");
        QTest::addColumn<QByteArray>("leave");
        QTest::newRow("alone") << QByteArray("\x1b[?47h") << QByteArray("\x1b[?47l");
        // The mode stands last when set and first when reset, next to mouse mode 1000, so that
        // looking at only one end of the list would miss it.
        QTest::newRow("in a list") << QByteArray("\x1b[?1000;47h") << QByteArray("\x1b[?47;1000l");
    }
    void legacyAlternateScreen()
    {
        QFETCH(QByteArray, enter);
        QFETCH(QByteArray, leave);
        TerminalEmulator emulator(3, 10);
        emulator.feed("main");
        emulator.feed(enter + "\x1b[HALT");
        QVERIFY(emulator.isAlternateScreen());
        QCOMPARE(screenRows(emulator), QStringLiteral("ALT||"));
        emulator.feed(leave);
        QVERIFY(!emulator.isAlternateScreen());
        QCOMPARE(screenRows(emulator), QStringLiteral("main||"));
    }

    // libvterm keeps the scrolling region of the old size; a shorter screen would scroll
    // outside its tables. The whole screen scrolls again after a resize, as in xterm.
    void resizeResetsTheScrollRegion()
    {
        TerminalEmulator emulator(24, 20);
        // Scrolling is limited to rows 10 to 20, which lie wholly below the six rows left after
        // the resize.
        emulator.feed("\x1b[10;20r\x1b[15H");
        emulator.resize(6, 20);
        for (int i = 0; i < 10; ++i)
            emulator.feed("line " + QByteArray::number(i) + "\r\n");
        emulator.feed("end");
        // Eleven lines pass over six rows, so the last six remain. This holds only if the whole
        // screen scrolls.
        QCOMPARE(screenRows(emulator), QStringLiteral("line 5|line 6|line 7|line 8|line 9|end"));
    }

    // A cursor the program saved moves with the text when a resize rewraps it, so that
    // what comes after the restore lands where it belongs.
    void savedCursorMovesWithTheText_data()
    {
        QTest::addColumn<QByteArray>("save");
        QTest::addColumn<QByteArray>("restore");
        QTest::newRow("alternate screen")
            << QByteArray("\x1b[?1049h\x1b[HALT") << QByteArray("\x1b[?1049l");
        // The escape byte and the digit are separate literals because a hex escape takes all hex
        // digits that follow: written together, the 7 would become part of the number. The cursor
        // goes home after the save, so only a real restore brings it back to the text.
        QTest::newRow("DECSC") << QByteArray("\x1b"
                                             "7\x1b[H")
                               << QByteArray("\x1b"
                                             "8");
        // Without left and right margins enabled, CSI s saves the cursor. The next row enables
        // them with mode 69, and there the same letter sets the margins instead.
        QTest::newRow("SCOSC") << QByteArray("\x1b[s\x1b[H") << QByteArray("\x1b[u");
        // Restored with origin mode and a left margin set: positions count from the margins,
        // the saved cursor still does not.
        QTest::newRow("DECRC under origin mode and margins")
            << QByteArray("\x1b"
                          "7")
            << QByteArray("\x1b[?69h\x1b[2;5s\x1b[?6h\x1b"
                          "8");
    }
    void savedCursorMovesWithTheText()
    {
        QFETCH(QByteArray, save);
        QFETCH(QByteArray, restore);
        TerminalEmulator emulator(3, 10);
        // The cursor is saved 13 cells into the line, at row 1, column 3. At 5 columns that place
        // is row 2, column 3, right after the "m", where the X must land.
        emulator.feed("abcdefghijklm" + save);
        emulator.resize(3, 5);
        emulator.feed(restore + "X");
        QCOMPARE(screenRows(emulator), QStringLiteral("abcde|fghij|klmX"));
    }

    // The cursor stays where the text goes on: at a pending wrap when only the height
    // changed.
    void resizeKeepsTheCursorOnTheText()
    {
        TerminalEmulator wrap(4, 20);
        // Exactly 20 characters, so the cursor waits to wrap at the last column. If the resize
        // lost that state, the Y would overwrite the final "0" instead of starting the next row.
        wrap.feed("$ 345678901234567890");
        wrap.resize(6, 20);
        wrap.feed("Y");
        QCOMPARE(screenRows(wrap), QStringLiteral("$ 345678901234567890|Y||||"));
    }

    // A resize between two reads of one sequence: the sequence still means what it says.
    void resizeInsideASequence()
    {
        TerminalEmulator emulator(4, 10);
        // The read ends inside CSI 31 m, with the cursor waiting to wrap after the "j". The resize
        // has to keep both: the unfinished sequence and the place in the text.
        emulator.feed("ab\r\nabcdefghij\x1b[3");
        emulator.resize(4, 20);
        emulator.feed("1mX");
        QCOMPARE(screenRows(emulator), QStringLiteral("ab|abcdefghijX||"));
        // The X is red, colour 1, so the "3" from before the resize and the "1" from after it were
        // read as one number. Had the sequence been lost, "1mX" would be on the screen as text.
        QCOMPARE(emulator.screen().line(1).cells[10].fg, TerminalColor::indexed(1));
    }

    void hyperlinks()
    {
        TerminalEmulator emulator(3, 40);
        // An OSC 8 with an empty target ends a link. This one ends its strings with ST and the
        // next line uses BEL, as both terminators are allowed. The text "link" takes columns 0 to
        // 3.
        emulator.feed("\x1b]8;id=1;http://a.example/x\x1b\\link\x1b]8;;\x1b\\ plain ");
        emulator.feed("\x1b]8;;file:///tmp/a\alo\x1b[0mng text written directly\x1b]8;;\a.");
        const auto &cells = emulator.screen().line(0).cells;
        QVERIFY(cells[0].link != 0);
        QCOMPARE(emulator.link(cells[0].link), QStringLiteral("http://a.example/x"));
        QCOMPARE(cells[3].link, cells[0].link);
        QCOMPARE(cells[4].link, uint16_t(0));
        QCOMPARE(cells[10].link, uint16_t(0));
        // SGR 0 does not end a link; long text carries it too.
        const uint16_t second = cells[11].link;
        QVERIFY(second != 0 && second != cells[0].link);
        QCOMPARE(emulator.link(second), QStringLiteral("file:///tmp/a"));
        // The second link's text is 26 characters long, columns 11 to 36, and the full stop after
        // its end is column 37.
        for (int column = 11; column < 37; ++column)
            QCOMPARE(cells[size_t(column)].link, second);
        QCOMPARE(cells[37].link, uint16_t(0));
        // The same target again gets the same id.
        emulator.feed("\r\n\x1b]8;;http://a.example/x\aagain\x1b]8;;\a");
        QCOMPARE(emulator.screen().line(1).cells[0].link, cells[0].link);
    }

    void hyperlinkTableIsBounded()
    {
        TerminalEmulator emulator(2, 10);
        emulator.setScrollbackLimit(0);
        // A 16-bit id has 65535 values besides 0, which means no link. With 70000 different
        // targets, ids must be used again once their text has left the screen, and the newest
        // target must still be found under its id.
        for (int i = 0; i < 70000; ++i)
            emulator.feed("\x1b]8;;http://e.example/" + QByteArray::number(i) + "\ax\r\n");
        emulator.feed("\x1b]8;;http://last.example/\aL");
        const uint16_t id = emulator.screen().line(1).cells[0].link;
        QCOMPARE(emulator.link(id), QStringLiteral("http://last.example/"));

        // Long targets, all still on screen: the table stops at its byte budget, the text
        // goes on without links.
        TerminalEmulator keeping(10, 100);
        // The limit is far above the 5000 lines written, so no line is dropped and no link goes
        // out of use. The targets come to some 40 million characters.
        keeping.setScrollbackLimit(100000);
        const size_t before = heapInUse();
        const QByteArray path(8000, 'p');
        for (int i = 0; i < 5000; ++i)
            keeping.feed("\x1b]8;;http://e.example/" + QByteArray::number(i) + path + "\ax\r\n");
        QVERIFY(heapInUse() < before + 64 * 1024 * 1024);
        keeping.feed("\x1b]8;;\aplain");
        QCOMPARE(keeping.screen().line(keeping.cursor().row).cells[0].link, uint16_t(0));
    }

    void sequencesThatBreakLibvterm_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("screen");
        // 30 semicolons make 31 empty parameters.
        const QByteArray many = QByteArray("\x1b[") + QByteArray(30, ';') + "m";
        QTest::newRow("17 parameters") << many + "ok"
                                       << "ok||";
        // A control byte in the middle of a CSI does not end it, so the parameters on both sides
        // belong to one sequence and have to be counted together.
        QTest::newRow("17 parameters split") << many.left(12) + "\x01" + many.mid(12) + "ok"
                                             << "ok||";
        QTest::newRow("long SGR still applies")
            << QByteArray("\x1b[1;2;3;4;5;7;9;21;22;23;24;25;27;29;1;38;2;1;2;3;48;5;9mX") << "X||";
        QTest::newRow("many modes") << QByteArray("\x1b[?1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;"
                                                  "17;18;25lX\x1b[?25h")
                                    << "X||";
        // There is no character to repeat yet, so nothing is written and the X stays at the start
        // of the third row.
        QTest::newRow("REP before any character") << QByteArray("\x1b[3;1H\x1b[99999bX") << "||X";
        // A combining mark with no character to sit on leaves the cursor in place, and repeating
        // it moves nothing either.
        QTest::newRow("REP after a lone combining mark") << QByteArray("\xcc\x81\x1b[5bX") << "X||";
        QTest::newRow("REP after a character") << QByteArray("ab\x1b[3b") << "abbbb||";
        // The cut character becomes U+FFFD, then the carriage return goes back to column 0. The
        // stray second byte becomes another U+FFFD written over the first, so only one is seen
        // before the X.
        QTest::newRow("UTF-8 cut by a control") << QByteArray("\xc2\r\x89X") << "\uFFFDX||";
        // A bracket after an intermediate byte still opens a CSI. The first is swallowed up to its
        // "m", and the second moves the cursor two columns right, which gives the gap between X
        // and Y.
        QTest::newRow("CSI after an intermediate")
            << QByteArray("\x1b([") + QByteArray(30, ':') + "0mX\x1b#[2CY"
            << "X  Y||";
        QTest::newRow("OSC after an intermediate") << QByteArray("\x1b(]0;t\aX") << "X||";
        // The escape that opens the OSC abandons the CSI. What follows the BEL is therefore plain
        // text: 19 colons and the "m" fill the 20 columns, and the X wraps.
        QTest::newRow("OSC inside a CSI")
            << QByteArray("\x1b[\x1b]0;t\a") + QByteArray(19, ':') + "mX"
            << QString(19, ':') + "m|X|";
        // The byte between the escape and the "8" is ignored, and the pair still restores the
        // cursor saved at the last cell of the screen, where the X appears.
        QTest::newRow("high byte inside an escape") << QByteArray("\x1b[3;20H\x1b"
                                                                  "7\x1b[H\x1b\xcc"
                                                                  "8X")
                                                    << "||                   X";
        // The two bytes before the sequence and the one after it do not form a character together:
        // the cut start gives one U+FFFD, the leftover byte another.
        QTest::newRow("UTF-8 cut by a sequence")
            << QByteArray("a\xe6\x97\x1b[m\xa5X") << "a\uFFFD\uFFFDX||";
        // Each of these five bytes gets a U+FFFD of its own, whereas an overlong form in the next
        // row gives a single one for all its bytes. There e0 83 a9 would decode to U+00E9, which
        // is properly written with two bytes.
        QTest::newRow("bytes never used in UTF-8")
            << QByteArray("\xf8\x88\x80\x80\x80X") << "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDX||";
        // Longer forms of letters written directly when short: not characters at all.
        QTest::newRow("overlong forms") << QByteArray("abcd\xe0\x83\xa9\xf0\x83\x83\x81"
                                                      "efgh")
                                        << "abcd\uFFFD\uFFFDefgh||";
    }
    void sequencesThatBreakLibvterm()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, screen);
        TerminalEmulator emulator(3, 20);
        emulator.feed(input);
        QCOMPARE(screenRows(emulator), screen);
    }

    // libvterm answers the settings it knows; any other request is refused as xterm does,
    // without reaching libvterm (which formats that refusal from a wrong argument).
    void statusRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // The emulator has three rows and no region was set, so the answer is the whole screen, 1
        // to 3.
        QTest::newRow("scrolling region")
            << QByteArray("\x1bP$qr\x1b\\") << QByteArray("\x1bP1$r1;3r\x1b\\");
        QTest::newRow("protection")
            << QByteArray("\x1bP$q\"q\x1b\\") << QByteArray("\x1bP1$r2\"q\x1b\\");
        QTest::newRow("unknown setting")
            << QByteArray("\x1bP$qx\x1b\\") << QByteArray("\x1bP0$r\x1b\\");
        // The request contains an "m", which alone would ask for the SGR setting. The setting has
        // to match as a whole to be answered.
        QTest::newRow("known letter, unknown setting")
            << QByteArray("\x1bP$q mX\x1b\\") << QByteArray("\x1bP0$r\x1b\\");
        QTest::newRow("nothing asked")
            << QByteArray("\x1bP$q\x1b\\") << QByteArray("\x1bP0$r\x1b\\");
    }
    void statusRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        TerminalEmulator emulator(3, 20);
        // Split inside the request: it is answered once it is whole.
        const Observed observed = feedSplit(emulator, request + "X", {4});
        QCOMPARE(observed.replies, reply);
        QCOMPARE(screenRows(emulator), QStringLiteral("X||"));
    }

    // A read full of huge repeats writes a bounded number of characters (two screenfuls and
    // 32 for each byte read); repeats that draw a screen, several frames in one read, all
    // take effect.
    void repeatsAreBounded()
    {
        TerminalEmulator emulator(100, 100);
        // The repeats ask for 9,999,000 characters, almost 100,000 lines of 100. The limit is set
        // above that, so that a low count comes from the bound on repeats and not from lines being
        // dropped.
        emulator.setScrollbackLimit(200000);
        const QByteArray flood = "X" + QByteArray("\x1b[9999b").repeated(1000);
        emulator.feed(flood);
        // The flood is 1 + 1000 * 7 = 7001 bytes, so 20,000 + 224,032 characters are allowed,
        // which is 2440 lines of 100 columns.
        const qsizetype bound = (2 * 100 * 100 + 32 * flood.size()) / 100;
        QVERIFY2(emulator.screen().scrollbackCount() <= bound,
                 qPrintable(QString::number(emulator.screen().scrollbackCount())));

        TerminalEmulator frames(4, 20);
        QByteArray drawn;
        // Each row is one character and 19 repeats of it, 20 cells in all. Three frames of four
        // rows are 240 cells, and the last frame is complete only if none of the repeats before
        // the end was cut off.
        for (const char c : {'=', '-', '#'})
            for (int row = 1; row <= 4; ++row)
                drawn += "\x1b[" + QByteArray::number(row) + ";1H" + c + "\x1b[19b";
        frames.feed(drawn);
        const QString full(20, QLatin1Char('#'));
        QCOMPARE(screenRows(frames), QStringList(4, full).join(QLatin1Char('|')));
    }

    // So do screen fills (DECALN, three bytes a screenful): past the read's share they are
    // dropped whole, leaving nothing of themselves; one in a read of its own fills the screen.
    void screenFillsAreBounded()
    {
        TerminalEmulator emulator(24, 80);
        const QByteArray fill("\x1b#8");
        // 51 fills of 1920 cells in one read. Z is written before the last fill and still expected
        // afterwards, so that fill must have been dropped, while ordinary text around dropped
        // fills is kept.
        emulator.feed(fill.repeated(50) + "\x1b[1;1HZ" + fill + "\x1b[2;1HY");
        QStringList rows(24, QString(80, QLatin1Char('E')));
        rows[0][0] = QLatin1Char('Z');
        rows[1][0] = QLatin1Char('Y');
        QCOMPARE(screenRows(emulator), rows.join(QLatin1Char('|')));
        // A new read has a share of its own: the fill now takes effect and covers the Z and the Y.
        emulator.feed(fill);
        QCOMPARE(screenRows(emulator), QStringList(24, QString(80, QLatin1Char('E'))).join('|'));
    }

    void longSgrIsAppliedInParts()
    {
        TerminalEmulator emulator(3, 20);
        // 24 parameters. The RGB colour takes the 14th to the 18th, so a plain cut after 16 would
        // fall inside it and leave its last numbers to be read as attributes. The 0 resets the
        // first six attributes, which are then set again, and the last colour replaces the RGB one
        // as foreground.
        emulator.feed("\x1b[1;3;4;5;7;9;0;1;3;4;5;7;9;38;2;1;2;3;48;5;9;38;5;100mX");
        const TerminalCell &cell = emulator.screen().line(0).cells[0];
        QCOMPARE(cell.fg, TerminalColor::indexed(100));
        QCOMPARE(cell.bg, TerminalColor::indexed(9));
        QCOMPARE(int(cell.attrs),
                 int(TerminalAttr::Bold | TerminalAttr::Italic | TerminalAttr::Underline |
                     TerminalAttr::Blink | TerminalAttr::Reverse | TerminalAttr::Strike));
    }

    // The same output gives the same screen and the same exported text, however the reads
    // that bring it are cut.
    void sameWhereverReadsAreCut_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QByteArray>("exported");
        // The accent comes while the cursor waits to wrap after the tenth column. It belongs to
        // the "e" there and must not move to the next row, even when it arrives in a later read.
        QTest::newRow("mark after the last column")
            << 10 << QByteArray("xxxxxxxxxe\xcc\x81\r\n") << QString("xxxxxxxxxe\u0301")
            << QByteArray("xxxxxxxxxe\xcc\x81\n");
        // With the line drawing set chosen, l, q, k and x turn into box characters, while
        // characters sent as UTF-8 are shown as they are.
        QTest::newRow("UTF-8 among line drawing")
            << 20 << QByteArray("\x1b(0lqk\xc3\xa9\xe2\x94\x80x\x1b(B\r\n")
            << QString("\u250c\u2500\u2510\u00e9\u2500\u2502")
            << QByteArray("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\xc3\xa9\xe2\x94\x80\xe2\x94\x82\n");
        const QByteArray xs(115, 'x');
        // From column 115 the tab would go to 120, which does not exist, so it stops at column
        // 119. The wide character does not fit into that one column and wraps. The export joins
        // the rows again and keeps the five blanks the tab passed over.
        QTest::newRow("tab to the margin, then a wide character")
            << 120 << xs + "\t\xe8\xa1\xa8\xe7\xa4\xba\r\n"
            << QString::fromLatin1(xs) + "|\u8868\u793a" << xs + "     \xe8\xa1\xa8\xe7\xa4\xba\n";
    }
    void sameWhereverReadsAreCut()
    {
        QFETCH(int, columns);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rows);
        QFETCH(QByteArray, exported);
        // Cut 0 makes the first read empty, so the run with the stream in one piece is covered
        // too.
        for (int cut = 0; cut < bytes.size(); ++cut) {
            TerminalEmulator emulator(4, columns);
            emulator.feed(bytes.left(cut));
            emulator.feed(bytes.mid(cut));
            QString shown = screenRows(emulator);
            // The tables leave out the blank rows at the bottom, so their separators are removed
            // before comparing.
            while (shown.endsWith(QLatin1Char('|')))
                shown.chop(1);
            QVERIFY2(shown == rows,
                     qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(shown)));
            QVERIFY2(emulator.exportText().startsWith(exported),
                     qPrintable(QStringLiteral("cut at %1: %2")
                                    .arg(cut)
                                    .arg(QString::fromUtf8(emulator.exportText()))));
        }
    }

    void neverOutsideTheScreen()
    {
        TerminalEmulator emulator(10, 40);
        for (int i = 0; i < 30; ++i)
            emulator.feed("some text on a line of its own, long enough to wrap\r\n");
        // Row 20 is limited to the last of the ten rows. The cursor is saved there and the screen
        // then shrinks to 3 by 5, so the saved place lies outside the new size when the first
        // sequence below restores it.
        emulator.feed("\x1b[20;30H\x1b"
                      "7");
        emulator.resize(3, 5);
        QCOMPARE(emulator.rows(), 3);
        QCOMPARE(emulator.columns(), 5);
        // endLine() is one past the last line. Asking there, or one before the first line, gives
        // an empty line.
        QVERIFY(emulator.lineAt(emulator.endLine()).size == 0);
        QVERIFY(emulator.lineAt(emulator.firstLine() - 1).size == 0);
        QCOMPARE(emulator.snapshot().rows.size(), 3);
        const QByteArrayList sequences{"\x1b"
                                       "8X",
                                       "\x1b[9999;9999HY",
                                       "\x1b[99999@",
                                       "\x1b[99999P",
                                       "\x1b[99999X",
                                       "\x1b[9999L",
                                       "\x1b[9999M",
                                       "\x1b[9999S",
                                       "\x1b[9999T",
                                       "\x1b[2;9999r\n\n",
                                       "\x1b[r",
                                       "日本語",
                                       "\x1b[99999b",
                                       "\x1b[9999;9999r",
                                       "\x1b#8",
                                       "\x1b[?69h\x1b[3;99999s\n\x1b[?69l",
                                       "\x1b[9999G\x1bH\t\x1b[9999I\x1b[9999Z"};
        // The sequences run on one emulator without a reset, so each starts from the margins, tab
        // stops and cursor the earlier ones left behind. Checking after each one shows which of
        // them moved the cursor out.
        for (const QByteArray &sequence : sequences) {
            emulator.feed(sequence);
            QVERIFY(emulator.cursor().row >= 0 && emulator.cursor().row < 3);
            QVERIFY(emulator.cursor().column >= 0 && emulator.cursor().column < 5);
        }
        // At two columns each of these characters fills a whole row. The last one is written with
        // the cursor in the bottom right cell, where only one column is left.
        emulator.resize(2, 2);
        emulator.feed("日本語\x1b[9999;9999H日");
        QCOMPARE(emulator.snapshot().rows.size(), 2);
        emulator.resize(100000, 100000); // limited to a sane size
        QVERIFY(emulator.rows() <= 1000 && emulator.columns() <= 2000);
    }
};

QTEST_GUILESS_MAIN(TestTerminalWorkarounds)
#include "tst_terminalworkarounds.moc"
