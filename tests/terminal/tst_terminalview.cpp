#include "ParserHold.h"
#include "QueuedEvents.h"
#include "ScreenText.h"
#include "ViewPixels.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/FrameClock.h"
#include "terminal/ui/TerminalView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <limits>

namespace {
// Takes the addresses the desktop would open, for the schemes a terminal link may have.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    OpenedUrls()
    {
        for (const QString &scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const QString &scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"),  QStringLiteral("ssh"),
                QStringLiteral("sftp"), QStringLiteral("mailto"), QStringLiteral("file")};
    }

public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

QMessageBox *openSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QLabel *informativeLabel(QMessageBox *box)
{
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
}

void clickRole(QMessageBox *box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == role)
            button->click();
    }
}

// A shown view of a session of its own, white on black, with a steady bar cursor in caret: for
// reading the pixels it draws.
struct DrawnView {
    explicit DrawnView(const QColor &caret)
    {
        view.setColors(Qt::white, Qt::black, caret);
        view.setCursorStyle(TerminalPrefs::CursorShape::Bar, false);
        view.resize(640, 400);
        view.show();
    }
    TerminalSession session;
    TerminalView view{&session};
};

QStringList shellEnvironment()
{
    return {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("PS1=$ "), QStringLiteral("HOME=/tmp")};
}
} // namespace

