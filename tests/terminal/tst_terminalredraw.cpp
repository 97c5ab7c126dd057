/*
 * Compares what a terminal view has drawn piece by piece in its window with a fresh paint of the
 * whole view, after many kinds of change. The test fills the screen and some scrollback, lets the
 * view settle, makes one change and settles again; then it takes both images and compares their
 * cells. Settling before and after matters: a frame still waiting would mix the preparation with
 * the change, or show a difference that the next paint removes. Output goes straight into the
 * session as text, so no program runs.
 */
#include "ViewPixels.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QTest>
#include <functional>

// A view draws again only what changed since its last frame, and moves the pixels of rows
// that only scrolled: whatever changed, once it has drawn it, the window shows pixel for pixel
// what a paint of the whole view shows. A row left stale shows as a difference.
namespace {

constexpr int Rows = 30;
constexpr int Columns = 100;

// What changes after the first screenful is shown.
enum class Change {
    Scroll,
    ScrollRegion,
    InsertLines,
    ScrollWithSelection,
    ScrollWithMatch,
    CursorMove,
    PenChange,
    DescendersGone,
    ViewColors,
    MouseSelection,
    SelectionCleared,
    SearchMatch,
    ScrolledBack,
    OutputWhileScrolledBack,
    BackToTheLiveScreen,
    Resize,
};

// A line of many looks: colours, bold, italic, underline, reverse, a background, wide
// characters and combining marks, shorter than a row.
QString line(int n)
{
    return QStringLiteral("\x1b[3%1m%2\x1b[m \x1b[1mbold\x1b[22m \x1b[3mitalic\x1b[23m "
                          "\x1b[4;3%3munder\x1b[m 漢字 e\u0301 \x1b[7mrev\x1b[m "
                          "\x1b[48;5;%4m bg \x1b[m word%5 \x1b[38;2;200;120;%6m─│┼\x1b[m")
        .arg(n % 8)
        .arg(n, 4)
        .arg((n + 3) % 8)
        .arg(17 + n % 200)
        .arg(n % 5)
        .arg(n % 256);
}

// Each line ends with a line break, so the cursor is left at the start of an empty row below the
// last one.
QString lines(int from, int count)
{
    QString text;
    for (int n = from; n < from + count; ++n)
        text += line(n) + QStringLiteral("\r\n");
    return text;
}

// The cells' part of the view (the scroll bar, which hides after a while, left out).
QImage cellsOf(const QImage &image, const TerminalView &view, int rows, int columns)
{
    // Takes the grid size from the caller, because a resized view is compared over its new,
    // smaller grid.
    return image.copy(0, 0, columns * view.cellSize().width(), rows * view.cellSize().height());
}

} // namespace

