#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"

#include <QTest>
#include <random>

// The emulator writes runs of text with their carriage returns and line feeds itself: it
// wraps at the right margin, scrolls at the bottom and waits to wrap after the last column
// as libvterm does, and tells libvterm only when its bytes depend on where the cursor is.
// Fed one character at a time, everything goes through libvterm instead. Both ways must
// give the same screen, scrollback, wrapped lines, cursor, and answers to the program.
namespace {

// One character (a UTF-8 sequence) a feed: nothing is handed to the emulator's own paths.
void feedBytewise(TerminalEmulator &emulator, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = at + 1;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80)
            ++end;
        emulator.feed(QByteArrayView(bytes).sliced(at, end - at));
        at = end;
    }
}

// Every line of the active buffer: its cells (text and pen), its size and whether it wraps.
void compareLines(const TerminalEmulator &actual, const TerminalEmulator &expected,
                  const QByteArray &where)
{
    QVERIFY2(actual.endLine() - actual.firstLine() == expected.endLine() - expected.firstLine(),
             (where + " line count").constData());
    for (qint64 line = 0; line < actual.endLine() - actual.firstLine(); ++line) {
        const TerminalLineRef a = actual.lineAt(actual.firstLine() + line);
        const TerminalLineRef b = expected.lineAt(expected.firstLine() + line);
        const QByteArray at = where + " line " + QByteArray::number(line);
        QVERIFY2(a.wrapped == b.wrapped, (at + " wrapped").constData());
        QVERIFY2(a.usedLength() == b.usedLength(), (at + " length").constData());
        for (int column = 0; column < std::min(a.size, b.size); ++column) {
            TerminalCell x = a[column], y = b[column];
            const QByteArray cell = at + " column " + QByteArray::number(column);
            // Cluster ids depend on the order of arrival: compare the text.
            QVERIFY2(actual.screen().cellText(x) == expected.screen().cellText(y),
                     cell.constData());
            x.ch = y.ch = 0;
            QVERIFY2(x == y, (cell + " pen").constData());
        }
    }
}

void compareTerminals(const TerminalEmulator &actual, const TerminalEmulator &expected,
                      const QByteArray &where)
{
    QVERIFY2(actual.cursor() == expected.cursor(), (where + " cursor").constData());
    // After a character in the last column the cursor waits to wrap.
    QVERIFY2(actual.screen().cursorOffset(actual.cursor()) ==
                 expected.screen().cursorOffset(expected.cursor()),
             (where + " cursor offset").constData());
    QVERIFY2(actual.isAlternateScreen() == expected.isAlternateScreen(),
             (where + " screen").constData());
    compareLines(actual, expected, where);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(actual.exportText() == expected.exportText(), (where + " text").constData());
}

// A terminal and everything it said to the program.
struct Terminal {
    explicit Terminal(int rows, int columns) : emulator(rows, columns)
    {
        emulator.setScrollbackLimit(100);
        QObject::connect(&emulator, &TerminalEmulator::sendToProgram,
                         [this](const QByteArray &bytes) { answers += bytes; });
    }
    TerminalEmulator emulator;
    QByteArray answers;
};

} // namespace

