#include "vt/TerminalPlainText.h"

#include <QTest>

// The scans that find where plain text ends look at many bytes at once: a byte that ends the
// text must be found wherever it lies in a block, and no byte past the end may count, also
// where the scan may read past the end (bytes that follow in the same read).
class TestTerminalPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scansStopAtTheFirstOtherByte_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("printable");
        QTest::addColumn<bool>("ascii");
        const struct {
            const char *name;
            int byte;
            bool printable, ascii;
        } rows[] = {
            {"NUL", 0x00, false, true},   {"ESC", 0x1b, false, true},
            {"0x1F", 0x1f, false, true},  {"space", 0x20, true, true},
            {"tilde", 0x7e, true, true},  {"DEL", 0x7f, false, true},
            {"0x80", 0x80, false, false}, {"UTF-8 lead", 0xc3, false, false},
            {"0xFF", 0xff, false, false},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.byte << row.printable << row.ascii;
    }
    void scansStopAtTheFirstOtherByte()
    {
        QFETCH(int, byte);
        QFETCH(bool, printable);
        QFETCH(bool, ascii);
        constexpr int Size = 48;
        for (int at : {0, 1, 7, 8, 15, 16, 17, 31, 32, 40, Size - 1}) {
            QByteArray text(Size, 'a');
            text[at] = char(byte);
            const char *const begin = text.constData();
            for (int length : {at, at + 1, Size}) {
                const char *const end = begin + length;
                const int stopsAt = at < length ? at : length;
                QCOMPARE(int(TerminalPlainText::printableEnd(begin, end) - begin),
                         printable ? length : stopsAt);
                // Readable past the end: up to the end of the text, and a block beyond it.
                for (const char *readable : {begin + Size, end + 16, end + 15}) {
                    if (readable > begin + Size)
                        continue;
                    QCOMPARE(int(TerminalPlainText::printableEnd(begin, end, readable) - begin),
                             printable ? length : stopsAt);
                    // Started anywhere before the byte.
                    for (int from = 1; from <= at && from < length; from += 3)
                        QCOMPARE(int(TerminalPlainText::printableEnd(begin + from, end, readable) -
                                     begin),
                                 printable ? length : stopsAt);
                }
                QCOMPARE(int(TerminalPlainText::asciiEnd(begin, end) - begin),
                         ascii ? length : stopsAt);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestTerminalPlainText)
#include "tst_terminalplaintext.moc"
