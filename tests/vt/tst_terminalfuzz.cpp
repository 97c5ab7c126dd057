/*
 * Feeds terminal emulators with byte streams drawn from a seeded generator and checks after each
 * round, or at the end of a long run, that the visible state and the memory in use are within
 * bounds. One emulator lives through a whole test, so damage done by one chunk can surface several
 * chunks later. Two of the tests also resize, select, search and send input between chunks. The
 * seed has to be set before the first draw, which initTestCase() sees to.
 */
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalSearch.h"
#include "vt/TerminalSelection.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <malloc.h>

// Any byte stream must leave the emulator sound: no crash, no hang, the cursor on the
// screen, and memory bounded. Random and mutated streams are fed for a bounded time; the
// seed is fixed so that a failure repeats (QUILLMERE_FUZZ_SEED picks another).
namespace {

// Milliseconds that each test's loop runs. The clock is read only between rounds, so a round that
// has begun is always finished.
constexpr qint64 PhaseMs = 700;

const QByteArrayList &corpus()
{
    // A few literals are split in two because a hex escape takes in every hex digit after it:
    // "\x1b7" would be read as the one escape 0x1b7, not as ESC followed by 7.
    static const QByteArrayList pieces{
        "\x1b[31m",
        "\x1b[38;5;200m",
        "\x1b[48;2;1;2;3m",
        "\x1b[0m",
        "\x1b[1;4;7m",
        "\x1b[H",
        "\x1b[2J",
        "\x1b[3J",
        "\x1b[K",
        "\x1b[5;10H",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?25l",
        "\x1b[?1000;1006h",
        "\x1b[?2004h",
        "\x1b[2;5r",
        "\x1b[10;40r",
        "\x1b[2;8m",
        "\x1b[?47h",
        "\x1b[r",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[?6h",
        "\x1b[?69h",
        "\x1b[2;9s",
        "\x1b[L",
        "\x1b[M",
        "\x1b[@",
        "\x1b[P",
        "\x1b[X",
        "\x1b[S",
        "\x1b[T",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b[s",
        "\x1b[u",
        "\x1b#8",
        "\x1b(0",
        "\x1b(B",
        "\x1b)0",
        "\x0e",
        "\x0f",
        "\x1bN",
        "\x1b"
        "c",
        "\x1b]0;title\a",
        "\x1b]8;;http://x.example/\x1b\\",
        "\x1b]8;;\x1b\\",
        "\x1b]52;c;aGk=\a",
        "\x1b]52;c;?\a",
        "\x1bP$qm\x1b\\",
        "\x1bP$q x\x1b\\",
        "\x1b_apc\x1b\\",
        "\x1b[6n",
        "\x1b[c",
        "\r\n",
        "\t",
        "\b",
        "\a",
        "hello, world ",
        "Grüße ",
        "日本語",
        "e\xcc\x81",
        "🙂",
        "\xc2\x9b",
        "\xff\xfe",
        "\x1b[99999999999999999999A",
        "\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;m",
        "\x1b[?1049;1047;47;1048h",
        "\x1b[3;1H\x1b[1;3r\x1b[99999b",
    };
    return pieces;
}

} // namespace

class TestTerminalFuzz : public QObject {
    Q_OBJECT

    QRandomGenerator m_random;
    // Counts the check() calls of all tests together; the last test prints it.
    qint64 m_checks = 0;

    // Gives 0 to bound - 1, so callers add 1 where zero makes no sense: 1 + below(60) is 1 to 60.
    int below(int bound) { return int(m_random.bounded(quint32(bound))); }

    // A failing QVERIFY returns from this function only, not from the test that called it. That is
    // why the loops ask QTest::currentTestFailed() afterwards.
    void check(const TerminalEmulator &emulator)
    {
        ++m_checks;
        const TerminalScreen &screen = emulator.screen();
        QVERIFY(emulator.cursor().row >= 0 && emulator.cursor().row < emulator.rows());
        QVERIFY(emulator.cursor().column >= 0 && emulator.cursor().column < emulator.columns());
        QCOMPARE(screen.rows(), emulator.rows());
        // Resizing, scrolling and margin changes must all leave full rows: a short one would put a
        // valid cursor column outside its cells.
        for (int row = 0; row < screen.rows(); ++row)
            QCOMPARE(int(screen.line(row).cells.size()), screen.columns());
        QVERIFY(screen.scrollbackCount() <= screen.scrollbackLimit());
    }

    // Sometimes does what a viewer does between reads.
    void disturb(TerminalEmulator &emulator)
    {
        // Five of the 40 values do something, so about one round in eight is disturbed.
        switch (below(40)) {
        case 0:
            emulator.resize(1 + below(60), 2 + below(200));
            break;
        case 1:
            // The range includes 0, which is no scrollback at all.
            emulator.setScrollbackLimit(below(3000));
            break;
        case 2:
            (void)emulator.snapshot();
            (void)emulator.exportText();
            break;
        case 3: {
            TerminalSelection selection(emulator);
            // Columns go up to 299 while resize() above stops at 201, so the selection also gets
            // positions past the end of a line.
            selection.start({emulator.firstLine(), below(300)}, TerminalSelection::Mode::Word);
            selection.extend({emulator.endLine() - 1, below(300)});
            (void)selection.text();
            (void)TerminalSearch::find(emulator, QStringLiteral("e"), {emulator.screenTop(), 0},
                                       below(2) == 0);
            break;
        }
        case 4:
            emulator.keyPress(Qt::Key_Up, Qt::NoModifier, {}, true);
            // Presses and releases come unpaired, with positions up to 499 that often lie outside
            // the screen.
            emulator.mouseButton(1 + below(5), below(2) == 0, below(500), below(500),
                                 Qt::NoModifier);
            emulator.paste(QStringLiteral("pasted\ntext"));
            break;
        default:
            break;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A variable that is set but is not a number gives seed 0, not the default.
        const quint32 seed = qEnvironmentVariableIsSet("QUILLMERE_FUZZ_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUILLMERE_FUZZ_SEED"))
                                 : 20240501u;
        qInfo("seed %u", seed);
        m_random.seed(seed);
    }

    void randomBytes()
    {
        TerminalEmulator emulator(24, 80);
        emulator.setScrollbackLimit(2000);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < PhaseMs) {
            QByteArray chunk(1 + below(4096), Qt::Uninitialized);
            // A quarter of the bytes come from 0-31 and the rest from the full range, so about 34%
            // are control characters: 1/4 + 3/4 * 1/8.
            for (char &byte : chunk)
                byte = char(below(4) == 0 ? below(32) : below(256)); // plenty of controls
            emulator.feed(chunk);
            check(emulator);
            // The percent-encoded chunk is the last one only; the state it met was built by the
            // chunks before it.
            if (QTest::currentTestFailed())
                QFAIL(chunk.toPercentEncoding().constData());
            disturb(emulator);
        }
    }

    void mutatedSequences()
    {
        TerminalEmulator emulator(24, 80);
        emulator.setScrollbackLimit(2000);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < PhaseMs) {
            QByteArray chunk;
            const int pieces = 1 + below(64);
            for (int i = 0; i < pieces; ++i)
                chunk += corpus().at(below(int(corpus().size())));
            // Mutations: flip, drop, duplicate, or insert digits and separators.
            const int mutations = below(8);
            // A removal can empty the chunk, and then there is no position left to pick.
            for (int i = 0; i < mutations && !chunk.isEmpty(); ++i) {
                const int at = below(int(chunk.size()));
                switch (below(5)) {
                case 0:
                    chunk[at] = char(below(256));
                    break;
                case 1:
                    chunk.remove(at, 1 + below(8));
                    break;
                case 2:
                    // Repeats up to 32 bytes in place: "abc" with at = 1 and length 2 becomes
                    // "abcbc".
                    chunk.insert(at, chunk.mid(at, 1 + below(32)));
                    break;
                case 3:
                    // Repeats a single character up to 40 times, which gives numbers too large for
                    // an int or long runs of empty parameters.
                    chunk.insert(at, QByteArray(1 + below(40), "0123456789;:?"[below(13)]));
                    break;
                default:
                    chunk.insert(at, "\x1b[");
                    break;
                }
            }
            // Split the chunk anywhere.
            const int cut = below(int(chunk.size()) + 1);
            // The cut may fall inside an escape sequence or a UTF-8 character, so the parser has
            // to carry its state from one call to the next. Either half may be empty.
            emulator.feed(chunk.left(cut));
            check(emulator);
            emulator.feed(chunk.mid(cut));
            check(emulator);
            if (QTest::currentTestFailed())
                QFAIL(chunk.toPercentEncoding().constData());
            disturb(emulator);
        }
    }

