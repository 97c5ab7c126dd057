/*
 * Feeds bytes to small emulators and compares the text read back with literal strings. The first
 * test is table driven: selection_data() gives a width, the bytes, a mode and two screen cells,
 * and selection() turns the cells into points with absolute line numbers. The other tests build
 * their own emulators with two or three rows, so that a handful of lines already reaches the
 * scrollback. No state is shared between tests, as each emulator is a local. The .moc include at
 * the end is needed because the Q_OBJECT class is defined in a .cpp file.
 */
#include "vt/TerminalEmulator.h"
#include "vt/TerminalSearch.h"
#include "vt/TerminalSelection.h"

#include <QTest>

// Reading the terminal's text back: selections, find, snapshots and the buffer export.
class TestTerminalSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selection_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("input");
        // The mode travels as an int, a type QVariant handles by itself, and selection() casts it
        // back to the enum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("anchor"); // column, row on the screen
        QTest::addColumn<QPoint>("extent");
        QTest::addColumn<QString>("text");
        const int character = int(TerminalSelection::Mode::Character);
        const int word = int(TerminalSelection::Mode::Word);
        const int line = int(TerminalSelection::Mode::Line);
        const QByteArray lines = "first line\r\nsecond line   \r\nthird";
        // Both end cells belong to the selection: columns 2 to 5 of "first line" are r, s, t and
        // the blank. The blank stays because text follows it on the line.
        QTest::newRow("characters")
            << 60 << lines << character << QPoint(2, 0) << QPoint(5, 0) << "rst ";
        QTest::newRow("backwards")
            << 60 << lines << character << QPoint(5, 0) << QPoint(2, 0) << "rst ";
        // Although both ends are included, a start and an extent on the same cell give no text in
        // character mode, not one character.
        QTest::newRow("a click selects nothing")
            << 60 << lines << character << QPoint(2, 0) << QPoint(2, 0) << "";
        // The three blanks written after "second line" are dropped at the line break, and the last
        // line ends with column 2, the "i" of "third".
        QTest::newRow("over lines, blank ends dropped")
            << 60 << lines << character << QPoint(6, 0) << QPoint(2, 2) << "line\nsecond line\nthi";
        QTest::newRow("past the end of a line")
            << 60 << lines << character << QPoint(7, 1) << QPoint(59, 1) << "line";
        // At 10 columns the input fills two rows. The selection runs from column 5 of the first to
        // column 4 of the second, and the wrap adds no newline, as it is not a line end the
        // program wrote.
        QTest::newRow("over a wrap, no line break")
            << 10 << QByteArray("0123456789abcdefghij") << character << QPoint(5, 0) << QPoint(4, 1)
            << "56789abcde";
        // Column 10 is the second slash of the path. Slashes, dots, underscores and hyphens count
        // as parts of a word, so one click takes the whole path.
        QTest::newRow("word") << 60 << QByteArray("ls -l /usr/lib/x86_64-linux-gnu/libc.so.6 ok")
                              << word << QPoint(10, 0) << QPoint(10, 0)
                              << "/usr/lib/x86_64-linux-gnu/libc.so.6";
        // The rows are "xx abcdefg", "hijklmnop " and "yy". The click is on the "b", and the word
        // grows past the right edge into the second row.
        QTest::newRow("word over a wrap") << 10 << QByteArray("xx abcdefghijklmnop yy") << word
                                          << QPoint(4, 0) << QPoint(4, 0) << "abcdefghijklmnop";
        // Neither end is on a word boundary: column 5 is the "w" of "two", column 9 the "h" of
        // "three". Each end grows to its whole word.
        QTest::newRow("words extended") << 60 << QByteArray("one two three four") << word
                                        << QPoint(5, 0) << QPoint(9, 0) << "two three";
        // Each of these characters takes two cells, so 日 covers columns 2 and 3. The click on
        // column 3 hits its second half and must still find the word.
        QTest::newRow("wide characters")
            << 60 << QByteArray("a 日本語 b") << word << QPoint(3, 0) << QPoint(3, 0) << "日本語";
        QTest::newRow("line") << 60 << lines << line << QPoint(3, 1) << QPoint(3, 1)
                              << "second line";
        // The click is on the second screen row, yet the line begins on the row above: line mode
        // takes all rows joined by wraps, and stops before "next".
        QTest::newRow("wrapped line") << 10 << QByteArray("0123456789abcdefghij\r\nnext") << line
                                      << QPoint(3, 1) << QPoint(3, 1) << "0123456789abcdefghij";
        QTest::newRow("lines") << 60 << lines << line << QPoint(3, 0) << QPoint(0, 2)
                               << "first line\nsecond line\nthird";
    }
    void selection()
    {
        QFETCH(int, columns);
        QFETCH(QByteArray, input);
        QFETCH(int, mode);
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, extent);
        QFETCH(QString, text);
        TerminalEmulator emulator(4, columns);
        emulator.feed(input);
        TerminalSelection selection(emulator);
        // Table rows count from the top of the screen, while selection points use the emulator's
        // own line numbers, which include the scrollback. The top line is added to convert.
        const qint64 top = emulator.screenTop();
        selection.start({top + anchor.y(), anchor.x()}, TerminalSelection::Mode(mode));
        selection.extend({top + extent.y(), extent.x()});
        QCOMPARE(selection.text(), text);
        QCOMPARE(selection.isEmpty(), text.isEmpty());
    }

    void selectionInTheScrollback()
    {
        // Two rows on the screen and three in the scrollback: after "d" the screen shows c and d,
        // and the scrollback holds a and b, which are then selected as whole lines.
        TerminalEmulator emulator(2, 10);
        emulator.setScrollbackLimit(3);
        emulator.feed("a\r\nb\r\nc\r\nd");
        TerminalSelection selection(emulator);
        selection.start({emulator.firstLine(), 0}, TerminalSelection::Mode::Line);
        selection.extend({emulator.firstLine() + 1, 0});
        QCOMPARE(selection.text(), QStringLiteral("a\nb"));
        QVERIFY(selection.contains(emulator.firstLine(), 0));
        QVERIFY(!selection.isStale());
        // Output scrolls: the selection stays with its lines until they are dropped.
        emulator.feed("\r\ne");
        QCOMPARE(selection.text(), QStringLiteral("a\nb"));
        // The line "e" filled the scrollback with a, b and c. These two lines push out a and b, so
        // nothing selected is left and the selection reports itself stale.
        emulator.feed("\r\nf\r\ng");
        QVERIFY(selection.isStale());
    }

    void find()
    {
        TerminalEmulator emulator(3, 10);
        emulator.feed("Error one\r\nfine\r\nerror two split acr");
        emulator.feed("oss\r\nlast ERROR");
        // Lines are counted from the oldest one kept, so the expected positions below don't depend
        // on where the emulator starts its numbering.
        const auto at = [&emulator](qint64 line, int column) {
            return TerminalPoint{emulator.firstLine() + line, column};
        };
        // Lines: 0 "Error one", 1 "fine", 2-4 "error two split across" wrapped twice,
        // 5 "last ERROR".
        auto match = TerminalSearch::find(emulator, QStringLiteral("error"), at(0, 0), true);
        QVERIFY(match);
        // "Error one" begins exactly at the starting point and would match without regard to case,
        // but the search looks beyond that point. This is what lets a caller pass the last match
        // back in to get the next one.
        QCOMPARE(match->start, at(2, 0));
        // The end is one past the match: "error" covers columns 0 to 4.
        QCOMPARE(match->end, at(2, 5));
        match = TerminalSearch::find(emulator, QStringLiteral("error"), match->start, true);
        QCOMPARE(match->start, at(5, 5));
        // Past the last match it starts over at the top.
        match = TerminalSearch::find(emulator, QStringLiteral("error"), match->start, true);
        QCOMPARE(match->start, at(0, 0));
        match = TerminalSearch::find(emulator, QStringLiteral("error"), match->start, false);
        QCOMPARE(match->start, at(5, 5));
        // Over the wrap.
        match = TerminalSearch::find(emulator, QStringLiteral("split across"), at(0, 0), true);
        QVERIFY(match);
        QCOMPARE(match->start, at(3, 0));
        QCOMPARE(match->end, at(4, 2));
        match = TerminalSearch::find(emulator, QStringLiteral("ERROR"), at(0, 0), true,
                                     Qt::CaseSensitive);
        QCOMPARE(match->start, at(5, 5));
        QVERIFY(!TerminalSearch::find(emulator, QStringLiteral("absent"), at(0, 0), true));
        QVERIFY(!TerminalSearch::find(emulator, QString(), at(0, 0), true));
    }

    void snapshot()
    {
        TerminalEmulator emulator(3, 40);
        // Four lines on three rows: "one" is row 0 and has scrolled off, so the snapshot starts
        // with row 1 and the prompt is row 3. The blank after the prompt's colon is not part of
        // the row's text.
        emulator.feed("one\r\ntwo\r\nthree\r\n[sudo] password for me: ");
        TerminalSnapshot snapshot = emulator.snapshot();
        QCOMPARE(snapshot.rows.size(), 3);
        QCOMPARE(snapshot.rows[0].row, 1);
        QCOMPARE(snapshot.rows[0].text, QStringLiteral("two"));
        QCOMPARE(snapshot.rows[2].row, 3);
        QCOMPARE(snapshot.cursorRow, 3);
        QCOMPARE(snapshot.rows[2].text, QStringLiteral("[sudo] password for me:"));
        QVERIFY(!snapshot.alternateScreen);

        emulator.feed("\x1b[?1049h\x1b[HPassphrase: ");
        snapshot = emulator.snapshot();
        QVERIFY(snapshot.alternateScreen);
        // After the cursor went home the prompt is on the top row, so the cursor's row is compared
        // with the number of that row and not with a fixed one.
        QCOMPARE(snapshot.cursorRow, snapshot.rows[0].row);
        QCOMPARE(snapshot.rows[0].text, QStringLiteral("Passphrase:"));
    }

    void exportText()
    {
        TerminalEmulator emulator(3, 10);
        // The 16 digits and letters wrap at 10 columns and must come out as one line again. The
        // blanks after "first" go, the empty line stays, and the last line gets a newline too.
        emulator.feed("first   \r\n0123456789abcdef\r\n\r\nlast\r\nend");
        // What a full screen program draws is not part of the export, even while its screen is the
        // one shown.
        emulator.feed("\x1b[?1049hfull screen program");
        QCOMPARE(emulator.exportText(), QByteArray("first\n0123456789abcdef\n\nlast\nend\n"));
        // Back on the main screen the scrollback is cleared. It held "first" and both rows of the
        // wrapped line, so the export now begins with the empty line at the top of the screen.
        emulator.feed("\x1b[?1049l\x1b[3J");
        QCOMPARE(emulator.exportText(), QByteArray("\nlast\nend\n"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalSelection)
#include "tst_terminalselection.moc"
