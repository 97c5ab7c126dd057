/*
 * Checks which terminal notification payloads yield a text to show. Qt runs the test once for each
 * row of the matching _data function, passing a code, the payload bytes and the expected outcome.
 * Codes 777 and 9 can yield a text; the row with code 2 yields none.
 */
#include "terminal/NotificationText.h"

#include <QTest>

class TestTerminalText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notificationText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("text");
        QTest::newRow("777 title and body")
            << 777 << QByteArray("notify;Build;done") << true << "Build: done";
        // Only the first semicolon after the title splits, so the body keeps its own: ok;now.
        QTest::newRow("777 keeps later ;")
            << 777 << QByteArray("notify;Deploy;ok;now") << true << "Deploy: ok;now";
        QTest::newRow("777 empty title") << 777 << QByteArray("notify;;msg") << true << "msg";
        QTest::newRow("777 title only") << 777 << QByteArray("notify;Title") << true << "Title";
        // An empty text still counts as posted, unlike no result.
        QTest::newRow("777 notify alone") << 777 << QByteArray("notify") << true << "";
        // Empty pieces before the title are skipped: a becomes the title, b the body.
        QTest::newRow("777 empty pieces") << 777 << QByteArray("notify;;a;b") << true << "a: b";
        QTest::newRow("777 leading empties") << 777 << QByteArray(";;notify;x") << true << "x";
        QTest::newRow("777 capital") << 777 << QByteArray("Notify;x") << false << "";
        QTest::newRow("777 other") << 777 << QByteArray("preexec") << false << "";
        QTest::newRow("9 text") << 9 << QByteArray("Tests passed") << true << "Tests passed";
        QTest::newRow("9 progress") << 9 << QByteArray("4;1;50") << false << "";
        QTest::newRow("9 four alone") << 9 << QByteArray("4") << true << "4";
        QTest::newRow("9 empty") << 9 << QByteArray() << false << "";
        // The byte 0xff never occurs in valid UTF-8, so it decodes to the replacement character.
        QTest::newRow("9 bad utf-8") << 9 << QByteArray("ok \xff") << true << "ok \uFFFD";
        QTest::newRow("other code") << 2 << QByteArray("title") << false << "";
    }
    void notificationText()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, payload);
        QFETCH(bool, posted);
        QFETCH(QString, text);
        const auto result = NotificationText::notificationText(code, payload);
        QCOMPARE(result.has_value(), posted);
        // Dereferencing an empty optional is undefined, so refused rows stop here.
        if (posted)
            QCOMPARE(*result, text);
    }
};

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
