#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "kit/SplitShare.h"
#include "kit/ui/Split.h"
#include "kit/ui/SplitLine.h"
#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace {

QWidget *filled(Qt::GlobalColor color)
{
    auto *widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

// Writes of key through settings.
int writesOf(const QSignalSpy &spy, const QString &key)
{
    int count = 0;
    for (const auto &arguments : spy)
        count += arguments.at(0).toString() == key;
    return count;
}

// Presses on the middle of the line, moves the pointer by each step in turn (each from the
// press point, in the window's coordinates) and, unless told not to, lets go at the last.
void drag(SplitLine *line, const QList<QPoint> &steps, bool release = true)
{
    const QPoint start = line->mapToGlobal(line->rect().center());
    QTest::mousePress(line, Qt::LeftButton, {}, line->mapFromGlobal(start));
    // The line follows the drag, so every position is taken from the fixed start.
    for (const QPoint &step : steps)
        QTest::mouseMove(line, line->mapFromGlobal(start + step));
    if (release)
        QTest::mouseRelease(
            line, Qt::LeftButton, {},
            line->mapFromGlobal(start + (steps.isEmpty() ? QPoint() : steps.last())));
}

Qt::Orientation orientation(bool vertical)
{
    return vertical ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

class TestSplitViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QCOMPARE(QGuiApplication::overrideCursor(), nullptr); }

    // The first part takes its share, within the minimums; the line lies between the parts
    // in the middle of its band.
    void evenSplitLaysOut_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("side by side, 0.9") << false << QVariant(0.9) << 759 << 240;
        QTest::newRow("stacked, 0.9") << true << QVariant(0.9) << 759 << 240;
        QTest::newRow("side by side, absent") << false << QVariant() << 500 << 499;
        QTest::newRow("side by side, not a number")
            << false << QVariant(QStringLiteral("wide")) << 500 << 499;
        QTest::newRow("stacked, 0.1") << true << QVariant(0.1) << 240 << 759;
    }
    void evenSplitLaysOut()
    {
        QFETCH(bool, vertical);
        QFETCH(QVariant, stored);
        QFETCH(int, first);
        QFETCH(int, second);
        TempSettings settings;
        if (stored.isValid())
            settings->set(Settings::FilesServersShare, stored);
        Split split(orientation(vertical), filled(Qt::red), filled(Qt::blue), 240, 240,
                    settings.defaults(), Settings::FilesServersShare, 0.5);
        split.resize(vertical ? QSize(300, 1000) : QSize(1000, 300));
        split.show(); // a hidden widget hears of its size only when shown
        if (vertical) {
            QCOMPARE(split.first()->geometry(), QRect(0, 0, 300, first));
            QCOMPARE(split.second()->geometry(), QRect(0, first + 1, 300, second));
            QCOMPARE(split.line()->geometry(), QRect(0, first - 4, 300, 9));
        } else {
            QCOMPARE(split.first()->geometry(), QRect(0, 0, first, 300));
            QCOMPARE(split.second()->geometry(), QRect(first + 1, 0, second, 300));
            QCOMPARE(split.line()->geometry(), QRect(first - 4, 0, 9, 300));
        }
        QCOMPARE(split.line()->total(), 1000.0);
    }

    // The file panel on either side or not at all, with the terminal in the rest.
    void besideTerminalLaysOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QRect>("files");
        QTest::addColumn<QRect>("terminal");
        QTest::addColumn<int>("line");
        QTest::newRow("right, 1000")
            << 1000 << false << true << QRect(500, 0, 500, 200) << QRect(0, 0, 499, 200) << 499;
        QTest::newRow("left, 1000")
            << 1000 << true << false << QRect(0, 0, 500, 200) << QRect(501, 0, 499, 200) << 500;
        QTest::newRow("right, 500")
            << 500 << false << true << QRect(220, 0, 280, 200) << QRect(0, 0, 219, 200) << 219;
        QTest::newRow("right, 200")
            << 200 << false << true << QRect(1, 0, 280, 200) << QRect(0, 0, 0, 200) << 0;
        QTest::newRow("terminal alone")
            << 1000 << false << false << QRect() << QRect(0, 0, 1000, 200) << -1;
    }
    void besideTerminalLaysOut()
    {
        QFETCH(int, width);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(QRect, files);
        QFETCH(QRect, terminal);
        QFETCH(int, line);
        TempSettings settings;
        Split beside(Qt::Horizontal, filled(Qt::green), filled(Qt::black), 280, 240,
                     settings.defaults(), Settings::FilesShare, 0.5);
        beside.resize(width, 200);
        beside.setPlace(left    ? Split::Place::Before
                        : right ? Split::Place::After
                                : Split::Place::Hidden);
        beside.show();
        QCOMPARE(beside.mainPart()->geometry(), terminal);
        QCOMPARE(beside.sidePart()->isVisible(), files.isValid());
        QCOMPARE(beside.line()->isVisible(), line >= 0);
        if (files.isValid()) {
            QCOMPARE(beside.sidePart()->geometry(), files);
            QCOMPARE(beside.line()->geometry(), QRect(line - 4, 0, 9, 200));
            QCOMPARE(beside.line()->isReversed(), right);
        }
    }

    // Only the middle row of pixels of the band is drawn: the parts show through the rest.
    void lineIsOnePixelInAnUnseenBand()
    {
        TempSettings settings;
        Split split(orientation(false), filled(Qt::red), filled(Qt::blue), 240, 240,
                    settings.defaults(), Settings::FilesServersShare, 0.5);
        split.resize(1000, 100);
        split.show();
        const QImage image = split.grab().toImage();
        for (int x = 496; x < 500; ++x)
            QCOMPARE(image.pixelColor(x, 50), QColor(Qt::red));
        for (int x = 501; x < 505; ++x)
            QCOMPARE(image.pixelColor(x, 50), QColor(Qt::blue));
        const QColor line = image.pixelColor(500, 50);
        QVERIFY(line != QColor(Qt::red) && line != QColor(Qt::blue));
        QCOMPARE(image.pixelColor(500, 0), line); // across the whole length
        QCOMPARE(image.pixelColor(500, 99), line);
    }

    // A drag moves the line as it goes and writes the share once, at its end, clamped to
    // 0.1 to 0.9 of the whole.
    void dragWritesOnce_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("share");
        QTest::newRow("right by 100") << false << 100 << 0.6;
        QTest::newRow("left by 100") << false << -100 << 0.4;
        QTest::newRow("down by 100") << true << 100 << 0.6;
        QTest::newRow("past 90 %") << false << 700 << 0.9;
        QTest::newRow("past 10 %") << false << -700 << 0.1;
        QTest::newRow("up past 10 %") << true << -700 << 0.1;
    }
    void dragWritesOnce()
    {
        QFETCH(bool, vertical);
        QFETCH(int, distance);
        QFETCH(double, share);
        TempSettings settings;
        Split split(orientation(vertical), filled(Qt::red), filled(Qt::blue), 20, 20,
                    settings.defaults(), Settings::FilesServersShare, 0.5);
        split.resize(1000, 1000);
        split.show();
        QSignalSpy writes(&settings.defaults(), &Defaults::changed);
        const auto along = [&](int d) { return vertical ? QPoint(0, d) : QPoint(d, 0); };
        const auto firstSize = [&] {
            return vertical ? split.first()->height() : split.first()->width();
        };

        drag(split.line(), {along(distance / 4), along(distance / 2), along(distance)}, false);
        QCOMPARE(split.share()->dragging(), share);
        QCOMPARE(firstSize(), qRound(1000 * share));
        QCOMPARE(writesOf(writes, Settings::FilesServersShare), 0);
        QVERIFY(!settings->contains(Settings::FilesServersShare));

        const QPoint end =
            split.line()->mapFromGlobal(split.line()->mapToGlobal(split.line()->rect().center()));
        QTest::mouseRelease(split.line(), Qt::LeftButton, {}, end);
        QCOMPARE(writesOf(writes, Settings::FilesServersShare), 1);
        QCOMPARE(split.share()->dragging(), std::nullopt);
        QCOMPARE(settings.reopen().number(Settings::FilesServersShare), share);
        QCOMPARE(firstSize(), qRound(1000 * share));
    }

    // With the file panel on the right the share is the panel's: moving the line right makes
    // it smaller.
    void reversedDrag()
    {
        TempSettings settings;
        settings->set(Settings::FilesShare, 0.3);
        Split beside(Qt::Horizontal, filled(Qt::green), filled(Qt::black), 100, 100,
                     settings.defaults(), Settings::FilesShare, 0.5);
        beside.resize(1000, 200);
        beside.show();
        beside.setPlace(Split::Place::After);
        QCOMPARE(beside.sidePart()->width(), 300);
        drag(beside.line(), {QPoint(40, 0), QPoint(100, 0)});
        QCOMPARE(settings.reopen().get(Settings::FilesShare), 0.2);
        QCOMPARE(beside.sidePart()->width(), 200);
        QCOMPARE(beside.mainPart()->width(), 799);
    }

    // A press and release without a move is no drag: nothing is written.
    void clickWritesNothing()
    {
        TempSettings settings;
        Split split(orientation(false), filled(Qt::red), filled(Qt::blue), 20, 20,
                    settings.defaults(), Settings::FilesServersShare, 0.5);
        split.resize(1000, 100);
        split.show();
        QSignalSpy writes(&settings.defaults(), &Defaults::changed);
        drag(split.line(), {});
        QCOMPARE(writes.size(), 0);
    }

    // A double click on the line sets the stored share back to 0.5.
    void doubleClickEvens()
    {
        TempSettings settings;
        settings->set(Settings::FilesShare, 0.8);
        Split beside(Qt::Horizontal, filled(Qt::green), filled(Qt::black), 280, 240,
                     settings.defaults(), Settings::FilesShare, 0.5);
        beside.resize(1000, 200);
        beside.show();
        beside.setPlace(Split::Place::Before);
        // The main part keeps its minimum of 240 beside the line.
        QCOMPARE(beside.sidePart()->width(), 759);
        QTest::mouseDClick(beside.line(), Qt::LeftButton);
        QCOMPARE(settings.reopen().get(Settings::FilesShare), 0.5);
        QCOMPARE(beside.sidePart()->width(), 500);
    }

    // Two splits on the same key follow each other's drags.
    void splitsOnOneKeyAgree()
    {
        TempSettings settings;
        Split one(orientation(false), filled(Qt::red), filled(Qt::blue), 20, 20,
                  settings.defaults(), Settings::FilesLocalShare, 0.5);
        Split two(orientation(false), filled(Qt::red), filled(Qt::blue), 20, 20,
                  settings.defaults(), Settings::FilesLocalShare, 0.5);
        one.resize(1000, 100);
        two.resize(500, 100);
        one.show();
        two.show();
        drag(one.line(), {QPoint(200, 0)}, false);
        QCOMPARE(two.first()->width(), 250); // not during the drag
        QTest::mouseRelease(one.line(), Qt::LeftButton);
        QCOMPARE(two.first()->width(), 350);
    }

    // The resize cursor while the pointer is over the band, and the cursor stack as it was
    // after every way out: leaving, the line hiding, the line going.
    void resizeCursorOverTheBand_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("side by side") << false << Qt::SizeHorCursor;
        QTest::newRow("stacked") << true << Qt::SizeVerCursor;
    }
    void resizeCursorOverTheBand()
    {
        QFETCH(bool, vertical);
        QFETCH(Qt::CursorShape, shape);
        TempSettings settings;
        auto split =
            std::make_unique<Split>(orientation(vertical), filled(Qt::red), filled(Qt::blue), 20,
                                    20, settings.defaults(), Settings::FilesServersShare, 0.5);
        split->resize(400, 400);
        split->show();
        QVERIFY(QTest::qWaitForWindowExposed(split.get()));
        QWindow *window = split->windowHandle();
        const QPoint band = split->line()->geometry().center();
        // 3 pixels off the line is still on the band; 10 is not.
        const QPoint onBand = band + (vertical ? QPoint(0, 3) : QPoint(3, 0));
        const QPoint away = band + (vertical ? QPoint(0, 10) : QPoint(10, 0));

        QTest::mouseMove(window, away);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        for (int round = 0; round < 3; ++round) {
            QTest::mouseMove(window, onBand);
            QTRY_VERIFY(split->line()->hovering());
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), shape);
            QTest::mouseMove(window, away);
            QTRY_VERIFY(!split->line()->hovering());
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        }

        QTest::mouseMove(window, onBand);
        QTRY_VERIFY(split->line()->hovering());
        split->line()->hide();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        split->line()->show();

        QTest::mouseMove(window, away);
        QTest::mouseMove(window, onBand);
        QTRY_VERIFY(split->line()->hovering());
        split.reset();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestSplitViews)
#include "tst_splitviews.moc"
