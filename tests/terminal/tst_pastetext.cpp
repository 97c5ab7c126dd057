/*
 * Checks how text is made ready for typing into a terminal: control characters are stripped,
 * bracketed paste marks added and dropped paths quoted for the shell. It also covers splitting
 * text into lines and the question and preview built from them. The data-driven tests read their
 * rows with QFETCH; the others compare strings directly.
 */
#include "MarkingTranslator.h"
#include "terminal/PasteText.h"

#include <QTest>

class TestPasteText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asPaste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "ls -la" << false << "ls -la";
        QTest::newRow("escape removed") << "a\x1b[201~b" << false << "a[201~b";
        // The end mark inside the text loses its ESC, so the bracket closes only at the mark added
        // last. \x03 goes too, while \r stays.
        QTest::newRow("cannot end the bracket early")
            << "x\x1b[201~\x03rm -rf ~\r" << true << "\x1b[200~x[201~rm -rf ~\r\x1b[201~";
        QTest::newRow("line breaks and tabs stay") << "a\tb\r\nc\n" << false << "a\tb\r\nc\n";
        // \xc2\x9b is UTF-8 for U+009B, the one-character form of ESC [. The literal is split
        // because a b right after \x9b would be read as another hex digit.
        QTest::newRow("other controls go") << QString::fromUtf8("a\x04\x7f\xc2\x9b"
                                                                "b")
                                           << false << "ab";
        QTest::newRow("bracketed") << "echo hi" << true << "\x1b[200~echo hi\x1b[201~";
    }
    void asPaste()
    {
        QFETCH(QString, text);
        QFETCH(bool, bracketed);
        QFETCH(QString, sent);
        QCOMPARE(PasteText::asPaste(text, bracketed), sent);
    }

    void dropText()
    {
        QCOMPARE(PasteText::dropText({"/tmp/a b", "/srv/x"}), QStringLiteral("'/tmp/a b' /srv/x "));
        // An empty path still has to reach the shell as an argument, hence the bare quotes.
        QCOMPARE(PasteText::dropText({""}), QStringLiteral("'' "));
        QCOMPARE(PasteText::dropText({"/it's"}), QStringLiteral("'/it'\\''s' "));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("one") << "ls" << 1;
        QTest::newRow("trailing line feed") << "ls\n" << 1;
        QTest::newRow("empty line inside") << "a\n\nb" << 3;
        // The leading break adds no line either: a and b remain.
        QTest::newRow("crlf counts once") << "\r\na\r\nb\r\n" << 2;
        QTest::newRow("all kinds") << "a\vb\fc\rd\u0085e\u2028f\u2029g" << 7;
        QTest::newRow("nothing") << "" << 1;
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(PasteText::lines(text).size(), count);
    }

    void questionAndPreview()
    {
        QCOMPARE(PasteText::question(6, 1), QStringLiteral("Paste 6 lines into this terminal?"));
        QCOMPARE(PasteText::question(3, 3), QStringLiteral("Paste 3 lines into 3 terminals?"));
        {
            // Translated in their context, with the counts for the plural forms.
            MarkingTranslator translator;
            // -1 is the count Qt hands a translator when a string has no plural form.
            QCOMPARE(
                PasteText::question(6, 1),
                QStringLiteral("[PasteText 6] Paste 6 lines into [PasteText -1] this terminal?"));
            QCOMPARE(PasteText::question(2, 3),
                     QStringLiteral("[PasteText 2] Paste 2 lines into [PasteText 3] 3 terminals?"));
            QVERIFY(PasteText::preview({"a"}).endsWith(
                QStringLiteral("[PasteText -1] Each line runs as a command.")));
        }
        const QString seventy(70, QLatin1Char('x'));
        // The second line has 71 characters, so it is cut to 70 plus an ellipsis; of the six lines
        // four are shown.
        const QStringList six{seventy, seventy + QLatin1Char('y'), "c", "d", "e", "f"};
        QCOMPARE(PasteText::preview(six),
                 seventy + "\n" + seventy + "\u2026\nc\nd\n\u2026\n\nEach line runs as a command.");
        QCOMPARE(PasteText::preview({"a", "b"}),
                 QStringLiteral("a\nb\n\nEach line runs as a command."));
    }
};

QTEST_GUILESS_MAIN(TestPasteText)
#include "tst_pastetext.moc"
