/*
 * Pins which names coming from a server may be used for a local item and what the user is told
 * about the others. The first two tests start from raw bytes and pass them through
 * RemoteText::decode, so the treatment of invalid UTF-8 is tested along with the verdict. The
 * third takes an already decoded relative path and looks for its first unusable part. Many rows
 * come in pairs around the edge of a refused range, so moving a boundary by one character breaks a
 * test.
 */
#include "files/LocalName.h"
#include "remote/RemoteText.h"

#include <QTest>
#include <optional>

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH pass the
// values of refusedPart_data().
Q_DECLARE_METATYPE(std::optional<QString>)

// Which server names may name a local item, and the refusal of the others.
class TestLocalName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void allowed_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the name as the server has it
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << QByteArray("report.txt") << true;
        QTest::newRow("hidden") << QByteArray(".profile") << true;
        // Just "." and ".." are special as whole names; a third dot makes an ordinary one.
        QTest::newRow("three dots") << QByteArray("...") << true;
        QTest::newRow("spaces and quotes") << QByteArray(" a \"b\" 'c' ") << true;
        QTest::newRow("a backslash") << QByteArray("a\\b") << true;
        QTest::newRow("a leading dash") << QByteArray("-rf") << true;
        // Holds sequences of two, three and four bytes. The last lies outside the BMP and so is a
        // surrogate pair in a QString, which a check going by single UTF-16 units could get wrong.
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80") << true;
        // Bytes that are not UTF-8 are carried as they are.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << true;
        // A bare 0x85 is invalid UTF-8 and does not stand for U+0085. The properly encoded form,
        // C2 85, is refused further down.
        QTest::newRow("a lone continuation byte of the C1 range") << QByteArray("a\x85z") << true;
        // C0 AF is an overlong spelling of "/", which UTF-8 forbids. It has to stay two odd bytes:
        // decoded leniently, it would become a path separator.
        QTest::newRow("an overlong slash") << QByteArray("a\xc0\xafz") << true;
        QTest::newRow("a byte 0xff") << QByteArray("\xff") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("dot") << QByteArray(".") << false;
        QTest::newRow("dot dot") << QByteArray("..") << false;
        QTest::newRow("a slash") << QByteArray("a/b") << false;
        QTest::newRow("only a slash") << QByteArray("/") << false;
        // The length is given because the constructor would otherwise stop at the NUL and the row
        // would test plain "a".
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
        QTest::newRow("a tab") << QByteArray("a\tb") << false;
        QTest::newRow("a line feed") << QByteArray("a\nb") << false;
        QTest::newRow("a carriage return") << QByteArray("a\r") << false;
        QTest::newRow("escape") << QByteArray("\x1b[31mred") << false;
        QTest::newRow("unit separator") << QByteArray("a\x1f") << false;
        QTest::newRow("DEL") << QByteArray("a\x7f") << false;
        QTest::newRow("C1 next line") << QByteArray("a\xc2\x85z") << false;
        // The literal is split because a hex escape takes in all hex digits that follow: "\x9b31"
        // would be read as one oversized escape.
        QTest::newRow("C1 control sequence introducer") << QByteArray("\xc2\x9b"
                                                                      "31m")
                                                        << false;
        QTest::newRow("C1 first") << QByteArray("\xc2\x80") << false;
        // The C1 range ends at U+009F, so U+00A0 is the first character past it.
        QTest::newRow("after C1: no-break space") << QByteArray("a\xc2\xa0z") << true;
        // Characters that change how a name reads without showing themselves.
        QTest::newRow("zero-width space U+200B") << QByteArray("a\xe2\x80\x8bz") << false;
        // The joiners pass even between plain letters; no emoji or particular script is required
        // around them.
        QTest::newRow("zero-width joiner U+200D") << QByteArray("a\xe2\x80\x8dz") << true;
        QTest::newRow("zero-width non-joiner U+200C") << QByteArray("a\xe2\x80\x8cz") << true;
        QTest::newRow("left-to-right mark U+200E") << QByteArray("a\xe2\x80\x8ez") << false;
        QTest::newRow("right-to-left mark U+200F") << QByteArray("a\xe2\x80\x8fz") << false;
        // The last character before the refused U+200B.
        QTest::newRow("before them: U+200A hair space") << QByteArray("a\xe2\x80\x8az") << true;
        QTest::newRow("line separator U+2028") << QByteArray("a\xe2\x80\xa8z") << false;
        QTest::newRow("paragraph separator U+2029") << QByteArray("a\xe2\x80\xa9z") << false;
        QTest::newRow("left-to-right embedding U+202A") << QByteArray("a\xe2\x80\xaaz") << false;
        QTest::newRow("right-to-left override U+202E")
            << QByteArray("gnp\xe2\x80\xae.exe") << false;
        QTest::newRow("after them: U+202F narrow no-break space")
            << QByteArray("a\xe2\x80\xafz") << true;
        QTest::newRow("left-to-right isolate U+2066") << QByteArray("a\xe2\x81\xa6z") << false;
        QTest::newRow("pop directional isolate U+2069") << QByteArray("a\xe2\x81\xa9z") << false;
        // U+2065 lies between U+2064 and U+2066, which are both refused, so the two ranges must
        // not be joined into one.
        QTest::newRow("before them: U+2065") << QByteArray("a\xe2\x81\xa5z") << true;
        // Split for the same reason as above: "a" is a hex digit and would be drawn into the
        // escape.
        QTest::newRow("byte order mark U+FEFF") << QByteArray("\xef\xbb\xbf"
                                                              "a")
                                                << false;
        // The joiners that real names hold.
        QTest::newRow("a family emoji: man ZWJ woman ZWJ girl")
            << QByteArray("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
                          "\xf0\x9f\x91\xa7.jpg")
            << true;
        QTest::newRow("a Persian word with ZWNJ: mi-khaham")
            << QByteArray("\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9"
                          "\x85.txt")
            << true;
        QTest::newRow("Devanagari half form with ZWJ: ka virama ZWJ ssa")
            << QByteArray("\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7") << true;
        QTest::newRow("emoji with a variation selector and ZWJ: heart on fire")
            << QByteArray("\xe2\x9d\xa4\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x94\xa5") << true;
        // A black flag U+1F3F4, then tag characters, then the cancel tag U+E007F. A tag is its
        // ASCII character plus 0xE0000: F3 A0 81 A7 is U+E0067, "g", and the whole spells "gbsct".
        QTest::newRow("the flag of Scotland")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3"
                          "\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf.png")
            << true;
        // Spells "usca": four tags instead of five, so the length of a flag is not fixed.
        QTest::newRow("the flag of California (digits and letters)")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xb5\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3"
                          "\xf3\xa0\x81\xa1\xf3\xa0\x81\xbf")
            << true;
        QTest::newRow("a keycap and a skin tone")
            << QByteArray("1\xef\xb8\x8f\xe2\x83\xa3 \xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd") << true;
        QTest::newRow("Hangul syllables") << QByteArray("\xed\x95\x9c\xea\xb8\x80") << true;
        // U+2801 directly follows the blank pattern U+2800, which is refused below because it
        // shows nothing.
        QTest::newRow("Braille with a dot") << QByteArray("\xe2\xa0\x81") << true;
        // Tags outside a flag carry hidden text.
        QTest::newRow("the language tag U+E0001")
            << QByteArray("a\xf3\xa0\x80\x81\xf3\xa0\x81\xa5\xf3\xa0\x81\xaez") << false;
        QTest::newRow("tags after a letter")
            << QByteArray("a\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf") << false;
        // The tags are valid but the sequence is never closed, so it is no flag.
        QTest::newRow("a flag's tags without the cancel tag")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2") << false;
        // The opposite case: closed, but with no tag in between.
        QTest::newRow("a cancel tag alone after the flag")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xbf") << false;
        // Closed properly, but the tags are U+E004B, a capital K, and U+E0020, a space. Being
        // inside a flag is not enough; the tags must also be of the kind flags use.
        QTest::newRow("hidden capitals and spaces in a flag")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\x8b\xf3\xa0\x80\xa0\xf3\xa0\x81\xbf")
            << false;
        // Eight tags are too many while the five of Scotland pass. The rows leave open where
        // between them the limit lies.
        QTest::newRow("hidden text too long for a flag")
            << QByteArray("\xf0\x9f\x8f\xb4" + QByteArray("\xf3\xa0\x81\xa1").repeated(8) +
                          "\xf3\xa0\x81\xbf")
            << false;
        // The cancel tag ends the flag, so the U+E0061 after it stands outside and is refused like
        // a tag after a letter.
        QTest::newRow("a tag after a whole flag")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3"
                          "\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf\xf3\xa0\x81\xa1")
            << false;
        // Direction controls, and characters that show nothing or a blank.
        QTest::newRow("Arabic letter mark U+061C") << QByteArray("a\xd8\x9cz") << false;
        QTest::newRow("soft hyphen U+00AD") << QByteArray("a\xc2\xadz") << false;
        QTest::newRow("Hangul choseong filler U+115F") << QByteArray("a\xe1\x85\x9fz") << false;
        QTest::newRow("Hangul jungseong filler U+1160") << QByteArray("a\xe1\x85\xa0z") << false;
        QTest::newRow("Mongolian vowel separator U+180E") << QByteArray("a\xe1\xa0\x8ez") << false;
        QTest::newRow("word joiner U+2060") << QByteArray("a\xe2\x81\xa0z") << false;
        QTest::newRow("invisible plus U+2064") << QByteArray("a\xe2\x81\xa4z") << false;
        QTest::newRow("inhibit symmetric swapping U+206A") << QByteArray("a\xe2\x81\xaaz") << false;
        QTest::newRow("nominal digit shapes U+206F") << QByteArray("a\xe2\x81\xafz") << false;
        QTest::newRow("Braille pattern blank U+2800") << QByteArray("a\xe2\xa0\x80z") << false;
        QTest::newRow("Hangul filler U+3164") << QByteArray("\xe3\x85\xa4") << false;
        QTest::newRow("half-width Hangul filler U+FFA0") << QByteArray("a\xef\xbe\xa0z") << false;
        QTest::newRow("interlinear annotation anchor U+FFF9")
            << QByteArray("a\xef\xbf\xb9z") << false;
        QTest::newRow("interlinear annotation terminator U+FFFB")
            << QByteArray("a\xef\xbf\xbbz") << false;
        // U+FFFC comes right after the refused U+FFFB.
        QTest::newRow("after them: U+FFFC object replacement")
            << QByteArray("a\xef\xbf\xbcz") << true;
    }
    void allowed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, allowed);
        QCOMPARE(LocalName::allowed(RemoteText::decode(bytes)), allowed);
    }

    // The name in the refusal as the lists show it, except that each character it can't
    // hold is written as its code: a line feed or an override can't reshape the message.
    void refusal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a slash") << QByteArray("a/b") << QStringLiteral("a/b");
        // The stray byte E9 is no ground for refusal and appears as U+FFFD, while DEL is spelled
        // as its code.
        QTest::newRow("not UTF-8 and DEL")
            << QByteArray("caf\xe9\x7f") << QStringLiteral("caf\uFFFD<U+007F>");
        // Just the control characters are replaced; the printable rest of the escape sequence,
        // "[2J", stays readable.
        QTest::newRow("escape and line feed")
            << QByteArray("\x1b[2J\nok") << QStringLiteral("<U+001B>[2J<U+000A>ok");
        QTest::newRow("override and byte order mark")
            << QByteArray("\xef\xbb\xbfgnp\xe2\x80\xae.exe")
            << QStringLiteral("<U+FEFF>gnp<U+202E>.exe");
        // Codes are padded to four hex digits, hence 009B and not 9B.
        QTest::newRow("C1 and next line")
            << QByteArray("\xc2\x9b\xc2\x85") << QStringLiteral("<U+009B><U+0085>");
        // A code beyond the BMP takes five digits. The joiner is an allowed character and so stays
        // as it is.
        QTest::newRow("a hidden language tag, a filler and a joiner")
            << QByteArray("a\xf3\xa0\x80\x81\xe3\x85\xa4\xe2\x80\x8dz")
            << QStringLiteral("a<U+E0001><U+3164>\u200Dz");
        // The "x" after the cancel tag is ordinary text, so the tag following it no longer belongs
        // to the flag and is written out.
        QTest::newRow("a flag stays, tags after a letter don't")
            << QByteArray("\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3"
                          "\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbfx\xf3\xa0\x81\xa1")
            << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074"
                              "\U000E007Fx<U+E0061>");
    }
    void refusal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // The whole sentence is compared, curly quotes included, so a change of wording has to be
        // made here as well.
        QCOMPARE(LocalName::refusal(RemoteText::decode(bytes)),
                 QStringLiteral("Quillmere can't save “%1” under that name here.").arg(shown));
    }

    // Of a relative path, the first name that can't be a local one.
    void refusedPart_data()
    {
        QTest::addColumn<QString>("path");
        // An empty optional means that no part was refused.
        QTest::addColumn<std::optional<QString>>("refused");
        QTest::newRow("all fine") << QStringLiteral("a/b c/d.txt") << std::optional<QString>();
        QTest::newRow("one name") << QStringLiteral("a\u202Eb")
                                  << std::optional<QString>(QStringLiteral("a\u202Eb"));
        // "x" passes and the search stops at the second part, before the escape in the third. The
        // part comes back unchanged, without the codes that refusal() writes.
        QTest::newRow("the first of two") << QStringLiteral("x/\u200By/e\u001b/z")
                                          << std::optional<QString>(QStringLiteral("\u200By"));
        // The path is judged piece by piece, so its slashes are separators here and not a reason
        // to refuse.
        QTest::newRow("dot dot") << QStringLiteral("a/../b")
                                 << std::optional<QString>(QStringLiteral(".."));
    }
    void refusedPart()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, refused);
        QCOMPARE(LocalName::refusedPart(path), refused);
    }
};

QTEST_GUILESS_MAIN(TestLocalName)
#include "tst_localname.moc"
