/*
 * Checks the conversion of inline Markdown to rich text and the rule for which addresses may be
 * opened. Conversion has two outcomes: a wrapped HTML string, or no value when the markers do not
 * pair up. Text that merely looks like markup, such as raw HTML or a heading marker, is escaped or
 * kept, and does not count as a failure. Link addresses are tested on their own through
 * opensLink(), whose boolean answer is compared with the expected one.
 */
#include "kit/InlineMarkdown.h"

#include <QTest>

class TestInlineMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void richText_data();
    void richText();
    void unbalancedFallsBack_data();
    void unbalancedFallsBack();
    void opensLink_data();
    void opensLink();
};

void TestInlineMarkdown::richText_data()
{
    QTest::addColumn<QString>("markdown");
    // Holds just the inner HTML; richText() adds the wrapping span, so a row need not repeat it.
    QTest::addColumn<QString>("body");

    QTest::newRow("plain") << "Plain text."
                           << "Plain text.";
    QTest::newRow("code span and strong") << "Run `ls -l` **now**"
                                          << "Run <code>ls -l</code> <b>now</b>";
    QTest::newRow("emphasis") << "an *emphasised* word"
                              << "an <i>emphasised</i> word";
    QTest::newRow("underscore emphasis") << "_quiet_ please"
                                         << "<i>quiet</i> please";
    QTest::newRow("underscore strong") << "__loud__"
                                       << "<b>loud</b>";
    // An underscore between letters is plain text, whereas a star in the same place makes the
    // conversion give up, as the "star inside a word" row below shows.
    QTest::newRow("underscores inside words") << "use snake_case_name here"
                                              << "use snake_case_name here";
    QTest::newRow("nested") << "**bold *both* bold**"
                            << "<b>bold <i>both</i> bold</b>";
    QTest::newRow("line break") << "one\ntwo"
                                << "one<br>two";
    // The pair counts as one line end: one break comes out, not two, and no carriage return is
    // left behind.
    QTest::newRow("carriage return line feed") << "one\r\ntwo"
                                               << "one<br>two";
    QTest::newRow("spaces kept") << "a   b"
                                 << "a   b";
    QTest::newRow("raw html is text")
        << "<b>not bold</b> & <script>x</script>"
        << "&lt;b&gt;not bold&lt;/b&gt; &amp; &lt;script&gt;x&lt;/script&gt;";
    // Code content is escaped like other text but not parsed for markers, as the next row shows
    // with its stars.
    QTest::newRow("html in a code span") << "`<i>`"
                                         << "<code>&lt;i&gt;</code>";
    QTest::newRow("markers in a code span") << "`**x**`"
                                            << "<code>**x**</code>";
    // A run of two backticks is closed by a run of two, so the single one between them is content.
    QTest::newRow("double backtick span") << "``a ` b``"
                                          << "<code>a ` b</code>";
    QTest::newRow("escaped markers") << "\\*not emphasised\\*"
                                     << "*not emphasised*";
    // With a space on both sides the star can neither open nor close emphasis, so it stays a
    // character and does not count as unbalanced.
    QTest::newRow("star between spaces") << "2 * 3 = 6"
                                         << "2 * 3 = 6";
    QTest::newRow("heading marker") << "# Title"
                                    << "# Title";
    QTest::newRow("dash list marker") << "- item"
                                      << "- item";
    QTest::newRow("star list marker") << "* item"
                                      << "* item";
    QTest::newRow("quote marker") << "> quoted"
                                  << "&gt; quoted";
    QTest::newRow("ordered list marker") << "1. first"
                                         << "1. first";
    QTest::newRow("block markers on later lines")
        << "Intro\n# not a heading\n- not a list\n> not a quote"
        << "Intro<br># not a heading<br>- not a list<br>&gt; not a quote";
    // The address is escaped for the attribute as well: the ampersand in b=c&d becomes an entity
    // inside href, and the closing full stop stays outside the link.
    QTest::newRow("https link") << "See [the site](https://example.org/a?b=c&d)."
                                << "See <a href=\"https://example.org/a?b=c&amp;d\">the site</a>.";
    QTest::newRow("mailto link") << "[mail us](mailto:help@example.org)"
                                 << "<a href=\"mailto:help@example.org\">mail us</a>";
    QTest::newRow("strong link text") << "[**go**](https://example.org)"
                                      << "<a href=\"https://example.org\"><b>go</b></a>";
    // A refused scheme does not fail the conversion. The address is dropped and the link text
    // remains as ordinary text.
    QTest::newRow("file link shows its text only") << "[x](file:///etc/passwd)"
                                                   << "x";
    QTest::newRow("script link shows its text only") << "[x](javascript:alert)"
                                                     << "x";
    // A double quote would end the href attribute early, so an address holding one is dropped and
    // just the text "q" is shown.
    QTest::newRow("quote in an address") << "[q](https://example.org/\"onclick=x)"
                                         << "q";
    // HTML anchors cannot nest. The outer link wins, and the inner one is written out with its
    // brackets and address as typed.
    QTest::newRow("link inside link text is text")
        << "[a [b](https://b.example) c](https://a.example)"
        << "<a href=\"https://a.example\">a [b](https://b.example) c</a>";
    QTest::newRow("brackets without address") << "[not a link] (really)"
                                              << "[not a link] (really)";
    QTest::newRow("ampersand") << "Fish & Chips"
                               << "Fish &amp; Chips";
}