class TestTerminalRedraw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new kind of change needs three things: a value in Change, a row here and a case in the
    // switch below.
    void showsWhatAWholePaintShows_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("output scrolls the screen") << Change::Scroll;
        QTest::newRow("output scrolls a region") << Change::ScrollRegion;
        QTest::newRow("lines inserted") << Change::InsertLines;
        QTest::newRow("output scrolls a selection") << Change::ScrollWithSelection;
        QTest::newRow("output scrolls a search match") << Change::ScrollWithMatch;
        QTest::newRow("the cursor moves") << Change::CursorMove;
        QTest::newRow("the pen changes within a row") << Change::PenChange;
        QTest::newRow("descenders overwritten") << Change::DescendersGone;
        QTest::newRow("the view's colours change") << Change::ViewColors;
        QTest::newRow("a selection with the mouse") << Change::MouseSelection;
        QTest::newRow("a selection cleared") << Change::SelectionCleared;
        QTest::newRow("a search match") << Change::SearchMatch;
        QTest::newRow("scrolled back") << Change::ScrolledBack;
        QTest::newRow("output while scrolled back") << Change::OutputWhileScrolledBack;
        QTest::newRow("back to the live screen") << Change::BackToTheLiveScreen;
        QTest::newRow("resized") << Change::Resize;
    }
    void showsWhatAWholePaintShows()
    {
        QFETCH(Change, change);
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(QColor(0xf8, 0xf8, 0xf2), QColor(0x28, 0x2a, 0x36),
                       QColor(0x50, 0xfa, 0x7b));
        view.setScrollback(1000);
        showSized(view, Rows, Columns);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.emulator()->rows(), Rows);
        PaintedAreas painted(&view);
        int next = Rows + 20; // a screenful and lines in the scrollback
        session.printText(lines(0, next));
        QVERIFY(painted.settle());
        // Both images must agree before the change, or a fault in the first screenful would be
        // blamed on it.
        QCOMPARE(shownPixels(view), wholePaint(view));

        const int cellWidth = view.cellSize().width();
        const int cellHeight = view.cellSize().height();
        const auto cellCenter = [&](int row, int column) {
            return QPoint(column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2);
        };
        // Drags from column 7 to column 52 by way of a point halfway: select(10, 14) passes
        // through row 12.
        const auto select = [&](int fromRow, int toRow) {
            QTest::mousePress(&view, Qt::LeftButton, {}, cellCenter(fromRow, 7));
            QTest::mouseMove(&view, cellCenter((fromRow + toRow) / 2, 30));
            QTest::mouseMove(&view, cellCenter(toRow, 52));
            QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCenter(toRow, 52));
        };
        // A change drawn whole first, so that only the change under test is drawn in part.
        const auto before = [&](const std::function<void()> &step) {
            // A QVERIFY in here, or in the step, leaves only its lambda; the test function itself
            // runs on until it asks currentTestFailed() after the switch.
            step();
            QVERIFY(painted.settle());
        };
        int rows = Rows;
        int columns = Columns;
        switch (change) {
        case Change::Scroll:
            session.printText(lines(next, 3));
            break;
        case Change::ScrollRegion:
            before([&] {
                // Colours rows 1 and 30, then limits scrolling to rows 2 to 29. Setting the region
                // sends the cursor home, so the move to row 29 has to come last.
                session.printText(QStringLiteral("\x1b[1;1H\x1b[44mtop\x1b[K\x1b[m\x1b[%1;1H\x1b"
                                                 "[45mbottom\x1b[K\x1b[m\x1b[2;%2r\x1b[%2;1H")
                                      .arg(Rows)
                                      .arg(Rows - 1));
            });
            // The cursor is on the region's last row, so the five line breaks scroll the region by
            // five rows while the coloured rows around it stay put.
            session.printText(QStringLiteral("\r\n") + lines(next, 4));
            break;
        case Change::InsertLines:
            // Three blank lines open at row 8: rows 8 to 27 move down to 11 to 30 and the last
            // three drop out.
            session.printText(QStringLiteral("\x1b[8;1H\x1b[3L\x1b[33minserted\x1b[m"));
            break;
        case Change::ScrollWithSelection:
            before([&] { select(10, 14); });
            QVERIFY(!view.selectedText().isEmpty());
            // The selected text moves up from rows 10 to 14 to rows 6 to 10, so its highlight is
            // still on the screen to be compared.
            session.printText(lines(next, 4));
            break;
        case Change::ScrollWithMatch:
            before([&] { QVERIFY(view.find(QStringLiteral("word3"), false)); });
            session.printText(lines(next, 5));
            break;
        case Change::CursorMove:
            // No text changes, yet two places must be drawn: the cell the cursor leaves in the
            // last row and the one it enters.
            session.printText(QStringLiteral("\x1b[7;12H"));
            break;
        case Change::PenChange:
            session.printText(QStringLiteral("\x1b[4;9H\x1b[1;4;35;46mpen\x1b[7m changed\x1b[m"
                                             "\x1b[12;3H\x1b[38;5;208mx\x1b[m"));
            break;
        case Change::DescendersGone:
            before(
                [&] { session.printText(QStringLiteral("\x1b[6;20H\x1b[1;4mgjpqy gjpqy\x1b[m")); });
            before([&] { view.update(); }); // drawn whole: the descenders show below
            // As long as the text it replaces, but without underline or letters that reach down.
            // Whatever the old glyphs left in the row below has to go as well, though that row's
            // text did not change.
            session.printText(QStringLiteral("\x1b[6;20H\x1b[1mamnou amnou\x1b[m"));
            break;
        case Change::ViewColors:
            // No cell's content changes here, but every cell in the default colours looks
            // different.
            view.setColors(QColor(0x20, 0x20, 0x20), QColor(0xfd, 0xf6, 0xe3), Qt::red);
            break;
        case Change::MouseSelection:
            select(5, 9);
            QVERIFY(!view.selectedText().isEmpty());
            break;
        case Change::SelectionCleared:
            before([&] { select(5, 9); });
            QTest::mouseClick(&view, Qt::LeftButton, {}, cellCenter(20, 20));
            QVERIFY(view.selectedText().isEmpty());
            break;
        case Change::SearchMatch:
            QVERIFY(view.find(QStringLiteral("word2"), false));
            break;
        case Change::ScrolledBack:
            // Seven is well within the 21 lines of scrollback, so the view can go the full
            // distance. A negative number goes forward again.
            view.scrollBack(7);
            QCOMPARE(view.scrolledBack(), 7);
            break;
        case Change::OutputWhileScrolledBack:
            before([&] { view.scrollBack(7); });
            session.printText(lines(next, 3));
            QVERIFY(view.scrolledBack() > 0);
            break;
        case Change::BackToTheLiveScreen:
            before([&] { view.scrollBack(7); });
            view.scrollBack(-7);
            QCOMPARE(view.scrolledBack(), 0);
            break;
        case Change::Resize:
            rows = Rows - 4;
            columns = Columns - 9;
            // Shrinks by whole cells, which leaves 26 rows and 91 columns.
            view.resize(view.width() - 9 * cellWidth, view.height() - 4 * cellHeight);
            break;
        }
        // Catches a failure inside one of the lambdas, which would otherwise lead to a misleading
        // comparison.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(painted.settle());
        if (change == Change::Resize) {
            QCOMPARE(view.emulator()->rows(), rows);
            QCOMPARE(view.emulator()->columns(), columns);
        }
        // Settled: a whole paint copies no newer screen, so the window is not drawn anew by it.
        const QImage shown = cellsOf(shownPixels(view), view, rows, columns);
        const QImage whole = cellsOf(wholePaint(view), view, rows, columns);
        if (shown != whole) {
            int differing = 0;
            int firstRow = -1;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    // The counter goes up only for a differing pixel, since && skips it otherwise,
                    // and it is still 0 only at the first one. With cells 20 pixels high, a first
                    // difference at y = 45 is reported as row 2, counted from 0.
                    if (shown.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                        firstRow = y / cellHeight;
                }
            }
            QFAIL(qPrintable(QStringLiteral("%1 pixels differ, the first in row %2")
                                 .arg(differing)
                                 .arg(firstRow)));
        }
    }
};

QTEST_MAIN(TestTerminalRedraw)
#include "tst_terminalredraw.moc"
