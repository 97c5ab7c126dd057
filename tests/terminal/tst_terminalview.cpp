#include "ScreenText.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace {
// Records the links the view would open.
class LinkRecorder : public TerminalView {
public:
    using TerminalView::TerminalView;
    QStringList opened;

protected:
    void openLink(const QString &url) override { opened << url; }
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
    void runsAShellAndShowsItsOutput()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY2(session.start(QStringLiteral("/bin/sh"), {}, shellEnvironment()),
                 qPrintable(session.errorString()));
        QTRY_VERIFY(screenText(view.emulator()).contains(QStringLiteral("$")));
        QTest::keyClicks(&view, QStringLiteral("echo sum=$((6*7))"));
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY2(screenText(view.emulator()).contains(QStringLiteral("sum=42")),
                     qPrintable(screenText(view.emulator())));

        // Resizing tells the program.
        const int columns = view.emulator().columns();
        view.resize(400, 300);
        QTRY_VERIFY(view.emulator().columns() < columns);
        QTest::keyClicks(&view, QStringLiteral("stty size"));
        QTest::keyClick(&view, Qt::Key_Return);
        const QString size =
            QStringLiteral("%1 %2").arg(view.emulator().rows()).arg(view.emulator().columns());
        QTRY_VERIFY2(screenText(view.emulator()).contains(size),
                     qPrintable(screenText(view.emulator())));

        // Ctrl keys go to the program.
        QSignalSpy finished(&session, &TerminalSession::closed);
        QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(finished.wait(5000));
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
        QTRY_VERIFY(screenText(session.emulator()).contains(QStringLiteral("before-2")));

        const int columns = session.emulator().columns();
        view->setParent(&second);
        view->resize(500, 300);
        view->show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        first.close();
        QCOMPARE(view->window(), &second);
        QTest::keyClicks(view, QStringLiteral("echo after-$((2+2))"));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY2(screenText(session.emulator()).contains(QStringLiteral("after-4")),
                     qPrintable(screenText(session.emulator())));
        QVERIFY(screenText(session.emulator()).contains(QStringLiteral("before-2")));
        QVERIFY(session.isRunning());
        QCOMPARE(closed.size(), 0);
        // The new size reached the program.
        QTRY_VERIFY(session.emulator().columns() < columns);
        session.send(QStringLiteral("stty size\r"));
        const QString size = QStringLiteral("%1 %2")
                                 .arg(session.emulator().rows())
                                 .arg(session.emulator().columns());
        QTRY_VERIFY2(screenText(session.emulator()).contains(size),
                     qPrintable(screenText(session.emulator())));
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
        QTRY_VERIFY(screenText(view.emulator()).contains(QStringLiteral("needle")));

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

    // Concealed text is not drawn; faint text is drawn dimmer than plain text.
    void drawsFaintAndConcealedText()
    {
        TerminalSession session;
        TerminalView view(&session);
        view.setColors(Qt::white, Qt::black, Qt::white);
        view.setCursorStyle(TerminalPrefs::CursorShape::Bar, false);
        view.resize(640, 400);
        view.show();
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
    // (modifier), as the link settings say.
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
        TerminalSession session;
        LinkRecorder view(&session);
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
        QCOMPARE(view.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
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
        QSignalSpy sent(&view.emulator(), &TerminalEmulator::sendToProgram);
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
        QVERIFY(finished.wait(5000));
        QVERIFY(SessionLogs::waitForJoins(5000)); // chunks are written on the joins' queue
        QVERIFY(view.emulator().endLine() - view.emulator().firstLine() >= 200);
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
        QTRY_VERIFY(view.emulator().columns() < 70);
        QCOMPARE(view.scrolledBack(), 20);
    }
};

QTEST_MAIN(TestTerminalView)
#include "tst_terminalview.moc"
