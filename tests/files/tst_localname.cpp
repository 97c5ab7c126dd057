#include "files/LocalName.h"
#include "remote/RemoteText.h"

#include <QTest>
#include <optional>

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
        QTest::newRow("three dots") << QByteArray("...") << true;
        QTest::newRow("spaces and quotes") << QByteArray(" a \"b\" 'c' ") << true;
        QTest::newRow("a backslash") << QByteArray("a\\b") << true;
        QTest::newRow("a leading dash") << QByteArray("-rf") << true;
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80") << true;
        // Bytes that are not UTF-8 are carried as they are.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << true;
        QTest::newRow("a lone continuation byte of the C1 range") << QByteArray("a\x85z") << true;
        QTest::newRow("an overlong slash") << QByteArray("a\xc0\xafz") << true;
        QTest::newRow("a byte 0xff") << QByteArray("\xff") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("dot") << QByteArray(".") << false;
        QTest::newRow("dot dot") << QByteArray("..") << false;
        QTest::newRow("a slash") << QByteArray("a/b") << false;
        QTest::newRow("only a slash") << QByteArray("/") << false;
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
        QTest::newRow("a tab") << QByteArray("a\tb") << false;
        QTest::newRow("a line feed") << QByteArray("a\nb") << false;
        QTest::newRow("a carriage return") << QByteArray("a\r") << false;
        QTest::newRow("escape") << QByteArray("\x1b[31mred") << false;
        QTest::newRow("unit separator") << QByteArray("a\x1f") << false;
        QTest::newRow("DEL") << QByteArray("a\x7f") << false;
        QTest::newRow("C1 next line") << QByteArray("a\xc2\x85z") << false;
        QTest::newRow("C1 control sequence introducer") << QByteArray("\xc2\x9b"
                                                                      "31m")
                                                        << false;
        QTest::newRow("C1 first") << QByteArray("\xc2\x80") << false;
        QTest::newRow("after C1: no-break space") << QByteArray("a\xc2\xa0z") << true;
        // Characters that change how a name reads without showing themselves.
        QTest::newRow("zero-width space U+200B") << QByteArray("a\xe2\x80\x8bz") << false;
        QTest::newRow("zero-width joiner U+200D") << QByteArray("a\xe2\x80\x8dz") << false;
        QTest::newRow("left-to-right mark U+200E") << QByteArray("a\xe2\x80\x8ez") << false;
        QTest::newRow("right-to-left mark U+200F") << QByteArray("a\xe2\x80\x8fz") << false;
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
        QTest::newRow("before them: U+2065") << QByteArray("a\xe2\x81\xa5z") << true;
        QTest::newRow("byte order mark U+FEFF") << QByteArray("\xef\xbb\xbf"
                                                              "a")
                                                << false;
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
        QTest::newRow("not UTF-8 and DEL")
            << QByteArray("caf\xe9\x7f") << QStringLiteral("caf\uFFFD<U+007F>");
        QTest::newRow("escape and line feed")
            << QByteArray("\x1b[2J\nok") << QStringLiteral("<U+001B>[2J<U+000A>ok");
        QTest::newRow("override and byte order mark")
            << QByteArray("\xef\xbb\xbfgnp\xe2\x80\xae.exe")
            << QStringLiteral("<U+FEFF>gnp<U+202E>.exe");
        QTest::newRow("C1 and next line")
            << QByteArray("\xc2\x9b\xc2\x85") << QStringLiteral("<U+009B><U+0085>");
    }
    void refusal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(LocalName::refusal(RemoteText::decode(bytes)),
                 QStringLiteral("Quillmere can't save “%1” under that name here.").arg(shown));
    }

    // Of a relative path, the first name that can't be a local one.
    void refusedPart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("refused");
        QTest::newRow("all fine") << QStringLiteral("a/b c/d.txt") << std::optional<QString>();
        QTest::newRow("one name") << QStringLiteral("a\u202Eb")
                                  << std::optional<QString>(QStringLiteral("a\u202Eb"));
        QTest::newRow("the first of two") << QStringLiteral("x/\u200By/e\u001b/z")
                                          << std::optional<QString>(QStringLiteral("\u200By"));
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
