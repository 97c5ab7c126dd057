#include "editor/EditorText.h"

#include <QTest>

// A file's text in the view's form and back: the byte order mark and the line end (the first
// line's when mixed) are kept aside and written back; everything else stays as it was.
class TestEditorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("back");

        QTest::newRow("empty") << ""
                               << "" << false << "\n"
                               << "";
        QTest::newRow("LF") << "a\nb\n"
                            << "a\nb\n"
                            << false << "\n"
                            << "a\nb\n";
        QTest::newRow("CR LF") << "a\r\nb\r\n"
                               << "a\nb\n"
                               << false << "\r\n"
                               << "a\r\nb\r\n";
        QTest::newRow("CR") << "a\rb"
                            << "a\nb" << false << "\r"
                            << "a\rb";
        QTest::newRow("mark") << QStringLiteral("\uFEFFa\r\n") << "a\n"
                              << true << "\r\n"
                              << QStringLiteral("\uFEFFa\r\n");
        QTest::newRow("mixed: the first line's") << "a\r\nb\nc\r"
                                                 << "a\nb\nc\n"
                                                 << false << "\r\n"
                                                 << "a\r\nb\r\nc\r\n";
        QTest::newRow("no-break space and line separator kept")
            << QStringLiteral("a\u00A0b\u2028c\n") << QStringLiteral("a\u00A0b\u2028c\n") << false
            << "\n"
            << QStringLiteral("a\u00A0b\u2028c\n");
        QTest::newRow("a mark inside stays")
            << QStringLiteral("a\uFEFF") << QStringLiteral("a\uFEFF") << false << "\n"
            << QStringLiteral("a\uFEFF");
    }
    void roundTrip()
    {
        QFETCH(QString, file);
        QFETCH(QString, body);
        QFETCH(bool, bom);
        QFETCH(QString, lineEnd);
        QFETCH(QString, back);
        const EditorText text = EditorText::fromFile(file);
        QCOMPARE(text.body, body);
        QCOMPARE(text.bom, bom);
        QCOMPARE(text.lineEnd, lineEnd);
        QCOMPARE(text.toFile(), back);
    }

    void viewFormJoinsBlocksWithLineFeeds()
    {
        QCOMPARE(EditorText::fromView(QStringLiteral("a\u2029b\u2029")), QStringLiteral("a\nb\n"));
        QCOMPARE(EditorText::fromView(QStringLiteral("a\u2028b")), QStringLiteral("a\u2028b"));
    }

    void differ()
    {
        QVERIFY(!EditorText::differ(QString(), QString()));
        QVERIFY(!EditorText::differ(QStringLiteral("abc"), QStringLiteral("abc")));
        QVERIFY(EditorText::differ(QStringLiteral("abc"), QStringLiteral("abd")));
        QVERIFY(EditorText::differ(QStringLiteral("abc"), QStringLiteral("abcd")));
    }
};

QTEST_MAIN(TestEditorText)
#include "tst_editortext.moc"