class TestTerminalLineEnds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each read is fed whole to one terminal; the other gets one character at a time. A
    // cursor position report at the end asks libvterm where its cursor stands.
    void sameAsLibvterm_data()
    {
        QTest::addColumn<QByteArrayList>("reads");
        const QByteArray full = "0123456789";
        QTest::newRow("wrap at the margin") << QByteArrayList{"abcd0123456789xyz"};
        QTest::newRow("full line, CR LF") << QByteArrayList{full + "\r\nnext"};
        QTest::newRow("full line, LF only") << QByteArrayList{full + "\nnext"};
        QTest::newRow("full line, CR only") << QByteArrayList{full + "\rnext"};
        QTest::newRow("full line, LF CR") << QByteArrayList{full + "\n\rnext"};
        QTest::newRow("waiting to wrap across reads") << QByteArrayList{"ab" + full, "xy"};
        QTest::newRow("waiting to wrap, then a line end in the next read")
            << QByteArrayList{"ab" + full, "\r\nxy"};
        QTest::newRow("waiting to wrap at the end") << QByteArrayList{"ab" + full};
        QTest::newRow("waiting to wrap, then a cursor move")
            << QByteArrayList{"ab" + full + "\x1b[2Dxy"};
        QTest::newRow("waiting to wrap, then erase")
            << QByteArrayList{"ab" + full + "\x1b[K" + "xy"};
        QTest::newRow("waiting to wrap, then a combining mark")
            << QByteArrayList{"ab012345678e", "\xcc\x81", "x"};
        QTest::newRow("mark after a line end") << QByteArrayList{"abcde\r\n\xcc\x81x"};
        QTest::newRow("mark back after the last character")
            << QByteArrayList{"abcde\r\n\x1b[1;6H\xcc\x81x"};
        QTest::newRow("wide character at the last column wraps")
            << QByteArrayList{"012345678\xe6\x97\xa5\xe6\x9c\xac"};
        QTest::newRow("wide character fills the line")
            << QByteArrayList{"01234567\xe6\x97\xa5x\r\n\xe6\x97\xa5"};
        QTest::newRow("wide characters wrap through the bottom")
            << QByteArrayList{QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e").repeated(12)};
        QTest::newRow("CR LF at the bottom into the scrollback")
            << QByteArrayList{"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight"};
        QTest::newRow("LF at the bottom keeps the column")
            << QByteArrayList{"\x1b[5;3Habc\n\ndef\n"};
        QTest::newRow("waiting to wrap at the bottom, LF")
            << QByteArrayList{"\x1b[5;1H" + full + "\nX"};
        QTest::newRow("waiting to wrap at the bottom, LF in the next read")
            << QByteArrayList{"\x1b[5;1H" + full, "\n", "X"};
        QTest::newRow("long lines through the bottom")
            << QByteArrayList{QByteArray("a long line of text that wraps twice\r\n").repeated(9)};
        QTest::newRow("lines split anywhere")
            << QByteArrayList{"first li", "ne\r", "\nsecond line w", "raps\r\n", "\n", "end"};
        QTest::newRow("colours across wraps and line ends")
            << QByteArrayList{"\x1b[31mred red red\x1b[44m blue\r\n\x1b[0mplain \x1b[1;38;5;200m"
                              "bold pink text\r\n\x1b[48;2;1;2;3mrgb\r\n"};
        QTest::newRow("the background fills scrolled lines")
            << QByteArrayList{"\x1b[44m" + QByteArray("blue\r\n").repeated(8) + "\x1b[0mend"};
        QTest::newRow("colour change waiting to wrap")
            << QByteArrayList{"ab" + full + "\x1b[32mgreen"};
        QTest::newRow("scroll region") << QByteArrayList{
            "\x1b[2;4r\x1b[4;1H" + QByteArray("in the region\r\n").repeated(5) + "\x1b[r"};
        QTest::newRow("autowrap off") << QByteArrayList{"\x1b[?7l" + full + "abc\r\nx\x1b[?7h"};
        QTest::newRow("new line mode") << QByteArrayList{"\x1b[20hab\ncd\n\x1b[20lef\ng"};
        QTest::newRow("origin mode") << QByteArrayList{"\x1b[?6hab\r\ncd\x1b[2;2Hx"};
        QTest::newRow("insert mode") << QByteArrayList{"abcdef\r\x1b[4hXY\r\nnext\x1b[4l"};
        QTest::newRow("alternate screen") << QByteArrayList{
            "\x1b[?1049h" + QByteArray("alt line\r\n").repeated(7), "\x1b[?1049lback"};
        QTest::newRow("repeat after a wrap") << QByteArrayList{full + "ab\x1b[3b"};
        QTest::newRow("repeat waiting to wrap") << QByteArrayList{full, "\x1b[2b"};
        QTest::newRow("saved cursor after line ends") << QByteArrayList{"ab\r\ncd\x1b"
                                                                        "7\r\nef\r\n\x1b"
                                                                        "8X"};
        QTest::newRow("tab after line ends") << QByteArrayList{"ab\r\n\tc\r\nd\te"};
        QTest::newRow("title between line ends") << QByteArrayList{"ab\r\n\x1b]2;title\x07"
                                                                   "cd\r\n"};
    }
    void sameAsLibvterm()
    {
        QFETCH(QByteArrayList, reads);
        for (const auto &[rows, columns] : {std::pair{5, 10}, std::pair{3, 2}}) {
            Terminal direct(rows, columns), bytewise(rows, columns);
            for (const QByteArray &read : reads) {
                direct.emulator.feed(read);
                feedBytewise(bytewise.emulator, read);
            }
            const QByteArray where = QByteArray::number(rows) + "x" + QByteArray::number(columns);
            compareTerminals(direct.emulator, bytewise.emulator, where);
            if (QTest::currentTestFailed())
                return;
            // Where libvterm's cursor stands, and that it waits to wrap when it should.
            direct.emulator.feed("\x1b[6n");
            feedBytewise(bytewise.emulator, "\x1b[6n");
            QCOMPARE(direct.answers, bytewise.answers);
            direct.emulator.feed("Z");
            bytewise.emulator.feed("Z");
            compareTerminals(direct.emulator, bytewise.emulator, where + " then Z");
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Floods of words, line ends, colours and the modes that change what a line end does,
    // read in pieces of every size.
    void floodsSameAsLibvterm_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("7x23") << 7 << 23;
        QTest::newRow("4x9") << 4 << 9;
        QTest::newRow("2x3") << 2 << 3;
    }
    void floodsSameAsLibvterm()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        static const char *const pieces[] = {
            "word ",
            "text",
            "Gr\xc3\xbc\xc3\x9f"
            "e ",
            "\xe6\x97\xa5\xe6\x9c\xac",
            "\xf0\x9f\x99\x82",
            "e\xcc\x81",
            "\r\n",
            "\r\n",
            "\n",
            "\r",
            "\x1b[0m",
            "\x1b[31m",
            "\x1b[1;44m",
            "\x1b[38;5;200m",
            "\x1b[48;2;9;8;7m",
            "\x1b[K",
            "\x1b[3;2H",
            "\x1b[?7l",
            "\x1b[?7h",
            "\x1b[20h",
            "\x1b[20l",
            "\x1b[2;3r",
            "\x1b[r",
            "\x1b"
            "7",
            "\x1b"
            "8",
            "\x1b[4h",
            "\x1b[4l",
            "\x1b[2b",
            "\t",
            "\b",
            "\x1b"
            "D",
            "\x1b"
            "M",
        };
        for (unsigned seed = 1; seed <= 300; ++seed) {
            std::mt19937 random(seed);
            QByteArray bytes;
            while (bytes.size() < 2000) {
                // Mostly words and line ends, now and then anything.
                const unsigned pick =
                    random() % 10 < 7 ? random() % 10 : random() % unsigned(std::size(pieces));
                bytes += pieces[pick];
            }
            Terminal direct(rows, columns), bytewise(rows, columns);
            for (qsizetype at = 0; at < bytes.size();) {
                const qsizetype end = std::min<qsizetype>(at + 1 + random() % 60, bytes.size());
                direct.emulator.feed(QByteArrayView(bytes).sliced(at, end - at));
                at = end;
            }
            feedBytewise(bytewise.emulator, bytes);
            compareTerminals(direct.emulator, bytewise.emulator,
                             "seed " + QByteArray::number(seed));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(TestTerminalLineEnds)
#include "tst_terminallineends.moc"
