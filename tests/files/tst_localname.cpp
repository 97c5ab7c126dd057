#include "files/LocalName.h"
#include "files/RemoteText.h"

#include <QTest>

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
    }
    void allowed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, allowed);
        QCOMPARE(LocalName::allowed(RemoteText::decode(bytes)), allowed);
    }

    // The name in the refusal as the lists show it.
    void refusal()
    {
        QCOMPARE(LocalName::refusal(QStringLiteral("a/b")),
                 QStringLiteral("Quillmere can't save “a/b” under that name here."));
        QCOMPARE(LocalName::refusal(RemoteText::decode("caf\xe9\x7f")),
                 QStringLiteral("Quillmere can't save “caf\uFFFD\x7f” under that name here."));
    }
};

QTEST_GUILESS_MAIN(TestLocalName)
#include "tst_localname.moc"
