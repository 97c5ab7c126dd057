/*
 * Feeds raw terminal output to an emulator, then asks TerminalLinks::at() for the link at one cell
 * and compares the target, the shown text, the origin and the first and last column. at_data()
 * fills the table and at() runs once per row with a fresh emulator, so no row sees another's
 * screen. scrolledBack() stands apart because it needs a small screen that overflows into the
 * scrollback.
 */
#include "terminal/TerminalLinks.h"
#include "vt/TerminalEmulator.h"

#include <QTest>

// The link under a cell, found in the emulator's buffer alone (no view, no window).
class TestTerminalLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void at_data()
    {
        // Column names and types here must match the QFETCH lines in at(). The mode travels as an
        // int and is cast back there; rows with an empty target end early in at(), so their
        // remaining values are only fillers.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("mode");       // TerminalLinks::Mode
        QTest::addColumn<QString>("target"); // empty: no link there
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("fromProgram");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        const int off = int(TerminalLinks::Mode::Off);
        const int explicitOnly = int(TerminalLinks::Mode::Explicit);
        const int detect = int(TerminalLinks::Mode::Detect);
        const QByteArray address("see https://example.com/a_b?c=1 here");
        const QString found = QStringLiteral("https://example.com/a_b?c=1");
        const QByteArray labelled("ab \x1b]8;;https://example.org/x\x1b\\label\x1b]8;;\x1b\\ cd");
        const QString target = QStringLiteral("https://example.org/x");

        // The expected columns count from 0 and include both ends: "see " fills cells 0 to 3 and
        // the address has 27 characters, so it covers 4 to 30. Cells 3 and 31 are the spaces next
        // to it and must give no link.
        QTest::newRow("address, its first cell")
            << address << 0 << 4 << detect << found << found << false << 4 << 30;
        QTest::newRow("address, its last cell")
            << address << 0 << 30 << detect << found << found << false << 4 << 30;
        QTest::newRow("before the address")
            << address << 0 << 3 << detect << QString() << QString() << false << 0 << 0;
        QTest::newRow("after the address")
            << address << 0 << 31 << detect << QString() << QString() << false << 0 << 0;
        QTest::newRow("past the line's end")
            << address << 0 << 79 << detect << QString() << QString() << false << 0 << 0;
        QTest::newRow("another row")
            << address << 1 << 6 << detect << QString() << QString() << false << 0 << 0;
        // The opening quote sits in cell 5 and the 12 characters of the address in 6 to 17. The
        // closing quote in cell 18 must not become part of the target.
        QTest::newRow("address ends at a quote")
            << QByteArray("open \"ssh://me@h/x\" now") << 0 << 8 << detect
            << QStringLiteral("ssh://me@h/x") << QStringLiteral("ssh://me@h/x") << false << 6 << 17;
        QTest::newRow("mailto") << QByteArray("write mailto:a@b.c now") << 0 << 10 << detect
                                << QStringLiteral("mailto:a@b.c") << QStringLiteral("mailto:a@b.c")
                                << false << 6 << 17;
        QTest::newRow("unknown scheme") << QByteArray("ftp://host/x") << 0 << 2 << detect
                                        << QString() << QString() << false << 0 << 0;
        // Wide characters take two cells: the address's cells, not its characters, count.
        QTest::newRow("after wide characters")
            << QByteArray("\xe6\x97\xa5\xe6\x9c\xac sftp://h/y z") << 0 << 6 << detect
            << QStringLiteral("sftp://h/y") << QStringLiteral("sftp://h/y") << false << 5 << 14;
        QTest::newRow("address, explicit links only")
            << address << 0 << 6 << explicitOnly << QString() << QString() << false << 0 << 0;
        QTest::newRow("address, links off")
            << address << 0 << 6 << off << QString() << QString() << false << 0 << 0;

        // The escape sequences that open and close the link take no cells. On screen the text
        // reads "ab label cd", which puts the label in cells 3 to 7 and a plain space in cell 8.
        QTest::newRow("OSC 8, inside its text")
            << labelled << 0 << 5 << detect << target << QStringLiteral("label") << true << 3 << 7;
        QTest::newRow("OSC 8, explicit links only") << labelled << 0 << 3 << explicitOnly << target
                                                    << QStringLiteral("label") << true << 3 << 7;
        QTest::newRow("OSC 8, just outside")
            << labelled << 0 << 8 << detect << QString() << QString() << false << 0 << 0;
        // Off hides the program's own links too, while Explicit drops only the addresses found in
        // plain text.
        QTest::newRow("OSC 8, links off")
            << labelled << 0 << 5 << off << QString() << QString() << false << 0 << 0;
        // The program's target wins over an address its text shows.
        QTest::newRow("OSC 8 showing another address")
            << QByteArray("\x1b]8;;https://evil.example/\x1b\\https://bank.example/\x1b]8;;\x1b\\")
            << 0 << 2 << detect << QStringLiteral("https://evil.example/")
            << QStringLiteral("https://bank.example/") << true << 0 << 20;
    }
    void at()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QFETCH(bool, fromProgram);
        QFETCH(int, first);
        QFETCH(int, last);
        TerminalEmulator emulator(24, 80);
        emulator.feed(output);
        // at() takes a line number of the whole buffer, not a screen row, so the row is added to
        // the top line of the screen.
        const auto link = TerminalLinks::at(emulator, emulator.screenTop() + row, column,
                                            TerminalLinks::Mode(mode));
        if (target.isEmpty()) {
            QVERIFY(!link);
            return;
        }
        // QVERIFY leaves the function when it fails, so the dereference below is not reached
        // without a link.
        QVERIFY(link);
        QCOMPARE(*link, (TerminalLinks::Link{target, shown, fromProgram, first, last}));
    }

    // Lines scrolled into the scrollback keep their links.
    void scrolledBack()
    {
        TerminalEmulator emulator(3, 40);
        emulator.setScrollbackLimit(100);
        // The text is on the first line of a three-row screen. Of the five line feeds, two bring
        // the cursor to the bottom row and three scroll, which pushes the address line out of the
        // screen and well within the limit of 100.
        emulator.feed("go to https://a.example/p\r\n\r\n\r\n\r\n\r\n");
        QVERIFY(emulator.screenTop() > emulator.firstLine());
        const auto link =
            TerminalLinks::at(emulator, emulator.firstLine(), 8, TerminalLinks::Mode::Detect);
        QVERIFY(link);
        QCOMPARE(link->target, QStringLiteral("https://a.example/p"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalLinks)
#include "tst_terminallinks.moc"
