/*
 * Checks the widgets that make up a settings form: footers written in a small markdown,
 * sub-settings with a control column, key caps, and sections with lines between their rows. Most
 * tests build real widgets, show them and compare geometry, so they wait for the window to be
 * exposed before measuring. Footer tests read the label's text back through a document of their
 * own, and catch opened links with handlers that stand in for the desktop. Values such as 170 or
 * 20 are the layout's fixed measures, repeated here so that a change to them is noticed.
 */
#include "kit/ui/KeyCap.h"
#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsForm.h"
#include "kit/ui/SettingsSection.h"
#include "kit/ui/SubSetting.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Receives what QDesktopServices would hand to the desktop.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by its name, so it has to stay a slot that takes a QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// The footer's text as a reader sees it, with the format of the first character of `word`.
struct Shown {
    QString text;
    // Looks for the word inside one fragment, a run of text with a single format, so a word that
    // crosses a change of format isn't found. In "Use ssh -G carefully, please." the code span and
    // the bold word are fragments of their own. No match gives an empty format.
    QTextCharFormat format(const QString &word) const
    {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().text().contains(word))
                    return it.fragment().charFormat();
            }
        }
        return {};
    }
    // Shared because a QTextDocument can't be copied, while Shown is returned by value.
    std::shared_ptr<QTextDocument> document = std::make_shared<QTextDocument>();
};

// In the rich case the label holds HTML. Parsing it again drops the tags and turns entities back
// into characters, which leaves what a reader sees. The plain case must skip the parser, or a
// literal <b> would vanish from the result.
Shown shown(const SettingsFooter &footer)
{
    Shown result;
    if (footer.textFormat() == Qt::PlainText)
        result.document->setPlainText(footer.text());
    else
        result.document->setHtml(footer.text());
    result.text = result.document->toPlainText();
    return result;
}

} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void footerShowsText_data();
    void footerShowsText();
    void footerFormats();
    void footerOpensOnlyWebAndMail();
    void subSettingColumn();
    void keyCapMeasures_data();
    void keyCapMeasures();
    void keyCapNeverTruncates();
    void prominentKeyCap();
    void form();
    void hiddenRowTakesItsLine();
};

void TestSettingsForm::footerShowsText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<Qt::TextFormat>("format");
    QTest::addColumn<QString>("text");

    QTest::newRow("inline markup") << "Run `ls` **now**" << Qt::RichText << "Run ls now";
    QTest::newRow("line break kept") << "one\ntwo" << Qt::RichText << "one\ntwo";
    // Typed tags have to come out as characters, so they must be escaped before the footer adds
    // tags of its own.
    QTest::newRow("raw html as text")
        << "<b>x</b> & <img src=a>" << Qt::RichText << "<b>x</b> & <img src=a>";
    // Only inline markup counts: a leading hash, dash, bracket or number stays as typed and makes
    // no heading, list or quote.
    QTest::newRow("block markers literal")
        << "# one\n- two\n> three\n1. four" << Qt::RichText << "# one\n- two\n> three\n1. four";
    // One unclosed marker turns the whole footer into plain text, so the tags in it show as typed
    // too.
    QTest::newRow("unbalanced shown as it stands")
        << "**open <b>x</b>" << Qt::PlainText << "**open <b>x</b>";
    QTest::newRow("unclosed code span") << "press `q" << Qt::PlainText << "press `q";
}

void TestSettingsForm::footerShowsText()
{
    QFETCH(QString, markdown);
    QFETCH(Qt::TextFormat, format);
    QFETCH(QString, text);
    SettingsFooter footer(markdown);
    QCOMPARE(footer.textFormat(), format);
    QCOMPARE(shown(footer).text, text);
    QVERIFY(footer.wordWrap());
}

