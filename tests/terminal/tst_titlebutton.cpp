/*
 * Exercises a button that carries a title and a subtitle: how its texts are cleaned, what size it
 * asks for, how its lines shorten and how it answers the pointer. The text and size cases use a
 * bare button that is never shown, since setTexts() and resize() are enough to read results back.
 * The hover and click cases send mouse events, so they place the button in an exposed window
 * through Shown. Hover drawing is judged by pixels: drawnIn() compares grabbed images with the
 * window's background colour.
 */
#include "terminal/ui/TitleButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Whether the rectangle of the image holds a pixel other than `background`.
bool drawnIn(const QImage &image, const QRect &area, const QColor &background)
{
    // One fixed format with eight bits a channel, so the colour comparison does not depend on the
    // format the caller's image came in.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    // Clipping keeps pixelColor() within the image. An area wholly outside gives an empty
    // rectangle, the loops do not run and the answer is false, the same as for plain background.
    // The area counts in image pixels, which match widget coordinates only at a device pixel ratio
    // of 1.
    const QRect inside = area.intersected(plain.rect());
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (plain.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}
} // namespace

// The toolbar's title button on the offscreen platform.
class TestTitleButton : public QObject {
    Q_OBJECT

    // A button in a window, shown, with the pointer away from it.
    struct Shown {
        QWidget window;
        // Owned by the window once the layout has taken it in, so it goes with the window and must
        // not be deleted separately.
        TitleButton *button;
        Shown()
        {
            auto *layout = new QVBoxLayout(&window);
            // The margins leave a strip of window around the button. In a 400 by 120 window the
            // point (390, 110) lies in it, past x 380 and y 100, and hover() parks the pointer
            // there.
            layout->setContentsMargins(20, 20, 20, 20);
            button = new TitleButton;
            layout->addWidget(button);
            layout->addStretch();
            window.setAutoFillBackground(true);
            window.resize(400, 120);
            window.show();
        }
    };

private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownSubtitle");
        QTest::newRow("plain") << QStringLiteral("web") << QStringLiteral("vim notes.txt")
                               << QStringLiteral("web") << QStringLiteral("vim notes.txt");
        // Tags and ampersands come back unchanged: nothing is read as rich text, and "&&" does not
        // shrink to one "&" as it would in a mnemonic label.
        QTest::newRow("markup and ampersands literal")
            << QStringLiteral("<b>R&D</b>") << QStringLiteral("a && b")
            << QStringLiteral("<b>R&D</b>") << QStringLiteral("a && b");
        // The line feed becomes a space, while ESC and BEL vanish and the printable characters
        // around them stay. CR LF leaves a single space, which is not trimmed from the end.
        QTest::newRow("one line, no control characters")
            << QStringLiteral("two\nlines") << QStringLiteral("\x1b]0;x\x07top\r\n")
            << QStringLiteral("two lines") << QStringLiteral("]0;xtop ");
    }

    void texts()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownSubtitle);
        TitleButton button;
        button.setTexts(title, subtitle);
        QCOMPARE(button.title(), shownTitle);
        QCOMPARE(button.subtitle(), shownSubtitle);
        // The accessible name follows the cleaned title, not the raw one, while the tool tip and
        // description below stay the same for every row.
        QCOMPARE(button.accessibleName(), shownTitle);
        QCOMPARE(button.toolTip(), QStringLiteral("Edit Server…"));
        QCOMPARE(button.accessibleDescription(), QStringLiteral("Edit Server…"));
    }

    void lines()
    {
        TitleButton button;
        button.setTexts(QStringLiteral("web"), QString());
        // Height with an empty subtitle, which takes up no line. It is the baseline for both the
        // two-line check and the long title further down.
        const int one = button.sizeHint().height();
        button.setTexts(QStringLiteral("web"), QStringLiteral("top"));
        const int two = button.sizeHint().height();
        QVERIFY2(two > one, qPrintable(QStringLiteral("%1 vs %2").arg(two).arg(one)));
        // A long title stays on one line; it gives way (elided) rather than widening the
        // toolbar without end.
        button.setTexts(QString(300, QLatin1Char('w')), QString());
        QCOMPARE(button.sizeHint().height(), one);
        QVERIFY(button.minimumSizeHint().width() < button.sizeHint().width() / 4);
    }

    // At the width it asks for, both lines show whole, whatever fractions of a pixel their
    // letters take; narrower, they are shortened with an ellipsis.
    void wholeAtItsWidth_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("short") << QStringLiteral("web") << QString();
        QTest::newRow("path") << QStringLiteral("walk-path")
                              << QStringLiteral("walk-path: /var/lib/some/long/folder/name/here");
        QTest::newRow("prompt") << QStringLiteral("db1.example.org")
                                << QStringLiteral("alice@db1: ~/projects/quillmere/src/terminal");
        QTest::newRow("name longer")
            << QStringLiteral("production database replica 3") << QStringLiteral("psql");
        QTest::newRow("letters") << QStringLiteral("iiiiiiiiiiiiiiiiiiiii")
                                 << QStringLiteral("lllllllllll1111111111ffffffffff");
    }
    void wholeAtItsWidth()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        TitleButton button;
        button.setTexts(title, subtitle);
        button.resize(button.sizeHint());
        QCOMPARE(button.shownTitle(), title);
        QCOMPARE(button.shownSubtitle(), subtitle);
        button.resize(button.minimumSizeHint());
        // Picks the text with more characters, the title on a tie, as the one expected to be cut
        // at the minimum width. The shorter one may still fit there.
        const QString longer =
            title.size() >= subtitle.size() ? button.shownTitle() : button.shownSubtitle();
        // Texts of up to 10 characters are left out, because they may fit whole even at the
        // minimum width; this skips the "short" row.
        if (std::max(title.size(), subtitle.size()) > 10)
            QVERIFY2(longer.endsWith(QChar(0x2026)), qPrintable(longer));
    }

    void fonts()
    {
        const QFont base = QApplication::font();
        QVERIFY(TitleButton::titleFont(base).bold());
        QVERIFY(!TitleButton::subtitleFont(base).bold());
        // pointSizeF() is -1 for a font sized in pixels, so this check relies on an application
        // font that has a point size.
        QCOMPARE(TitleButton::subtitleFont(base).pointSizeF(), base.pointSizeF() - 1);
    }

    // Looks at the same two rectangles three times: pointer away, over the button, and away again,
    // so that drawing left behind after hovering is caught too.
    void hover()
    {
        Shown shown;
        TitleButton *button = shown.button;
        // The subtitle has to end no further right than the title. The chevron rectangle spans the
        // full height, so a longer second line would put ink in it while the pointer is away.
        button->setTexts(QStringLiteral("web"), QStringLiteral("top"));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QTest::mouseMove(&shown.window, QPoint(390, 110));
        QTRY_VERIFY(!button->hovering());
        const QColor background = shown.window.palette().color(QPalette::Window);
        // Measured in the title's own bold font, since the place right of the text depends on how
        // wide the title is drawn.
        const QFontMetrics metrics(TitleButton::titleFont(button->font()));
        // Right of the text, where the chevron goes; and the corner, where only the
        // background is drawn.
        const QRect chevron(6 + metrics.horizontalAdvance(QStringLiteral("web")) + 2, 0, 30,
                            button->height());
        // Pixels 1 to 3 at mid height, left of the text, which starts 6 pixels in.
        const QRect corner(1, button->height() / 2, 3, 1);

        QImage away = button->grab().toImage();
        QVERIFY(!drawnIn(away, chevron, background));
        QVERIFY(!drawnIn(away, corner, background));

        QTest::mouseMove(button, button->rect().center());
        QTRY_VERIFY(button->hovering());
        QImage over = button->grab().toImage();
        QVERIFY(drawnIn(over, chevron, background));
        QVERIFY(drawnIn(over, corner, background));
        // With the variable unset or empty no picture is written. The result of save() is ignored,
        // so a folder that cannot be written to does not fail the test.
        if (const QString folder = qEnvironmentVariable("QUILLMERE_TEST_PNG"); !folder.isEmpty())
            over.save(folder + QStringLiteral("/title-button-hover.png"));

        QTest::mouseMove(&shown.window, QPoint(390, 110));
        QTRY_VERIFY(!button->hovering());
        QVERIFY(!drawnIn(button->grab().toImage(), chevron, background));
    }

    void clickAnywhere_data()
    {
        QTest::addColumn<bool>("corner");
        QTest::newRow("on the text") << false;
        QTest::newRow("in the padding") << true;
    }

    void clickAnywhere()
    {
        QFETCH(bool, corner);
        Shown shown;
        shown.button->setTexts(QStringLiteral("web"), QString());
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        // The spy must exist before the click, as it records only what is emitted after it is
        // connected.
        QSignalSpy clicked(shown.button, &TitleButton::clicked);
        QTest::mouseClick(shown.button, Qt::LeftButton, {},
                          corner ? QPoint(1, 1) : shown.button->rect().center());
        // Exactly one, so a click reported twice fails as well as one that gets lost.
        QCOMPARE(clicked.size(), 1);
    }
};

QTEST_MAIN(TestTitleButton)
#include "tst_titlebutton.moc"