void TestInlineMarkdown::richText()
{
    QFETCH(QString, markdown);
    QFETCH(QString, body);
    const std::optional<QString> html = InlineMarkdown::toRichText(markdown);
    // Has to come before the dereference below, which is undefined for an empty optional.
    QVERIFY(html);
    // The pre-wrap style is what keeps runs of spaces: HTML would otherwise show the three in "a
    // b" as one.
    QCOMPARE(*html, QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(body));
}

void TestInlineMarkdown::unbalancedFallsBack_data()
{
    // Every row here must yield no value at all, not a partly converted string, so a caller can
    // tell failure from a valid result.
    QTest::addColumn<QString>("markdown");
    QTest::newRow("unclosed strong") << "**unclosed";
    QTest::newRow("unclosed emphasis") << "an *open word";
    QTest::newRow("closing marker only") << "only** here";
    QTest::newRow("unclosed code span") << "run `ls";
    // The opening run has two backticks and the later one has one, so the span is never closed.
    QTest::newRow("code span of another length") << "``a`";
    // The single star tries to close while the double one, opened after it, is still open; markers
    // have to close in reverse order.
    QTest::newRow("crossed markers") << "*a **b* c**";
    QTest::newRow("star inside a word") << "5*3";
    // Gives up although both ends carry the same three stars: such a run is not split into strong
    // plus emphasis.
    QTest::newRow("triple markers") << "***both***";
    // Link text has to balance by itself; the strong marker opened inside the brackets cannot be
    // closed outside them.
    QTest::newRow("unbalanced link text") << "[**x](https://example.org)";
}

void TestInlineMarkdown::unbalancedFallsBack()
{
    QFETCH(QString, markdown);
    QCOMPARE(InlineMarkdown::toRichText(markdown), std::nullopt);
}

void TestInlineMarkdown::opensLink_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.org/x" << true;
    QTest::newRow("http") << "http://example.org" << true;
    // Schemes are case-insensitive, and QUrl stores them in lower case when it parses the address.
    QTest::newRow("upper case scheme") << "HTTPS://EXAMPLE.ORG" << true;
    QTest::newRow("mailto") << "mailto:help@example.org" << true;
    // A permitted scheme is not enough: three slashes leave the host empty, and a web address
    // needs one. The "empty mailto" row asks the same of a mail address without a recipient.
    QTest::newRow("https without host") << "https:///path" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ssh") << "ssh://example.org" << false;
    QTest::newRow("ftp") << "ftp://example.org" << false;
    // Has no scheme at all, so there is nothing to match against the permitted ones.
    QTest::newRow("relative") << "settings/general" << false;
}

void TestInlineMarkdown::opensLink()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QCOMPARE(InlineMarkdown::opensLink(QUrl(address)), opens);
}

QTEST_GUILESS_MAIN(TestInlineMarkdown)
#include "tst_inlinemarkdown.moc"