void TestSettingsForm::footerFormats()
{
    SettingsFooter footer(QStringLiteral("Use `ssh -G` **carefully**, *please*."));
    const Shown text = shown(footer);
    QCOMPARE(text.text, QStringLiteral("Use ssh -G carefully, please."));
    // Code spans in the code face.
    QCOMPARE(text.format(QStringLiteral("ssh -G")).fontFamilies().toStringList(),
             QStringList{QStringLiteral("monospace")});
    QVERIFY(text.format(QStringLiteral("carefully")).fontWeight() >= QFont::Bold);
    QVERIFY(text.format(QStringLiteral("please")).fontItalic());
    // A word outside the markers shows that the formats don't spread over the whole text.
    QVERIFY(!text.format(QStringLiteral("Use")).fontItalic());
    QVERIFY(text.format(QStringLiteral("Use")).fontWeight() < QFont::Bold);

    // A caption: smaller than the text around it, in the secondary colour.
    QLabel body;
    QVERIFY(footer.font().pointSizeF() < body.font().pointSizeF());
    QCOMPARE(footer.foregroundRole(), QPalette::PlaceholderText);
}

void TestSettingsForm::footerOpensOnlyWebAndMail()
{
    OpenedLinks links;
    const QStringList schemes{QStringLiteral("https"),      QStringLiteral("http"),
                              QStringLiteral("mailto"),     QStringLiteral("file"),
                              QStringLiteral("javascript"), QStringLiteral("ssh")};
    // The schemes that must be refused get a handler as well: one let through by mistake is then
    // recorded and doesn't reach the desktop.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &links, "open");
    // Handlers are global and would outlive the receiver. The guard is declared after it, so it
    // runs first, and it also runs when a failed check returns early.
    const auto unset = qScopeGuard([&] {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    });

    SettingsFooter footer(
        QStringLiteral("[docs](https://example.org/docs) or [file](file:///etc)"));
    // The first of two filters: the file link already loses its address when the markdown is
    // turned into HTML.
    QVERIFY(footer.text().contains(QStringLiteral("href=\"https://example.org/docs\"")));
    QVERIFY(!footer.text().contains(QStringLiteral("file:")));

    // Whatever the label reports as activated, only web and mail addresses go on.
    const QStringList activated{
        QStringLiteral("https://example.org/docs"),    QStringLiteral("mailto:help@example.org"),
        QStringLiteral("file:///etc/passwd"),          QStringLiteral("javascript:alert(1)"),
        QStringLiteral("ssh://-oProxyCommand=x@host"), QStringLiteral("http://example.org")};
    // The signal is emitted by hand to get past that first filter and try the second one, which
    // works on the activated address.
    for (const QString &link : activated)
        Q_EMIT footer.linkActivated(link);
    // Three of the six come through, in the order they were activated.
    QCOMPARE(links.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/docs")),
                                        QUrl(QStringLiteral("mailto:help@example.org")),
                                        QUrl(QStringLiteral("http://example.org"))}));
}

void TestSettingsForm::subSettingColumn()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *narrow = new QPushButton(QStringLiteral("Go"));
    narrow->setFixedWidth(60);
    auto *wide = new QCheckBox;
    auto *first = new SubSetting(QStringLiteral("Only when <b>idle</b> & &away"), narrow);
    auto *second = new SubSetting(QStringLiteral("Longer title of the second setting"), wide);
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(520, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(first->layout()->spacing(), 10);
    // Both columns are 170 wide although one control is fixed at 60, so the width doesn't depend
    // on the control.
    QCOMPARE(first->controlColumn()->width(), 170);
    QCOMPARE(second->controlColumn()->width(), 170);
    // The narrow control sits at the trailing edge of its column.
    QCOMPARE(narrow->width(), 60);
    // QRect::right() is the last pixel inside the rectangle. In a column 170 wide that is 169, so
    // the control covers 110 to 169.
    QCOMPARE(narrow->geometry().right(), first->controlColumn()->width() - 1);
    // Consecutive sub-settings line up their columns and their controls' trailing edges.
    const auto rightEdge = [&](QWidget *widget) {
        // Positions are relative to each widget's own parent, so they are mapped to the window
        // before being compared.
        return widget->mapTo(&window, QPoint(widget->width() - 1, 0)).x();
    };
    QCOMPARE(rightEdge(first->controlColumn()), rightEdge(second->controlColumn()));
    QCOMPARE(rightEdge(narrow), rightEdge(wide));

    // The title is shown as it stands.
    QLabel *title = nullptr;
    for (QLabel *label : first->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Only when <b>idle</b> & &away"))
            title = label;
    }
    QVERIFY(title);
    // With automatic detection the <b> could be taken for markup and disappear from the title.
    QCOMPARE(title->textFormat(), Qt::PlainText);
}

