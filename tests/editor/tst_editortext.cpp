/*
 * Table-driven checks of converting text from file form to view form and back. Each row goes
 * through EditorText::fromFile, which gives an optional value whose body has one line per LF; the
 * tests split or extend that body and compare toFile() with the exact expected text. The line end
 * found on reading travels in the value beside the body, so edits touch only the body. Smaller
 * tests cover the character a stray CR is shown as, the case where none is free, the view's own
 * separators and the comparison of two texts.
 */
#include "editor/EditorText.h"

#include <QTest>

namespace {

// The characters the plain-text view takes for a line break.
bool breaksTheView(QChar ch)
{
    // U+2028 is deliberately not in this list: it stays inside its line, as the row with a line
    // separator expects. LF can be listed because the caller has already split the body at each
    // LF.
    return ch == u'\r' || ch == u'\n' || ch == QChar(0x2029) || ch == QChar(0xFDD0) ||
           ch == QChar(0xFDD1);
}

} // namespace

// A file's text in the view's form and back: read, one line edited, saved; every other byte
// stays as it was, a CR that is not the file's line break stays a character of its line, and
// a new line takes the file's line end.
class TestEditorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this table with editOneLine() by the _data suffix. "line" counts from 0, and
    // "lines" counts the pieces left by splitting at LF, so a final line break adds an empty last
    // piece: "a\nb\n" gives "a", "b" and "", which is 3.
    void editOneLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<int>("lines");

        QTest::newRow("empty") << "" << 0 << "!"
                               << "\n"
                               << 1;
        QTest::newRow("LF") << "a\nb\n"
                            << 1 << "a\nb!\n"
                            << "\n"
                            << 3;
        QTest::newRow("LF with stray CRs, first line") << "10%\r20%\r100%\ndone\n"
                                                       << 0 << "10%\r20%\r100%!\ndone\n"
                                                       << "\n"
                                                       << 3;
        QTest::newRow("LF with stray CRs, another line") << "10%\r20%\r100%\ndone\n"
                                                         << 1 << "10%\r20%\r100%\ndone!\n"
                                                         << "\n"
                                                         << 3;
        QTest::newRow("LF with a stray CR at the end") << "a\nb\r" << 0 << "a!\nb\r"
                                                       << "\n"
                                                       << 2;
        QTest::newRow("CR LF") << "a\r\nb\r\nc\r\n"
                               << 1 << "a\r\nb!\r\nc\r\n"
                               << "\r\n"
                               << 4;
        QTest::newRow("CR LF with lone CRs") << "a\rx\r\nb\r\r\nc\r" << 2 << "a\rx\r\nb\r\r\nc\r!"
                                             << "\r\n"
                                             << 3;
        QTest::newRow("CR only") << "a\rb\rc" << 1 << "a\rb!\rc"
                                 << "\r" << 3;
        // One bare LF is enough to make LF the line end of the whole file. The CRs of the other
        // two breaks then count as characters at the end of "a" and "c", and must come back in
        // place.
        QTest::newRow("mixed CR LF and LF") << "a\r\nb\nc\r\n"
                                            << 1 << "a\r\nb!\nc\r\n"
                                            << "\n"
                                            << 4;
        QTest::newRow("mixed CR and LF") << "a\rb\nc" << 1 << "a\rb\nc!"
                                         << "\n"
                                         << 2;
        QTest::newRow("LF first, then CR LF") << "a\nb\r\n"
                                              << 0 << "a!\nb\r\n"
                                              << "\n"
                                              << 3;
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFa\r\nb\r\n") << 1
                                         << QStringLiteral("\uFEFFa\r\nb!\r\n") << "\r\n"
                                         << 3;
        QTest::newRow("byte order mark, stray CR")
            << QStringLiteral("\uFEFFa\rb\n") << 0 << QStringLiteral("\uFEFFa\rb!\n") << "\n"
            << 2;
        QTest::newRow("no final line break") << "a\r\nb" << 1 << "a\r\nb!"
                                             << "\r\n"
                                             << 2;
        QTest::newRow("CR only, no final line break") << "a\rb" << 0 << "a!\rb"
                                                      << "\r" << 2;
        QTest::newRow("no line break") << "ab" << 0 << "ab!"
                                       << "\n"
                                       << 1;
        // These three would split a line in the view, so the body must not hold them as they are,
        // while toFile() has to restore each one exactly. The first line stays whole, hence 3
        // lines and not 6.
        QTest::newRow("paragraph separator and frame marks kept")
            << QStringLiteral("a\u2029b\uFDD0c\uFDD1\nd\n") << 1
            << QStringLiteral("a\u2029b\uFDD0c\uFDD1\nd!\n") << "\n"
            << 3;
        // With U+240D already in the text, showing the CR by it too would leave toFile() unable to
        // tell them apart. U+E000 is taken as well, so the CR needs yet another character.
        QTest::newRow("the CR picture itself is in the file")
            << QStringLiteral("\u240D\r\u240D\n\uE000\n") << 1
            << QStringLiteral("\u240D\r\u240D\n\uE000!\n") << "\n"
            << 3;
        QTest::newRow("no-break space, line separator and a mark inside")
            << QStringLiteral("a\u00A0b\u2028c\uFEFF\n") << 0
            << QStringLiteral("a\u00A0b\u2028c\uFEFF!\n") << "\n"
            << 2;
    }
    void editOneLine()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, edited);
        QFETCH(QString, lineEnd);
        QFETCH(int, lines);
        const std::optional<EditorText> text = EditorText::fromFile(file);
        // QVERIFY leaves the test function on failure, so the optional is not dereferenced when
        // empty.
        QVERIFY(text);
        QCOMPARE(text->lineEnd, lineEnd);
        // The unedited round trip comes first, so a loss in conversion shows up here and not as a
        // wrong edit below.
        QCOMPARE(text->toFile(), file);
        // The view shows the file's lines and nothing else as lines.
        QStringList shown = text->body.split(u'\n');
        // The count also guards the indexing by "line" further down.
        QCOMPARE(shown.size(), lines);
        for (const QString &one : std::as_const(shown)) {
            for (QChar ch : one)
                QVERIFY2(!breaksTheView(ch), qPrintable(QString::number(ch.unicode(), 16)));
        }

        shown[line].append(u'!');
        // Copying the whole value keeps the line end found on reading; toFile() needs it to write
        // the joined LFs back.
        EditorText changed = *text;
        changed.body = shown.join(u'\n');
        QCOMPARE(changed.toFile(), edited);
    }

    void newLinesTakeTheFilesLineEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("added");
        QTest::newRow("LF with a stray CR") << "a\rb\n"
                                            << "a\rb\nnew\n";
        QTest::newRow("CR LF") << "a\r\n"
                               << "a\r\nnew\r\n";
        QTest::newRow("CR") << "a\r"
                            << "a\rnew\r";
        QTest::newRow("none") << "a"
                              << "a\nnew\n";
    }
    void newLinesTakeTheFilesLineEnd()
    {
        QFETCH(QString, file);
        QFETCH(QString, added);
        std::optional<EditorText> text = EditorText::fromFile(file);
        QVERIFY(text);
        // Only the "none" row lacks a final break: "a" becomes "a\n" first, otherwise the addition
        // would run on as "anew". A body from "a\r" already ends in LF, because the file's line
        // end is LF in the body.
        if (!text->body.endsWith(u'\n'))
            text->body.append(u'\n');
        text->body.append(QStringLiteral("new\n"));
        QCOMPARE(text->toFile(), added);
    }

    // A stray CR shows as its control picture, a character of its line.
    void strayCarriageReturnShowsAsItsPicture()
    {
        const std::optional<EditorText> text =
            EditorText::fromFile(QStringLiteral("10%\r20%\ndone\n"));
        QVERIFY(text);
        QCOMPARE(text->body, QStringLiteral("10%\u240D20%\ndone\n"));
    }

    // A file that holds every character a stray CR could be shown as can't be shown without
    // changing it; one without a stray CR needs none of them.
    void noFreeStandIn()
    {
        QString all = QStringLiteral("\u240D");
        // Together with U+240D this uses up the whole private use area, U+E000 to U+F8FF, 6400
        // characters.
        for (char16_t ch = 0xE000; ch <= 0xF8FF; ++ch)
            all.append(QChar(ch));
        // The final LF matters: without it the CR would be the file's line end and need no
        // character to show it.
        QVERIFY(!EditorText::fromFile(all + QStringLiteral("a\rb\n")));
        const std::optional<EditorText> plain = EditorText::fromFile(all + QStringLiteral("a\n"));
        QVERIFY(plain);
        QCOMPARE(plain->toFile(), all + QStringLiteral("a\n"));
    }

    void viewFormJoinsBlocksWithLineFeeds()
    {
        // The view separates blocks with U+2029, which becomes LF, also at the end. U+2028 is a
        // character within a block and passes through unchanged.
        QCOMPARE(EditorText::fromView(QStringLiteral("a\u2029b\u2029")), QStringLiteral("a\nb\n"));
        QCOMPARE(EditorText::fromView(QStringLiteral("a\u2028b")), QStringLiteral("a\u2028b"));
    }

    void differ()
    {
        QVERIFY(!EditorText::differ(QString(), QString()));
        QVERIFY(!EditorText::differ(QStringLiteral("abc"), QStringLiteral("abc")));
        QVERIFY(EditorText::differ(QStringLiteral("abc"), QStringLiteral("abd")));
        // The shorter text is a prefix of the longer, so comparing only the common length would
        // miss this difference.
        QVERIFY(EditorText::differ(QStringLiteral("abc"), QStringLiteral("abcd")));
    }
};

QTEST_MAIN(TestEditorText)
#include "tst_editortext.moc"