    void endlessStringsAndHugeParameters()
    {
        TerminalEmulator emulator(24, 80);
        // Heap bytes in use as glibc counts them, taken once the emulator exists so that only
        // later growth is measured.
        const size_t before = mallinfo2().uordblks;
        QElapsedTimer timer;
        timer.start();
        const QByteArrayList openers{"\x1b]0;", "\x1b]8;;", "\x1b]52;c;", "\x1bP",
                                     "\x1b_",   "\x1b[",    "\x1b[?"};
        // A digit serves every opener: it is string content after OSC, DCS or APC, and one endless
        // parameter after CSI.
        const QByteArray filler(256 * 1024, '7');
        while (timer.elapsed() < PhaseMs) {
            emulator.feed(openers.at(below(int(openers.size()))));
            const int chunks = 1 + below(40); // up to 10 MB without an end
            for (int i = 0; i < chunks; ++i)
                emulator.feed(filler);
            // BEL ends an OSC string and m ends a CSI sequence. With the other pairings the opener
            // can stay open into the next round.
            emulator.feed(below(2) ? "\a" : "m");
            check(emulator);
            // Growth is measured from the start and not per round, so anything kept from each
            // round adds up against the 16 MiB.
            QVERIFY(mallinfo2().uordblks < before + 16 * 1024 * 1024);
        }
        // CAN ends whatever was left open.
        emulator.feed("\x18\r\nstill here");
        QVERIFY(emulator.exportText().contains("still here"));
    }

    void memoryStaysBounded()
    {
        // A long random run at a large size: the scrollback limit bounds what is kept.
        TerminalEmulator emulator(60, 250);
        // The size and this limit must stay fixed for the bound below to hold, so disturb() is not
        // called in this test.
        emulator.setScrollbackLimit(1000);
        QElapsedTimer timer;
        timer.start();
        size_t peak = 0;
        while (timer.elapsed() < PhaseMs) {
            QByteArray chunk;
            for (int i = 0; i < 200; ++i)
                chunk += corpus().at(below(int(corpus().size())));
            emulator.feed(chunk);
            peak = std::max(peak, size_t(mallinfo2().uordblks));
        }
        check(emulator);
        // 1000 lines of 250 columns are 250,000 cells; the factor 3 leaves room for overhead.
        QVERIFY(emulator.screen().scrollbackMemory() <= 1000 * 250 * 3 * sizeof(TerminalCell));
        // The peak covers the whole process and is sampled after each chunk, not during one.
        QVERIFY2(peak < 512u * 1024 * 1024, qPrintable(QString::number(peak)));
        qInfo("%lld checks", m_checks);
    }
};

QTEST_GUILESS_MAIN(TestTerminalFuzz)
#include "tst_terminalfuzz.moc"