void TestSettingsForm::keyCapMeasures_data()
{
    QTest::addColumn<qreal>("size");
    QTest::addColumn<qreal>("horizontal");
    QTest::addColumn<qreal>("vertical");
    QTest::addColumn<qreal>("radius");
    // Insets and radius are fixed shares of the font size: 0.55, 0.18 and 0.45. At 20 that makes
    // 11, 3.6 and 9.
    QTest::newRow("20") << 20.0 << 11.0 << 3.6 << 9.0;
    QTest::newRow("10") << 10.0 << 5.5 << 1.8 << 4.5;
    QTest::newRow("13") << 13.0 << 7.15 << 2.34 << 5.85;
}

void TestSettingsForm::keyCapMeasures()
{
    QFETCH(qreal, size);
    QFETCH(qreal, horizontal);
    QFETCH(qreal, vertical);
    QFETCH(qreal, radius);
    const KeyCap cap(QStringLiteral("⌘K"), size);
    const KeyCap::Measures &measures = cap.capMeasures();
    QCOMPARE(measures.horizontalInset, horizontal);
    QCOMPARE(measures.verticalInset, vertical);
    QCOMPARE(measures.cornerRadius, radius);
    QCOMPARE(measures.fillOpacity, 0.08);
    QCOMPARE(cap.labelFont().pointSizeF(), size);
    QCOMPARE(cap.labelFont().weight(), QFont::DemiBold);

    // The cap is the label's text inset on every side.
    const QFontMetricsF metrics(cap.labelFont());
    // Each inset counts twice, once for each side, and the sum is rounded up so that a fraction of
    // a pixel never cuts the text. At size 10 the insets add 11 to the width and 3.6 to the
    // height.
    QCOMPARE(cap.sizeHint(),
             QSize(qCeil(metrics.horizontalAdvance(QStringLiteral("⌘K")) + 2 * horizontal),
                   qCeil(metrics.height() + 2 * vertical)));
}

void TestSettingsForm::keyCapNeverTruncates()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *shortCap = new KeyCap(QStringLiteral("A"), 12);
    auto *longCap = new KeyCap(QStringLiteral("Shift Option Command Return"), 12);
    layout->addWidget(shortCap);
    layout->addWidget(longCap);
    // Far narrower than the long cap, so something has to give: either the cap shrinks or the
    // layout's minimum size pushes the window wider.
    window.resize(40, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(longCap->sizeHint().width() > shortCap->sizeHint().width() + 100);
    // Squeezed, the window grows rather than cut the cap short.
    QCOMPARE(longCap->size(), longCap->sizeHint());
    QCOMPARE(shortCap->size(), shortCap->sizeHint());
}

void TestSettingsForm::prominentKeyCap()
{
    // The cap is made without a parent, so the test has to delete it.
    std::unique_ptr<KeyCap> small(KeyCap::prominent(QStringLiteral("K")));
    const KeyCap::Measures &measures = small->capMeasures();
    QCOMPARE(measures.fontSize, 11.0);
    QCOMPARE(measures.fontWeight, QFont::Medium);
    // Prominent caps use fixed measures and not shares of the size, which at 11 would give an
    // inset of 6.05.
    QCOMPARE(measures.horizontalInset, 5.0);
    QCOMPARE(measures.verticalInset, 0.0);
    QCOMPARE(measures.cornerRadius, 5.0);
    QCOMPARE(measures.minimumSize, QSizeF(20, 18));
    QCOMPARE(measures.fillOpacity, 0.1);
    QVERIFY(!measures.secondaryLabel);
    // The minimum is a floor: one narrow letter with 10 of inset could end up below 20, and with
    // no vertical inset the height may rest on the 18 alone.
    QVERIFY(small->sizeHint().width() >= 20);
    QVERIFY(small->sizeHint().height() >= 18);

    std::unique_ptr<KeyCap> wide(KeyCap::prominent(QStringLiteral("Control Shift")));
    const QFontMetricsF metrics(wide->labelFont());
    // Past the minimum the text decides: its advance plus 5 on each side, rounded up.
    QCOMPARE(wide->sizeHint().width(),
             qCeil(metrics.horizontalAdvance(QStringLiteral("Control Shift")) + 10));
}

