/*
 * Feeds raw terminal bytes to transcript() and compares the text that comes back. The rows fix its
 * rules: bytes are decoded as UTF-8, white space at line ends and blank lines at the end go, and
 * the result ends in exactly one line feed.
 */
#include "terminal/Transcript.h"

#include <QTest>

class TestTranscript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("\n");
        QTest::newRow("only blank lines") << QByteArray(" \n\t\n\n  ") << QStringLiteral("\n");
        QTest::newRow("one line without a line feed")
            << QByteArray("$ ls") << QStringLiteral("$ ls\n");
        QTest::newRow("one line feed at the end kept once")
            << QByteArray("a\n") << QStringLiteral("a\n");
        QTest::newRow("inner blank lines kept")
            << QByteArray("a\n\n\nb") << QStringLiteral("a\n\n\nb\n");
        QTest::newRow("leading white space kept")
            << QByteArray("  indented\n\ttabbed") << QStringLiteral("  indented\n\ttabbed\n");
        QTest::newRow("trailing spaces and tabs removed")
            << QByteArray("a   \nb\t \t\nc") << QStringLiteral("a\nb\nc\n");
        QTest::newRow("blank lines at the end dropped")
            << QByteArray("a\n\n  \n\t\n\n") << QStringLiteral("a\n");
        // The CR counts as trailing white space, so the space before it in "two \r\n" goes too.
        QTest::newRow("CR LF lines lose their CR")
            << QByteArray("one\r\ntwo \r\n\r\n") << QStringLiteral("one\ntwo\n");
        QTest::newRow("a CR inside a line stays")
            << QByteArray("50%\r100%") << QStringLiteral("50%\r100%\n");
        // The bytes are U+00A0 and U+2003, so trimming has to look at decoded characters, not
        // single bytes.
        QTest::newRow("Unicode spaces at the end removed")
            << QByteArray("a\xc2\xa0\xe2\x80\x83") << QStringLiteral("a\n");
        // The literal is split because "\xffb" would be read as one hex escape. The lone \xc3
        // begins a sequence that never ends and gives one replacement character.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("a\xff"
                                                              "b\n\xc3")
                                                << QStringLiteral("a\uFFFDb\n\uFFFD\n");
        QTest::newRow("UTF-8 kept")
            << QByteArray("caf\xc3\xa9 \xe2\x9c\x93") << QStringLiteral("caf\u00e9 \u2713\n");
    }
    void text()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        QCOMPARE(transcript(output), text);
    }
};

QTEST_GUILESS_MAIN(TestTranscript)
#include "tst_transcript.moc"
