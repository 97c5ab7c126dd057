/*
 * Checks how window titles and folder reports from a program are cleaned or refused. A title is
 * always returned, with line breaks and tabs turned into spaces and control or direction
 * characters dropped. A folder report is either returned unchanged or refused whole. Each test
 * takes its rows from the _data function of the same name.
 */
#include "terminal/TerminalTitles.h"

#include <QTest>

// Titles and folder reports a program sends, as the bytes it writes.
class TestTerminalTitles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const QByteArray &reported, const char *shown) {
            QTest::newRow(name) << reported << QString::fromUtf8(shown);
        };
        row("plain", "user@host: ~/src", "user@host: ~/src");
        // The literal is split because a hex escape takes in every hex digit after it: the c of
        // cher would join \xbc.
        row("unicode stays",
            "b\xc3\xbc"
            "cher \xe2\x80\x94 \xe8\xa1\xa8\xe7\xa4\xba",
            "b\xc3\xbc"
            "cher \xe2\x80\x94 \xe8\xa1\xa8\xe7\xa4\xba");
        row("line feed", "top\nrm -rf", "top rm -rf");
        // The pair gives one space, not two.
        row("carriage return and line feed", "a\r\nb", "a b");
        row("tab", "a\tb", "a b");
        row("next line, line and paragraph separators",
            "a\xc2\x85"
            "b\xe2\x80\xa8"
            "c\xe2\x80\xa9"
            "d",
            "a b c d");
        // The explicit length of 10 keeps the trailing NUL in the data. Only the escape byte is
        // dropped, so [31m stays as plain text.
        row("C0 controls", QByteArray("a\x01\x07\x1b[31mb\x00", 10) + "c", "a[31mbc");
        row("DEL",
            "a\x7f"
            "b",
            "ab");
        row("C1 controls",
            "a\xc2\x80\xc2\x9b"
            "31m\xc2\x9f"
            "b",
            "a31mb");
        row("right-to-left override",
            "invoice\xe2\x80\xae"
            "fdp.exe",
            "invoicefdp.exe");
        row("embeddings and pop",
            "\xe2\x80\xaa"
            "a\xe2\x80\xab"
            "b\xe2\x80\xac"
            "c\xe2\x80\xad",
            "abc");
        row("isolates",
            "\xe2\x81\xa6"
            "a\xe2\x81\xa7"
            "b\xe2\x81\xa8"
            "c\xe2\x81\xa9",
            "abc");
        row("marks",
            "a\xe2\x80\x8e"
            "b\xe2\x80\x8f"
            "c\xd8\x9c"
            "d",
            "abcd");
        row("empty", "", "");
    }
    void title()
    {
        QFETCH(QByteArray, reported);
        QFETCH(QString, shown);
        QCOMPARE(TerminalTitles::title(QString::fromUtf8(reported)), shown);
    }

    void directory_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("kept");
        QTest::newRow("file URL") << "file://host/srv/www" << true;
        QTest::newRow("another host") << "file://elsewhere.example/home/me" << true;
        QTest::newRow("encoded space") << "file://host/srv/a%20b" << true;
        // An empty report is a value of its own, distinct from a refusal.
        QTest::newRow("cleared") << "" << true;
        QTest::newRow("line feed") << "file://host/srv\nx" << false;
        QTest::newRow("encoded line feed") << "file://host/srv%0Ax" << false;
        QTest::newRow("encoded carriage return") << "file://host/srv%0dx" << false;
        QTest::newRow("encoded NUL") << "file://host/srv%00x" << false;
        // These three escaped bytes are one character, U+2028, so it shows only once they are
        // decoded together.
        QTest::newRow("encoded line separator") << "file://host/srv%E2%80%A8x" << false;
    }
    void directory()
    {
        QFETCH(QString, reported);
        QFETCH(bool, kept);
        // Kept reports come back still encoded: a%20b is not turned into a space.
        QCOMPARE(TerminalTitles::directory(reported),
                 kept ? std::optional<QString>(reported) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTerminalTitles)
#include "tst_terminaltitles.moc"