void TestSettingsForm::form()
{
    SettingsForm form;
    SettingsSection *first = form.addSection(QStringLiteral("Terminal & <i>Files</i>"));
    first->addRow(QStringLiteral("Confirm quit"), new QCheckBox);
    first->addRow(new SubSetting(QStringLiteral("Only with open windows"), new QCheckBox));
    first->setFooter(new SettingsFooter(QStringLiteral("Asks **before** quitting.")));
    SettingsSection *second = form.addSection();
    second->addRow(QStringLiteral("Scrollback"), new QPushButton(QStringLiteral("Lines")));
    form.resize(480, 360);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // A sub-setting counts as a row, the footer does not.
    QCOMPARE(first->rowCount(), 2);
    QVERIFY(qobject_cast<SettingsFooter *>(first->footer()));
    // Sections stack in the order they were added, at the top.
    QVERIFY(first->geometry().bottom() < second->geometry().top());
    QCOMPARE(first->y(), 20);
    // No background of the form's own.
    QVERIFY(!form.viewport()->autoFillBackground());
    QVERIFY(!form.widget()->autoFillBackground());
    QCOMPARE(form.frameShape(), QFrame::NoFrame);
    // The header is plain text.
    bool headerFound = false;
    // Direct children only, which leaves out labels nested inside the rows. The flag is needed
    // because a loop that finds no header would otherwise pass unnoticed.
    for (QLabel *label : first->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == QStringLiteral("Terminal & <i>Files</i>")) {
            headerFound = true;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QVERIFY(headerFound);

    // Saves a picture to look at when the variable names a folder; it has no part in the result.
    if (qEnvironmentVariableIsSet("QUILLMERE_TEST_PNG_DIR"))
        form.grab().save(qEnvironmentVariable("QUILLMERE_TEST_PNG_DIR") +
                         QStringLiteral("/settings-form.png"));
}

// The lines between rows: one between each two rows shown, none above the first shown or
// next to a hidden one, however the rows are hidden and shown again.
void TestSettingsForm::hiddenRowTakesItsLine()
{
    SettingsForm form;
    SettingsSection *section = form.addSection();
    QList<QWidget *> rows;
    for (const char *name : {"a", "b", "c"}) {
        rows.append(new QCheckBox(QString::fromLatin1(name)));
        section->addRow(rows.constLast());
    }
    rows.at(1)->hide(); // hidden before the form shows
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The lines shown, each as the row under it.
    const auto lines = [section] {
        QStringList under;
        bool lineShown = false;
        // Children come in the order they were added, so a line is met just before the row it
        // belongs to. Its visibility is carried to the next checkbox and then cleared, so a row
        // without a line of its own can't inherit an earlier one.
        for (QWidget *child : section->findChildren<QWidget *>()) {
            if (auto *line = qobject_cast<QFrame *>(child);
                line && line->frameShape() == QFrame::HLine) {
                lineShown = line->isVisible();
            } else if (auto *row = qobject_cast<QCheckBox *>(child)) {
                if (lineShown)
                    under.append(row->text());
                lineShown = false;
            }
        }
        return under;
    };
    // With b hidden, a and c are neighbours and share one line, counted as c's.
    QCOMPARE(lines(), QStringList{QStringLiteral("c")});
    rows.at(1)->show();
    QCOMPARE(lines(), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    // Now b is the first row shown, so its line has to go while c keeps the one between them.
    rows.at(0)->hide();
    QCOMPARE(lines(), QStringList{QStringLiteral("c")});
    // Only b is left, and a single row has no line.
    rows.at(2)->hide();
    QCOMPARE(lines(), QStringList());
}

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
