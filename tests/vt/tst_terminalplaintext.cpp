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

    // Every character up to the emoji, in its own form and in the longer (overlong) ones:
    // a plain character counts whole, only in its shortest form and only when all its
    // bytes are there; anything else counts nothing.
    void plainCharactersCountWholeInTheirShortestFormOnly()
    {
        const auto encode = [](char32_t ch, int length) {
            QByteArray bytes(length, '\0');
            for (int i = length - 1; i > 0; --i, ch >>= 6)
                bytes[i] = char(0x80 | (ch & 0x3f));
            bytes[0] = char(((0xff00 >> length) & 0xff) | ch);
            return bytes;
        };
        int plain = 0;
        for (char32_t ch = 0x80; ch < 0x20000; ++ch) {
            const int shortest = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
            for (int length = shortest; length <= 4; ++length) {
                const QByteArray bytes = encode(ch, length);
                const char *const begin = bytes.constData();
                const int expected =
                    length == shortest && TerminalPlainText::isPlain(ch) ? length : 0;
                plain += expected > 0;
                QCOMPARE(TerminalPlainText::plainLength(begin, begin + length), expected);
                QCOMPARE(TerminalPlainText::plainLength(begin, begin + length - 1), 0);
                for (int cut = 1; cut < length; ++cut) {
                    QByteArray broken = bytes;
                    broken[cut] = 'a';
                    QCOMPARE(TerminalPlainText::plainLength(broken.constData(),
                                                            broken.constData() + length),
                             0);
                }
            }
        }
        QCOMPARE(plain, 0x2ff - 0xa0 + 1 + 0x482 - 0x370 + 1 + 0x3096 - 0x3041 + 1 + 0x30ff -
                            0x30a0 + 1 + 0x9fff - 0x4e00 + 1 + 0xd7a3 - 0xac00 + 1 + 0x1f64f -
                            0x1f5fb + 1 + 0x1f6c5 - 0x1f680 + 1);
    }
};

QTEST_APPLESS_MAIN(TestTerminalPlainText)
#include "tst_terminalplaintext.moc"
