/*
 * Checks the mapping between the bytes of remote names and QString, in which a byte that isn't
 * part of valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte. One table is run in both
 * directions, a second holds strings that are only encoded, and a fixed random sequence looks for
 * bytes that don't survive the round trip. The last test covers the copy made for showing, whose
 * offsets must fit the original.
 */
#include "remote/RemoteText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {
QString units(std::initializer_list<char16_t> list)
{
    QString out;
    for (const char16_t unit : list)
        out.append(QChar(unit));
    return out;
}
} // namespace

class TestRemoteText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("a b") << QStringLiteral("a b");
        QTest::newRow("two-byte character") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
        QTest::newRow("four-byte character")
            << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600");
        // The length is given because the constructor would otherwise stop at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << units({u'a', 0, u'b'});
        QTest::newRow("lone 0xFF") << QByteArray("a\xff") << units({u'a', 0xDCFF});
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << units({0xDC80});
        // Read loosely, these two bytes would give "/" and so change a path. Each is kept by
        // itself instead: 0xDC00 + 0xC0 = 0xDCC0 and 0xDC00 + 0xAF = 0xDCAF.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << units({0xDCC0, 0xDCAF});
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << units({0xDCED, 0xDCA0, 0xDC80});
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << units({0xDCF4, 0xDC90, 0xDC80, 0xDC80});
        QTest::newRow("cut sequence at the end") << QByteArray("a\xc3") << units({u'a', 0xDCC3});
        QTest::newRow("cut sequence before ASCII")
            << QByteArray("\xe2\x82x") << units({0xDCE2, 0xDC82, u'x'});
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(RemoteText::decode(bytes), text);
        QCOMPARE(RemoteText::encode(text), bytes);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // A surrogate that does not stand for a byte cannot come from decode(); it is written
        // as the replacement character rather than as bytes no one can read.
        QTest::newRow("lone high surrogate")
            << units({u'a', 0xD800}) << QByteArray("a\xef\xbf\xbd");
        // 0xDC7F would stand for byte 0x7F, but that is ASCII and decodes to itself; the
        // surrogates for bytes start at 0xDC80.
        QTest::newRow("low surrogate below the byte range")
            << units({0xDC7F}) << QByteArray("\xef\xbf\xbd");
        QTest::newRow("surrogate pair")
            << QString::fromUcs4(U"\U0001F600") << QByteArray("\xf0\x9f\x98\x80");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(RemoteText::encode(text), bytes);
    }

    // Every byte sequence comes back as it was.
    void roundTrip()
    {
        // In rising order no lead byte is followed by a continuation byte, so each of the 128
        // bytes from 0x80 up has to survive alone.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(RemoteText::encode(RemoteText::decode(all)), all);
        // The seed is fixed, so a failing sequence comes up again on the next run. Lengths run
        // from 0 to 39, which includes the empty name.
        QRandomGenerator random(2411);
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes(random.bounded(40), Qt::Uninitialized);
            for (char &b : bytes) {
                // Mostly bytes around UTF-8's lead and continuation ranges.
                const int pick = random.bounded(4);
                b = char(pick == 0 ? random.bounded(0x80) : 0x80 + random.bounded(0x80));
            }
            QCOMPARE(RemoteText::encode(RemoteText::decode(bytes)), bytes);
        }
    }

    void shown()
    {
        const QString text = RemoteText::decode(QByteArray("caf\xff-\xc3\xa9.txt"));
        const QString copy = RemoteText::shown(text);
        // Equal length in UTF-16 units is what lets an offset found in the copy be used on the
        // original.
        QCOMPARE(copy.size(), text.size());
        QCOMPARE(copy, QStringLiteral("caf\uFFFD-é.txt"));
        // A regular expression finds nothing in the original and matches the copy; the
        // capture's offsets cut the original.
        const QRegularExpression pattern(QStringLiteral("^(.*)-(.*)$"));
        // The lone surrogate makes the original invalid UTF-16, which the regular expression
        // engine won't search.
        QVERIFY(!pattern.match(text).hasMatch());
        const QRegularExpressionMatch match = pattern.match(copy);
        QVERIFY(match.hasMatch());
        // The first group covers units 0 to 3 of the copy. The same cut from the original still
        // holds 0xDCFF there, not U+FFFD, so the byte 0xFF comes back.
        QCOMPARE(RemoteText::encode(text.mid(match.capturedStart(1), match.capturedLength(1))),
                 QByteArray("caf\xff"));
    }
};

QTEST_GUILESS_MAIN(TestRemoteText)
#include "tst_remotetext.moc"