class TestTerminalView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which keys the terminal takes before the window's shortcuts see them.
    void keysTheProgramKeeps_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F) << true;
        QTest::newRow("Ctrl+Z") << QKeySequence(Qt::CTRL | Qt::Key_Z) << true;
        QTest::newRow("Alt+X") << QKeySequence(Qt::ALT | Qt::Key_X) << true;
        QTest::newRow("F3") << QKeySequence(Qt::Key_F3) << true;
        QTest::newRow("Shift+F3") << QKeySequence(Qt::SHIFT | Qt::Key_F3) << true;
        QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << true;
        // The file lists' Refresh and Rename: a program in the terminal has its own use for them.
        QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << true;
        QTest::newRow("F2") << QKeySequence(Qt::Key_F2) << true;
        QTest::newRow("Ctrl+Shift+C") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) << true;
        QTest::newRow("Ctrl+Alt+X") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X) << true;
        // Window commands.
        QTest::newRow("Ctrl+Alt+I") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I) << false;
        QTest::newRow("Ctrl+Alt+F") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F) << false;
        QTest::newRow("Ctrl+Shift+D") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D) << false;
        QTest::newRow("Ctrl+Shift+F") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << false;
    }

    void keysTheProgramKeeps()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, kept);
        TerminalSession session;
        TerminalView view(&session);
        const QKeyCombination combination = keys[0];
        QKeyEvent override(QEvent::ShortcutOverride, combination.key(),
                           combination.keyboardModifiers());
        override.ignore();
        QCoreApplication::sendEvent(&view, &override);
        QCOMPARE(override.isAccepted(), kept);
    }

    void runsAShellAndShowsItsOutput()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY2(session.start(QStringLiteral("/bin/sh"), {}, shellEnvironment()),
                 qPrintable(session.errorString()));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("$")));
        QTest::keyClicks(&view, QStringLiteral("echo sum=$((6*7))"));
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY2(screenText(*view.emulator()).contains(QStringLiteral("sum=42")),
                     qPrintable(screenText(*view.emulator())));

        // Resizing tells the program.
        const int columns = view.emulator()->columns();
        view.resize(400, 300);
        QTRY_VERIFY(view.emulator()->columns() < columns);
        QTest::keyClicks(&view, QStringLiteral("stty size"));
        QTest::keyClick(&view, Qt::Key_Return);
        const QString size =
            QStringLiteral("%1 %2").arg(view.emulator()->rows()).arg(view.emulator()->columns());
        QTRY_VERIFY2(screenText(*view.emulator()).contains(size),
                     qPrintable(screenText(*view.emulator())));

        // Ctrl keys go to the program.
        QSignalSpy finished(&session, &TerminalSession::closed);
        QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(finished.wait(QuillmereTryMs));
        QCOMPARE(finished.first().at(0).value<std::optional<int>>(), std::optional<int>(0));
    }

    // A view taken out of one window and put into another draws the same session; the
    // program runs on without noticing.
    void movesBetweenWindowsWhileTheProgramRuns()
    {
        TerminalSession session;
        QSignalSpy closed(&session, &TerminalSession::closed);
        QWidget first;
        QWidget second;
        first.resize(640, 400);
        second.resize(500, 300);
        auto *view = new TerminalView(&session, &first);
        view->resize(640, 400);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(session.start(QStringLiteral("/bin/sh"), {}, shellEnvironment()));
        session.send(QStringLiteral("echo before-$((1+1))\r"));
        QTRY_VERIFY(screenText(*session.emulator()).contains(QStringLiteral("before-2")));

        const int columns = session.emulator()->columns();
        view->setParent(&second);
        view->resize(500, 300);
        view->show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        first.close();
        QCOMPARE(view->window(), &second);
        QTest::keyClicks(view, QStringLiteral("echo after-$((2+2))"));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY2(screenText(*session.emulator()).contains(QStringLiteral("after-4")),
                     qPrintable(screenText(*session.emulator())));
        QVERIFY(screenText(*session.emulator()).contains(QStringLiteral("before-2")));
        QVERIFY(session.isRunning());
        QCOMPARE(closed.size(), 0);
        // The new size reached the program.
        QTRY_VERIFY(session.emulator()->columns() < columns);
        session.send(QStringLiteral("stty size\r"));
        const QString size = QStringLiteral("%1 %2")
                                 .arg(session.emulator()->rows())
                                 .arg(session.emulator()->columns());
        QTRY_VERIFY2(screenText(*session.emulator()).contains(size),
                     qPrintable(screenText(*session.emulator())));
        delete view;
        QVERIFY(session.isRunning()); // the view goes, the program does not
    }

    void selectsCopiesAndFinds()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("first line\r\nneedle in the hay\r\nlast line\r\n"));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("needle")));

        QVERIFY(view.find(QStringLiteral("needle")));
        QCOMPARE(view.selectedText(), QStringLiteral("needle"));
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("needle"));
        QVERIFY(!view.find(QStringLiteral("absent")));

        // Dragging over the second line selects it.
        const QSize cell = view.cellSize();
        const QPoint from(1, cell.height() + cell.height() / 2);
        const QPoint to(cell.width() * 5 + 1, from.y());
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        QCOMPARE(view.selectedText(), QStringLiteral("needle"));
    }

    // The Edit menu's actions: Select All takes the scrollback and the screen down to the
    // last line with text; Copy is there while something is selected, Paste while the
    // clipboard has text; nothing else.
    void editActions()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        for (int line = 1; line <= 60; ++line)
            lines << QStringLiteral("line %1").arg(line);
        session.printText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("line 60")));
        QVERIFY(view.emulator()->firstLine() < view.emulator()->screenTop());
        QGuiApplication::clipboard()->clear();

        using Action = EditTarget::Action;
        auto available = [&view] {
            QStringList names;
            for (const auto &[action, name] :
                 {std::pair{Action::Undo, "undo"}, std::pair{Action::Redo, "redo"},
                  std::pair{Action::Cut, "cut"}, std::pair{Action::Copy, "copy"},
                  std::pair{Action::Paste, "paste"}, std::pair{Action::Delete, "delete"},
                  std::pair{Action::SelectAll, "select all"}}) {
                if (EditTarget::available(&view, action))
                    names << QString::fromLatin1(name);
            }
            return names;
        };
        QCOMPARE(available(), QStringList{QStringLiteral("select all")});

        EditTarget::perform(&view, Action::SelectAll);
        QCOMPARE(view.selectedText(), lines.join(QLatin1Char('\n')));
        QCOMPARE(available(), (QStringList{QStringLiteral("copy"), QStringLiteral("select all")}));
        EditTarget::perform(&view, Action::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
        QCOMPARE(available(), (QStringList{QStringLiteral("copy"), QStringLiteral("paste"),
                                           QStringLiteral("select all")}));
    }

    // When the screen scrolls, the rows that only moved keep their pixels, moved, and only
    // the rows that came in are drawn: what shows is the same, pixel for pixel, as a paint of
    // the whole screen, for the whole screen and for a scroll region with a line kept above
    // and below it.
    void movedRowsMatchAWholePaint_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("region");
        QTest::newRow("40x120") << 40 << 120 << false;
        QTest::newRow("100x300") << 100 << 300 << false;
        QTest::newRow("40x120 region") << 40 << 120 << true;
        QTest::newRow("100x300 region") << 100 << 300 << true;
    }
    void movedRowsMatchAWholePaint()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, region);
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(QColor(0xf8, 0xf8, 0xf2), QColor(0x28, 0x2a, 0x36), Qt::white);
        const QSize cell = view.cellSize();
        view.resize(cell.width() * columns + view.findChild<QScrollBar *>()->sizeHint().width(),
                    cell.height() * rows);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.emulator()->rows(), rows);
        QCOMPARE(view.emulator()->columns(), columns);
        // Colours, bold, italic, underline, reverse, wide characters, combining marks, a link.
        const auto line = [columns](int n) {
            QString text =
                QStringLiteral("\x1b[3%1m%2\x1b[m \x1b[1mbold\x1b[22m \x1b[3mitalic\x1b[23m "
                               "\x1b[4;3%3munder\x1b[m 漢字かな e\u0301a\u0308 "
                               "\x1b[7mreverse\x1b[m \x1b[48;5;%4m bg \x1b[m "
                               "\x1b]8;;https://example.com/\x1b\\link\x1b]8;;\x1b\\ "
                               "\x1b[38;2;200;120;%5m─│┼→\x1b[m")
                    .arg(n % 8)
                    .arg(n, 5)
                    .arg((n + 3) % 8)
                    .arg(17 + n % 200)
                    .arg(n % 256);
            while (text.size() < columns + 40) // shorter than a row: no wrapping
                text += QStringLiteral(" %1\x1b[9mstruck\x1b[m").arg(n * 7 % 1000);
            return text;
        };
        QString start = QStringLiteral("\x1b[?25l"); // no cursor, which blinks
        if (region) {
            start += QStringLiteral("\x1b[1;1H\x1b[44mtop line\x1b[K\x1b[m\x1b[%1;1H\x1b[45m"
                                    "bottom line\x1b[K\x1b[m\x1b[2;%2r\x1b[2;1H")
                         .arg(rows)
                         .arg(rows - 1);
        }
        int next = 0;
        for (; next < rows + 5; ++next)
            start += line(next) + QStringLiteral("\r\n");
        PaintedAreas painted(&view);
        // All that is drawn after the screen changed, until nothing more is (a large screen
        // drawn anew takes several paints).
        const auto drawnAfter = [&](const QString &text) {
            painted.areas.clear();
            painted.region = {};
            session.printText(text);
            if (!QTest::qWaitFor([&] { return !painted.areas.isEmpty(); }, QuillmereTryMs) ||
                !painted.settle())
                return QRegion();
            return painted.region;
        };
        // Whether the window shows what a whole paint shows (a grab draws the whole screen at
        // once, as the parser has it then). Each look compares whole images, which is quick:
        // on a busy machine the rows a paint left for the next frames can take many looks.
        QImage moved;
        QImage whole;
        const auto matches = [&](const QImage &wholePaint) {
            moved = shownPixels(view);
            whole = wholePaint;
            return moved == whole;
        };
        const auto difference = [&] {
            if (moved.size() != whole.size())
                return QStringLiteral("the window is %1x%2, a whole paint %3x%4")
                    .arg(moved.width())
                    .arg(moved.height())
                    .arg(whole.width())
                    .arg(whole.height());
            int differing = 0;
            QPoint first;
            for (int y = 0; y < moved.height(); ++y) {
                for (int x = 0; x < moved.width(); ++x) {
                    if (moved.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                        first = {x, y};
                }
            }
            return QStringLiteral("%1 pixels differ, the first at %2,%3")
                .arg(differing)
                .arg(first.x())
                .arg(first.y());
        };
        QVERIFY(!drawnAfter(start).isEmpty());
        // Every row is drawn before the screen scrolls (rows still to draw move no pixels). A
        // view of its own draws the screen whole for the comparison: a grab of this one would
        // draw all of its rows again.
        TerminalSession sameSession;
        TerminalView same(&sameSession);
        same.setColors(QColor(0xf8, 0xf8, 0xf2), QColor(0x28, 0x2a, 0x36), Qt::white);
        same.resize(view.size());
        same.grab(); // a hidden widget takes its size (its screen's) at its first paint
        QCOMPARE(same.emulator()->columns(), columns);
        sameSession.printText(start);
        const QImage started = same.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTRY_VERIFY2_WITH_TIMEOUT(matches(started), qPrintable(difference()), QuillmereTryMs);
        QVERIFY(painted.settle());

        QString more;
        for (const int end = next + 3; next < end; ++next)
            more += line(next) + QStringLiteral("\r\n");
        const QRegion drawn = drawnAfter(more);
        QVERIFY(!drawn.isEmpty());
        // Three new rows, and the two at the moved rows' edges, were drawn: far from all.
        qint64 drawnPixels = 0;
        for (const QRect &area : drawn)
            drawnPixels += qint64(area.width()) * area.height();
        QVERIFY2(drawnPixels * 4 < qint64(view.width()) * view.height(),
                 qPrintable(QStringLiteral("%1 rows' worth drawn")
                                .arg(double(drawnPixels) / view.width() / cell.height())));

        // The window ends up as a whole paint, once the rows left for the next frames are
        // drawn; nothing else draws meanwhile.
        QTRY_VERIFY2_WITH_TIMEOUT(
            matches(view.grab().toImage().convertToFormat(QImage::Format_RGB32)),
            qPrintable(difference()), QuillmereTryMs);
    }

    // Views of one window whose screens scroll in the same frame move their pixels one after
    // the other, with the window painted once for all of them: each ends up showing what a
    // whole paint of it shows, round after round.
    void viewsOfOneWindowScrollingTogether()
    {
        std::vector<std::unique_ptr<TerminalSession>> sessions; // outlive the views
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QList<TerminalView *> views;
        for (int i = 0; i < 3; ++i) {
            sessions.push_back(std::make_unique<TerminalSession>());
            auto *view = new TerminalView(sessions.back().get());
            view->setCursorStyle(TerminalPrefs::CursorShape::Block, false);
            const QSize cell = view->cellSize();
            view->setFixedSize(cell.width() * 60 +
                                   view->findChild<QScrollBar *>()->sizeHint().width(),
                               cell.height() * 20);
            layout->addWidget(view);
            views << view;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shown = [&](TerminalView *view) {
            return window.screen()
                ->grabWindow(window.winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32)
                .copy(view->geometry());
        };
        const auto whole = [](TerminalView *view) {
            return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        std::vector<std::unique_ptr<PaintedAreas>> painted;
        for (TerminalView *view : views)
            painted.push_back(std::make_unique<PaintedAreas>(view));
        int line = 0;
        for (int round = 0; round < 4; ++round) {
            for (const auto &areas : painted)
                areas->region = {};
            // The same pass of the event loop: their frames come at the same tick.
            for (int i = 0; i < int(sessions.size()); ++i) {
                QString text;
                for (int n = 0; n < (round == 0 ? 25 : 3 + i); ++n, ++line)
                    text += QStringLiteral("\x1b[3%1mview %2 line %3 \x1b[7m%4\x1b[m\r\n")
                                .arg(line % 8)
                                .arg(i)
                                .arg(line)
                                .arg(QString(line % 40, QLatin1Char('#')));
                sessions[size_t(i)]->printText(text);
            }
            for (const auto &areas : painted)
                QVERIFY(QTest::qWaitFor([&] { return !areas->region.isEmpty(); }, QuillmereTryMs) &&
                        areas->settle());
            // Past the first screenful the rows moved: few were drawn.
            for (size_t i = 0; round > 0 && i < painted.size(); ++i) {
                qint64 drawn = 0;
                for (const QRect &area : painted[i]->region)
                    drawn += qint64(area.width()) * area.height();
                QVERIFY2(drawn * 2 < qint64(views[i]->width()) * views[i]->height(),
                         qPrintable(QStringLiteral("round %1, view %2").arg(round).arg(i)));
            }
            for (int i = 0; i < int(views.size()); ++i)
                QTRY_VERIFY2(shown(views[i]) == whole(views[i]),
                             qPrintable(QStringLiteral("round %1, view %2").arg(round).arg(i)));
        }
    }

    // Views of one window flooded at once: the copies their parsers make while at work are
    // shown at the next frame, all views' in one paint of the window; once the floods stop,
    // each view shows its screen as its program left it.
    void viewsOfOneWindowShowTheEndOfTheirFloods()
    {
        std::vector<std::unique_ptr<TerminalSession>> sessions; // outlive the views
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QList<TerminalView *> views;
        QList<std::shared_ptr<QSignalSpy>> closed;
        for (int i = 0; i < 3; ++i) {
            sessions.push_back(std::make_unique<TerminalSession>());
            auto *view = new TerminalView(sessions.back().get());
            view->setCursorStyle(TerminalPrefs::CursorShape::Block, false);
            const QSize cell = view->cellSize();
            view->setFixedSize(cell.width() * 80 +
                                   view->findChild<QScrollBar *>()->sizeHint().width(),
                               cell.height() * 24);
            layout->addWidget(view);
            views << view;
            closed << std::make_shared<QSignalSpy>(sessions.back().get(), &TerminalSession::closed);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < int(sessions.size()); ++i)
            QVERIFY(sessions[size_t(i)]->start(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("seq -f \"\033[3%1;1mview %1 line %g\" 1 30000; "
                                "printf '\033[mthe end of %1'")
                     .arg(i + 1)},
                shellEnvironment()));
        for (const auto &spy : closed)
            QVERIFY(!spy->isEmpty() || spy->wait(30000));
        for (int i = 0; i < int(views.size()); ++i) {
            QTRY_VERIFY(screenText(*views[i]->emulator())
                            .contains(QStringLiteral("the end of %1").arg(i + 1)));
            QTRY_VERIFY2(window.screen()
                                 ->grabWindow(window.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(views[i]->geometry()) ==
                             views[i]->grab().toImage().convertToFormat(QImage::Format_RGB32),
                         qPrintable(QStringLiteral("view %1").arg(i)));
        }
    }

    void showsTheEndOfAFlood_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("24x80") << 24 << 80;
        QTest::newRow("100x300") << 100 << 300;
    }
    // Output that floods in is drawn at the display's frames, not as it comes; once it stops,
    // the window shows the screen as the program left it.
    void showsTheEndOfAFlood()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        TerminalSession session;
        TerminalView view(&session);
        showSized(view, rows, columns);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.emulator()->columns(), columns);
        QSignalSpy closed(&session, &TerminalSession::closed);
        QVERIFY2(session.start(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"),
                                QStringLiteral("seq -f '\033[3%g;1mline of the flood' 1 7 "
                                               "20000; printf '\033[mthe end'")},
                               shellEnvironment()),
                 qPrintable(session.errorString()));
        QVERIFY(closed.wait(QuillmereTryMs));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("the end")));
        QTRY_VERIFY(shownPixels(view) == wholePaint(view));
    }

    // A paint that finds the frame's drawing time used up draws a band of rows and leaves the
    // others as they were for the next frames, which draw them (a grab meanwhile draws only
    // itself): the window ends up as a whole paint. A small screen too is drawn in more than
    // one band: a window of many such views would otherwise draw each whole in every frame.
    void rowsLeftForTheNextFrameAreDrawnThen_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("60x120") << 60 << 120;
        QTest::newRow("24x80") << 24 << 80;
    }
    void rowsLeftForTheNextFrameAreDrawnThen()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        TerminalSession session;
        TerminalView view(&session);
        showSized(view, rows, columns);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto screenful = [rows, columns](const QString &word) {
            QString text = QStringLiteral("\x1b[H");
            for (int row = 0; row < rows - 1; ++row)
                text += QStringLiteral("\x1b[4%1m%2 %3 \x1b[m%4\r\n")
                            .arg(row % 8)
                            .arg(word)
                            .arg(row)
                            .arg(QString(columns - 20, QLatin1Char('x')));
            return text;
        };
        session.printText(screenful(QStringLiteral("row")));
        QTRY_VERIFY(shownPixels(view) == wholePaint(view));

        // Every row changes, and the window paints with nothing left of this frame's drawing
        // time (the paint copies the screen anew). The time stays used up until the frame
        // ends: a paint that comes after the frame's end (this thread kept from running by a
        // busy machine) starts a frame of its own and draws every row. Whether the paint came
        // within the frame is known afterwards, from the clock: such a try is made again.
        constexpr qint64 UsedUp = std::numeric_limits<int>::max();
        QImage cut;
        QImage whole;
        bool withinFrame = false;
        for (int attempt = 1; attempt <= 5 && !withinFrame; ++attempt) {
            session.printText(screenful(QStringLiteral("line%1").arg(attempt)));
            FrameClock::instance().drew(UsedUp);
            view.repaint();
            withinFrame = FrameClock::instance().drawingLeftNs() < -UsedUp / 2;
            cut = shownPixels(view);
            whole = wholePaint(view);
            QTRY_VERIFY(shownPixels(view) == wholePaint(view));
        }
        QVERIFY2(withinFrame, "No paint came within the frame whose drawing time was used up.");
        // The first row is drawn; rows below it are not yet.
        const int cellHeight = view.cellSize().height();
        QCOMPARE(cut.copy(0, 0, cut.width(), cellHeight),
                 whole.copy(0, 0, whole.width(), cellHeight));
        QVERIFY(cut != whole);
    }

    // Qt paints the rows asked for since its last paint at once: the top and the bottom row
    // span the view, but the rows between them are not in the paint, which draws them from the
    // copy it has (with the frame's drawing time left, or used up). The rows that changed show
    // at the next frames: the window ends up as a whole paint.
    void rowsFarApartInOnePaint_data()
    {
        QTest::addColumn<bool>("timeUsedUp");
        QTest::newRow("time left") << false;
        QTest::newRow("time used up") << true;
    }
    void rowsFarApartInOnePaint()
    {
        QFETCH(bool, timeUsedUp);
        TerminalSession session;
        TerminalView view(&session);
        showSized(view, 30, 80);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto screenful = [](const QString &word) {
            QString text = QStringLiteral("\x1b[?25l");
            for (int row = 1; row <= 30; ++row)
                text += QStringLiteral("\x1b[%1;1H%2 %1").arg(row).arg(word);
            return text;
        };
        session.printText(screenful(QStringLiteral("row")));
        QTRY_VERIFY(shownPixels(view) == wholePaint(view));

        // Every row changes; before the next frame, the top and the bottom row are painted.
        session.printText(screenful(QStringLiteral("line")));
        if (timeUsedUp)
            FrameClock::instance().drew(std::numeric_limits<int>::max());
        const int cellHeight = view.cellSize().height();
        view.repaint(QRegion(0, 0, view.width(), cellHeight) +
                     QRegion(0, 29 * cellHeight, view.width(), view.height() - 29 * cellHeight));
        QTRY_VERIFY(shownPixels(view) == wholePaint(view));
    }

    // The screen is copied out of the session and only the rows that changed are drawn
    // again; a grab shows the screen as it is now.
    void redrawsOnlyTheRowsThatChanged()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(Qt::white, Qt::black, Qt::white);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintedAreas painted(&view);
        session.printText(QStringLiteral("one\r\ntwo\r\nthree"));
        QTRY_VERIFY(!painted.areas.isEmpty());
        QVERIFY(painted.settle());
        painted.region = {};
        // Row 1 changes, and the cursor moves from row 2 to row 1.
        session.printText(QStringLiteral("\x1b[2;1HTWO"));
        QTRY_VERIFY(!painted.areas.isEmpty());
        QVERIFY(painted.settle());
        const int row = view.cellSize().height();
        const QRect bounds = painted.region.boundingRect();
        QVERIFY2(bounds.top() >= row && bounds.bottom() < 3 * row,
                 qPrintable(QStringLiteral("%1 to %2, rows of %3")
                                .arg(bounds.top())
                                .arg(bounds.bottom())
                                .arg(row)));

        // No event loop in between: the grab copies the screen anew.
        session.printText(QStringLiteral("\x1b[1;1H\x1b[7m  \x1b[m"));
        const QImage image = view.grab().toImage();
        QCOMPARE(image.pixelColor(view.cellSize().width() / 2, row / 2), QColor(Qt::white));
    }

    // Concealed text is not drawn; faint text is drawn dimmer than plain text.
    void drawsFaintAndConcealedText()
    {
        DrawnView drawn(Qt::white);
        TerminalSession &session = drawn.session;
        TerminalView &view = drawn.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("\x1b[8mWWWW\x1b[m\r\n\x1b[2mWWWW\x1b[m\r\nWWWW\r\n"));
        const QImage image = view.grab().toImage();
        const QSize cell = view.cellSize();
        // The brightest pixel of a row's four cells.
        const auto brightest = [&](int row) {
            int most = 0;
            for (int y = row * cell.height(); y < (row + 1) * cell.height(); ++y)
                for (int x = 0; x < 4 * cell.width(); ++x)
                    most = qMax(most, qGray(image.pixel(x, y)));
            return most;
        };
        QCOMPARE(brightest(0), 0);
        QVERIFY2(brightest(1) > 0 && brightest(1) < 160, qPrintable(QString::number(brightest(1))));
        QVERIFY2(brightest(2) > 200, qPrintable(QString::number(brightest(2))));
    }

    // Wide characters, emoji and a character the terminal's font lacks, which its own glyphs
    // can't place cell by cell, come out as the text layout draws them, on the baseline of
    // the text beside them, and again alike when the screen is drawn once more.
    void drawsWideTextAsTheLayoutDoes()
    {
        DrawnView drawn(Qt::black);
        TerminalSession &session = drawn.session;
        TerminalView &view = drawn.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString wide = QStringLiteral("\u65e5"), emoji = QString::fromUcs4(U"\U0001F642");
        const QString lacking = QStringLiteral("\u0e01"); // Thai, one cell wide
        session.printText(QStringLiteral("\r\nM") + wide + emoji + QStringLiteral("M") + lacking +
                          QStringLiteral("M\r\n"));
        const QSize cell = view.cellSize();
        const QRect line(0, cell.height(), 8 * cell.width(), cell.height());
        const QImage first = view.grab().toImage().copy(line);

        // The same cells drawn with QPainter::drawText on one baseline.
        QFont font = view.terminalFont();
        font.setStyleHint(QFont::TypeWriter);
        font.setKerning(false);
        QImage expected(line.size() + QSize(0, cell.height()), first.format());
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(Qt::white);
            const int baseline = cell.height();
            painter.drawText(QPointF(0, baseline), QStringLiteral("M"));
            painter.drawText(QPointF(cell.width(), baseline), wide);
            painter.drawText(QPointF(3 * cell.width(), baseline), emoji);
            painter.drawText(QPointF(5 * cell.width(), baseline), QStringLiteral("M"));
            painter.drawText(QPointF(6 * cell.width(), baseline), lacking);
            painter.drawText(QPointF(7 * cell.width(), baseline), QStringLiteral("M"));
        }
        // The rows where the first M has ink, in an image.
        const auto inkTop = [&](const QImage &image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    if (qGray(image.pixel(x, y)) > 0)
                        return y;
            return -1;
        };
        const int shift = inkTop(expected) - inkTop(first);
        QVERIFY(inkTop(first) >= 0 && shift >= 0);
        int inked = 0;
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x) {
                const QRgb drawn = first.pixel(x, y);
                const QRgb wanted = expected.pixel(x, y + shift);
                if (((x >= cell.width() && x < 5 * cell.width()) ||
                     (x >= 6 * cell.width() && x < 7 * cell.width())) &&
                    qGray(drawn) > 0)
                    ++inked;
                QVERIFY2(drawn == wanted, qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                                         .arg(x)
                                                         .arg(y)
                                                         .arg(drawn, 0, 16)
                                                         .arg(wanted, 0, 16)));
            }
        }
        QVERIFY(inked > 0);
        view.update();
        QCOMPARE(view.grab().toImage().copy(line), first);
    }

    // Backgrounds and underlines or strike lines are drawn a stretch of one colour at a time:
    // each cell still gets its own colour where the colours change, and no fill covers a
    // line.
    void drawsEachCellsBackgroundAndUnderline()
    {
        DrawnView drawn(Qt::black);
        TerminalSession &session = drawn.session;
        TerminalView &view = drawn.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("\r\n\x1b[48;2;255;0;0m  \x1b[48;2;0;0;255m \x1b[m"
                                         "\x1b[4;38;2;255;0;0m..\x1b[38;2;0;255;0m.\x1b[m\r\n"
                                         // Strike lines changing over one background.
                                         "\x1b[48;2;0;0;255;9;38;2;255;0;0m..\x1b[38;2;0;255;0m."
                                         "\x1b[m\x1b[10;40H"));
        const QImage image = view.grab().toImage();
        const QSize cell = view.cellSize();
        const int middle = cell.height() + cell.height() / 2;
        QCOMPARE(image.pixelColor(cell.width() / 2, middle), QColor(Qt::red));
        QCOMPARE(image.pixelColor(cell.width() + cell.width() / 2, middle), QColor(Qt::red));
        QCOMPARE(image.pixelColor(2 * cell.width() + cell.width() / 2, middle), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(3 * cell.width() + cell.width() / 2, middle), QColor(Qt::black));
        // The lines reach each cell's left edge, where the dots don't (the cursor is away),
        // and stay inside their row (the font here leaves the underline little room below
        // the baseline).
        const auto lineColors = [&](int row, int column) {
            QSet<QRgb> colors;
            for (int y = row * cell.height(); y < (row + 1) * cell.height(); ++y)
                colors << image.pixel(column * cell.width(), y);
            return colors;
        };
        // Row 1 from column 3, row 2 from column 0: red, red, green.
        for (const auto &[row, first] : {std::pair{1, 3}, std::pair{2, 0}}) {
            for (const int column : {first, first + 1}) {
                QVERIFY(lineColors(row, column).contains(QColor(Qt::red).rgb()));
                QVERIFY(!lineColors(row, column).contains(QColor(Qt::green).rgb()));
            }
            QVERIFY(lineColors(row, first + 2).contains(QColor(Qt::green).rgb()));
            QVERIFY(!lineColors(row, first + 2).contains(QColor(Qt::red).rgb()));
        }
    }

    // A cell's look is worked out again only where its pen changes: pens that differ but
    // give the same colours draw alike, and each change that gives other colours shows from
    // its cell on.
    void cellsTakeTheLookOfTheirOwnPen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QColor>>("backgrounds");
        const QColor red(Qt::red), blue(Qt::blue), black(Qt::black), white(Qt::white);
        QTest::newRow("the same colour from other pens")
            << QStringLiteral("\x1b[48;2;255;0;0m \x1b[48;5;196m \x1b[1m \x1b[22;48;2;0;0;255m ")
            << QList<QColor>{red, red, red, blue};
        QTest::newRow("reversed after the same colours")
            << QStringLiteral("\x1b[48;2;0;0;255m \x1b[7m \x1b[27m ")
            << QList<QColor>{blue, white, blue};
        QTest::newRow("back to the default background")
            << QStringLiteral("\x1b[48;2;255;0;0m  \x1b[49m \x1b[41m ")
            << QList<QColor>{red, red, black, TerminalColors::xterm(1)};
    }
    void cellsTakeTheLookOfTheirOwnPen()
    {
        QFETCH(QString, text);
        QFETCH(QList<QColor>, backgrounds);
        DrawnView drawn(Qt::black);
        QVERIFY(QTest::qWaitForWindowExposed(&drawn.view));
        drawn.session.printText(QStringLiteral("\r\n") + text +
                                QStringLiteral("\x1b[m\x1b[10;40H"));
        const QImage image = drawn.view.grab().toImage();
        const QSize cell = drawn.view.cellSize();
        for (int column = 0; column < int(backgrounds.size()); ++column)
            QCOMPARE(image.pixelColor(column * cell.width() + cell.width() / 2,
                                      cell.height() + cell.height() / 2),
                     backgrounds[column]);
    }

    // The cursor the program asks for (DECSCUSR) wins over the user's; a reverse-video
    // screen (DECSCNM) swaps the default colours.
    void drawsTheProgramsCursorAndReverseVideo()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(Qt::white, Qt::black, Qt::red);
        view.setCursorStyle(TerminalPrefs::CursorShape::Block, false);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
        QTRY_VERIFY(view.hasFocus());
        const QSize cell = view.cellSize();
        const int middle = cell.height() / 2;
        QImage image = view.grab().toImage();
        QCOMPARE(image.pixelColor(cell.width() - 2, middle), QColor(Qt::red)); // block

        session.printText(QStringLiteral("\x1b[6 q")); // steady bar
        image = view.grab().toImage();
        QCOMPARE(image.pixelColor(0, middle), QColor(Qt::red));
        QCOMPARE(image.pixelColor(cell.width() - 2, middle), QColor(Qt::black));

        session.printText(QStringLiteral("\x1b[?5h"));
        image = view.grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 3), QColor(Qt::white));
        session.printText(QStringLiteral("\x1b[?5l"));
        image = view.grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 3), QColor(Qt::black));
    }

    // A translucent background (window opacity) replaces the last frame rather than
    // blending over it.
    void translucentBackgroundReplacesTheLastFrame()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(Qt::white, QColor(0, 0, 0, 0), Qt::white);
        view.resize(320, 200);
        QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        session.printText(QStringLiteral("WWWW\x1b[?25l"));
        view.render(&frame);
        const QSize cell = view.cellSize();
        const auto brightest = [&] {
            int most = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < 4 * cell.width(); ++x)
                    most = qMax(most, qAlpha(frame.pixel(x, y)));
            return most;
        };
        QVERIFY(brightest() > 200);
        session.printText(QStringLiteral("\x1b[2J"));
        view.render(&frame);
        QCOMPARE(brightest(), 0);
    }

    // Detected addresses and OSC 8 links open with a click (hover) or a Ctrl-click
    // (modifier), as the link settings say; an OSC 8 link whose text is not its address asks
    // first.
    void opensLinks_data()
    {
        QTest::addColumn<int>("mode");      // TerminalView::LinkMode
        QTest::addColumn<int>("highlight"); // TerminalView::LinkHighlight
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("opened");
        using View = TerminalView;
        const int detect = int(View::LinkMode::Detect),
                  modifier = int(View::LinkHighlight::Modifier),
                  hover = int(View::LinkHighlight::Hover);
        const QString detected = QStringLiteral("https://example.com/a_b?c=1");
        const QString explicitLink = QStringLiteral("https://example.org/x");
        QTest::newRow("modifier, plain click") << detect << modifier << 0 << false << QString();
        QTest::newRow("modifier, Ctrl-click") << detect << modifier << 0 << true << detected;
        QTest::newRow("hover, plain click") << detect << hover << 0 << false << detected;
        QTest::newRow("OSC 8") << detect << modifier << 1 << true << explicitLink;
        QTest::newRow("explicit only: no detection")
            << int(View::LinkMode::Explicit) << modifier << 0 << true << QString();
        QTest::newRow("explicit only: OSC 8")
            << int(View::LinkMode::Explicit) << modifier << 1 << true << explicitLink;
        QTest::newRow("off") << int(View::LinkMode::Off) << hover << 1 << true << QString();
    }
    void opensLinks()
    {
        QFETCH(int, mode);
        QFETCH(int, highlight);
        QFETCH(int, row);
        QFETCH(bool, control);
        QFETCH(QString, opened);
        OpenedUrls urls;
        TerminalSession session;
        TerminalView view(&session);
        view.setLinkMode(TerminalView::LinkMode(mode));
        view.setLinkHighlight(TerminalView::LinkHighlight(highlight));
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("see https://example.com/a_b?c=1 here\r\n"
                                         "\x1b]8;;https://example.org/x\x1b\\label\x1b]8;;\x1b\\"));
        const QSize cell = view.cellSize();
        // Inside the address on the first row, inside "label" on the second.
        const QPoint at(cell.width() * (row == 0 ? 6 : 2) + 1,
                        cell.height() * row + cell.height() / 2);
        QTest::mouseClick(&view, Qt::LeftButton,
                          control ? Qt::ControlModifier : Qt::KeyboardModifiers(), at);
        if (!opened.isEmpty() && row == 1) {
            QMessageBox *sheet = openSheet();
            QVERIFY(sheet);
            QVERIFY(urls.opened.isEmpty());
            QCOMPARE(informativeLabel(sheet)->text(), opened);
            clickRole(sheet, QMessageBox::AcceptRole);
        }
        QVERIFY(!openSheet());
        QCOMPARE(urls.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // What a click on a link opens: addresses a handler could take for ssh options never,
    // mail attachments are dropped, and an OSC 8 link whose text differs shows its target
    // first (here refused).
    void linksOpenAsThePolicySays_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("asked"); // the target shown in the question, if any
        QTest::addColumn<QString>("opened");
        QTest::newRow("ssh user as an option")
            << "ssh://-oProxyCommand=x@host" << QString() << QString();
        QTest::newRow("ssh host as an option") << "ssh://user@-host" << QString() << QString();
        QTest::newRow("ssh") << "ssh://ok@host" << QString() << "ssh://ok@host";
        QTest::newRow("mailto attachment")
            << "mailto:a@b?attach=/etc/passwd&subject=x" << QString() << "mailto:a@b?subject=x";
        QTest::newRow("OSC 8 showing its own address")
            << "\x1b]8;;https://example.org/x\x1b\\https://example.org/x\x1b]8;;\x1b\\" << QString()
            << "https://example.org/x";
        QTest::newRow("OSC 8 showing another address")
            << "\x1b]8;;https://bank.example.evil/\x1b\\https://bank.example/\x1b]8;;\x1b\\"
            << "https://bank.example.evil/"
            << "https://bank.example.evil/";
        QTest::newRow("OSC 8 to an option-like host")
            << "\x1b]8;;ssh://-oProxyCommand=x@h\x1b\\docs\x1b]8;;\x1b\\" << QString() << QString();
    }
    void linksOpenAsThePolicySays()
    {
        QFETCH(QString, printed);
        QFETCH(QString, asked);
        QFETCH(QString, opened);
        OpenedUrls urls;
        TerminalSession session;
        TerminalView view(&session);
        view.setLinkHighlight(TerminalView::LinkHighlight::Hover);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(printed);
        const QPoint at(view.cellSize().width() * 2 + 1, view.cellSize().height() / 2);
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        if (!asked.isEmpty()) {
            QMessageBox *sheet = openSheet();
            QVERIFY(sheet);
            QVERIFY(urls.opened.isEmpty());
            QCOMPARE(informativeLabel(sheet)->text(), asked);
            QCOMPARE(informativeLabel(sheet)->textFormat(), Qt::PlainText);
            clickRole(sheet, QMessageBox::AcceptRole);
        }
        QVERIFY(!openSheet());
        QCOMPARE(urls.opened, opened.isEmpty() ? QStringList() : QStringList{opened});

        // Cancelled, the question opens nothing.
        if (!asked.isEmpty()) {
            urls.opened.clear();
            QTest::mouseClick(&view, Qt::LeftButton, {}, at);
            QMessageBox *sheet = openSheet();
            QVERIFY(sheet);
            sheet->button(QMessageBox::Cancel)->click();
            QTRY_VERIFY(!openSheet());
            QVERIFY(urls.opened.isEmpty());
        }
    }

    // Resting on an OSC 8 link shows where it goes, literally; text and found addresses show
    // nothing.
    void linkTargetsShowOnHover()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString target = QStringLiteral("https://evil.example/<b>bank.example</b>");
        session.printText(QStringLiteral("\x1b]8;;%1\x1b\\bank\x1b]8;;\x1b\\ plain "
                                         "https://example.com/")
                              .arg(target));
        const QSize cell = view.cellSize();
        const auto hover = [&](int column) {
            const QPoint at(cell.width() * column + 1, cell.height() / 2);
            QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
            QApplication::sendEvent(&view, &help);
        };
        hover(1);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), target);
        hover(6);
        QTRY_VERIFY(!QToolTip::isVisible());
        hover(1);
        QTRY_VERIFY(QToolTip::isVisible());
        hover(15);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A program that asks for the mouse gets the clicks, unless reporting is off or Shift is
    // held: then a click is the user's.
    void mouseReporting()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("\x1b[?1000h\x1b[?1006h"));
        QSignalSpy sent(&session, &TerminalSession::sentToProgram);
        const QPoint at(view.cellSize().width() * 2 + 1, view.cellSize().height() / 2);
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("\x1b[<0;3;1M"));
        sent.clear();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, at);
        QCOMPARE(sent.size(), 0);
        view.setMouseReporting(false);
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QCOMPARE(sent.size(), 0);
    }

    void scrollbackAndLogging()
    {
        QTemporaryDir logs;
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 200);
        session.setLogFolder(logs.path());
        QSignalSpy finished(&session, &TerminalSession::closed);
        QVERIFY(session.start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("seq 1 200")},
                              shellEnvironment()));
        QVERIFY(finished.wait(QuillmereTryMs));
        QVERIFY(
            SessionLogs::waitForJoins(QuillmereTryMs)); // chunks are written on the joins' queue
        QVERIFY(view.emulator()->endLine() - view.emulator()->firstLine() >= 200);
        view.scrollBack(1000);
        QVERIFY(view.scrolledBack() > 0);
        QVERIFY(QFile::exists(logs.filePath(QStringLiteral("log-0"))));
        QByteArray logged;
        for (int i = 0; QFile::exists(logs.filePath(QStringLiteral("log-%1").arg(i))); ++i) {
            QFile chunk(logs.filePath(QStringLiteral("log-%1").arg(i)));
            QVERIFY(chunk.open(QIODevice::ReadOnly));
            logged += chunk.readAll();
        }
        QVERIFY(logged.startsWith("1\r\n2\r\n"));
        QVERIFY(logged.endsWith("200\r\n"));
    }

    // Find goes through every match in order, from the top-left cell on, including matches
    // right next to one another, and wraps around.
    void findVisitsEveryMatch()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        session.printText(QStringLiteral("ABab\r\nxAb"));
        QStringList found;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(view.find(QStringLiteral("ab")));
            found << view.selectedText();
        }
        QCOMPARE(found, (QStringList{"AB", "ab", "Ab", "AB"}));
        QVERIFY(view.find(QStringLiteral("ab"), false));
        QCOMPARE(view.selectedText(), QStringLiteral("Ab"));
    }

    // The scroll bar is out of sight until the view scrolls back or the pointer comes to its
    // strip, and goes a moment later; with nothing to scroll to, it never shows.
    void scrollBarShowsOnlyWhileScrolling()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *bar = view.findChild<QScrollBar *>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        view.scrollBack(3);
        QVERIFY(!bar->isVisible());

        QString lines;
        for (int i = 1; i <= 200; ++i)
            lines += QString::number(i) + QStringLiteral("\r\n");
        session.printText(lines);
        QCoreApplication::processEvents();
        QVERIFY(!bar->isVisible());
        view.scrollBack(5);
        QVERIFY(bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 3000);
        QCOMPARE(view.scrolledBack(), 5);

        QTest::mouseMove(&view, QPoint(view.width() / 2, 50));
        QVERIFY(!bar->isVisible());
        QTest::mouseMove(&view, QPoint(view.width() - 2, 50));
        QVERIFY(bar->isVisible());
        // It stays while the pointer is on it: when the view's timer to hide it (a second after
        // the view last scrolled) runs out, it shows on.
        QTimer *hide = nullptr;
        for (QTimer *timer : view.findChildren<QTimer *>()) {
            if (timer->isSingleShot() && timer->interval() == 1000)
                hide = timer;
        }
        QVERIFY(hide);
        QSignalSpy hideTimedOut(hide, &QTimer::timeout);
        QVERIFY(hideTimedOut.wait(QuillmereTryMs));
        QVERIFY(bar->isVisible());
        QTest::mouseMove(&view, QPoint(view.width() / 2, 50));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 3000);
    }

    // Scrolling, the pointer and mouse reports never wait for a parser kept inside a piece of
    // output (here an observer holds it there): the view scrolls back through the lines its
    // copy has, and a wheel the program asked to see is reported once the parser goes on.
    void scrollingAndTheMouseNeverWaitForTheParser()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ParserHold hold(session);
        // Each step waits for a typed byte; the wheel's report is shown as hex.
        QVERIFY(session.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("stty -icanon -echo min 1 time 0; seq 1 300; next() { dd bs=1 "
                            "count=1 >/dev/null 2>&1; }; next; printf '\\033]1337;hold\\007'; "
                            "next; printf '\\033[?1000h'; next; printf '\\033]1337;hold\\007'; "
                            "dd bs=1 count=6 2>/dev/null | od -An -tx1; exec cat >/dev/null")},
            shellEnvironment()));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("300")));
        view.grab(); // the view's copy has the lines
        const auto wheelUp = [&] {
            QWheelEvent wheel(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), {}, {0, 120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &wheel);
        };

        session.send(QStringLiteral("a"));
        QTRY_COMPARE(hold.holds(), 1);
        wheelUp();
        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
        QTest::mouseMove(&view, QPoint(30, 30));
        QTest::mouseMove(&view, QPoint(60, 40));
        QVERIFY(!hold.gaveUp()); // nothing above waited for the parser
        hold.release();
        // Three lines for the wheel, a page for Shift+PageUp.
        QTRY_COMPARE(view.scrolledBack(), 3 + view.height() / view.cellSize().height() - 1);

        session.send(QStringLiteral("b"));
        QTRY_VERIFY(view.emulator()->mouseMode() != TerminalEmulator::MouseMode::None);
        view.grab(); // the view's copy knows the program wants the mouse
        const int back = view.scrolledBack();
        session.send(QStringLiteral("c"));
        QTRY_COMPARE(hold.holds(), 2);
        wheelUp();
        QVERIFY(!hold.gaveUp());
        hold.release();
        // Reported (X10: ESC [ M, then button 64 + 32), not scrolled.
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("1b 5b 4d 60")));
        // The report's line moved the live screen on by one; the wheel would have scrolled 3.
        QCOMPARE(view.scrolledBack(), back + 1);
    }

    // Scrolled back, a resize that rewraps the lines keeps the view as far back.
    void resizeKeepsTheScrolledBackView()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QByteArray lines;
        for (int i = 0; i < 300; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        session.printText(QString::fromLatin1(lines));
        view.scrollBack(20);
        QCOMPARE(view.scrolledBack(), 20);
        view.resize(400, 200);
        QTRY_VERIFY(view.emulator()->columns() < 70);
        QCOMPARE(view.scrolledBack(), 20);
    }
};

QTEST_MAIN(TestTerminalView)
#include "tst_terminalview.moc"
