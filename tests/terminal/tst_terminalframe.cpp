/*
 * Checks tabbed terminal windows at two levels: one TerminalFrame with its contents, and
 * TerminalFrames, the registry that picks a frame for a new content, moves contents between frames
 * and lists the frames with the most recent first. Simple Content widgets mostly take the place of
 * terminals, and their counters show how a close request travels from a tab button or the window
 * to the content. A frame goes away after its last tab, so tests watch it through QPointer and
 * wait for the deletion. The registry is shared by all tests of the process, which is why
 * cleanup() has to leave no frame behind.
 */
#include "OffscreenScreen.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "terminal/ui/TerminalView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// A window content that counts the close events it gets and may refuse them.
class Content : public QWidget {
public:
    // The title doubles as the tab's name, so tests can tell contents apart by it.
    explicit Content(const QString &title, bool refuse = false) : refuse(refuse)
    {
        setWindowTitle(title);
    }
    bool refuse;
    // Counts requests, refused ones included, so a test can tell "asked and refused" from "not
    // asked".
    int closeEvents = 0;

protected:
    // Ignoring the event makes QWidget::close() return false and leaves the widget open.
    void closeEvent(QCloseEvent *event) override
    {
        ++closeEvents;
        event->setAccepted(!refuse);
    }
};

// A frame shown and active, so that its window-wide keys work.
bool showActive(QWidget *frame)
{
    // The window has to be exposed before it is activated; each wait can time out, and false tells
    // the caller that the focus checks after it would mean nothing.
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame))
        return false;
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame);
}

QAbstractButton *closeButton(QTabBar *bar, int index)
{
    // The style decides on which side of a tab the close button sits, so both sides are tried; the
    // result is null when neither has a button.
    if (auto *button = qobject_cast<QAbstractButton *>(bar->tabButton(index, QTabBar::RightSide)))
        return button;
    return qobject_cast<QAbstractButton *>(bar->tabButton(index, QTabBar::LeftSide));
}

// Opens the tab's context menu as a right click does; the menu that pops up, if any.
QMenu *tabMenu(QTabBar *bar, int index)
{
    // The position is given in the bar's own coordinates, by which the bar finds the tab, and in
    // global ones, where a menu would pop up.
    const QPoint at = bar->tabRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    // The event is sent, not posted, so the bar has handled it by now. An open popup is the tab's
    // menu; with none open the cast gives null.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// The name a key gets from a tab label, if any.
QKeySequence mnemonicOf(const QString &label)
{
    // Qt reads a single '&' as the mark of a shortcut and "&&" as a plain ampersand: "a&b" gives
    // Alt+B, "a&&b" gives an empty sequence.
    return QKeySequence::mnemonic(label);
}

// Undoes the doubling of ampersands in a tab label, so that it can be compared with the title as
// the user reads it: "Tom &&Jerry" becomes "Tom &Jerry".
QString plainLabel(QString label)
{
    return label.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
} // namespace

class TestTerminalFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, also when a check ended it early. Frames left over
    // would show up in the frame lists and tab counts that later tests compare exactly.
    void cleanup()
    {
        // The frames are collected first and deleted afterwards, through pointers that turn null
        // when a frame is gone; deleting null does nothing, so a frame that has already gone is
        // not deleted twice.
        QList<QPointer<TerminalFrame>> frames;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *frame = qobject_cast<TerminalFrame *>(window))
                frames << frame;
        }
        for (const QPointer<TerminalFrame> &frame : std::as_const(frames))
            delete frame.data(); // the earlier ones may have taken later ones along
    }

    void tabBarShowsFromTwoTabs()
    {
        auto *frame = new TerminalFrame;
        frame->addContent(new Content(QStringLiteral("one")));
        frame->resize(640, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTabBar *bar = frame->tabs()->tabBar();
        // With one tab the bar stays hidden, though the frame itself is already on the screen.
        QVERIFY(!bar->isVisible());
        auto *second = new Content(QStringLiteral("two"));
        frame->addContent(second);
        QTRY_VERIFY(bar->isVisible());
        // Going back from two tabs to one must hide the bar again, not just leave it as it was.
        QVERIFY(frame->closeContent(second));
        QTRY_VERIFY(!bar->isVisible());
    }

    // Everything but the contents is opaque: the tab bar's whole row, not only its tabs; where
    // a content paints nothing, what lies behind the window shows.
    void translucentOnlyWhereContentsAre()
    {
        auto *frame = new TerminalFrame;
        QVERIFY(frame->testAttribute(Qt::WA_TranslucentBackground));
        frame->addContent(new Content(QStringLiteral("one")));
        frame->addContent(new Content(QStringLiteral("two")));
        frame->resize(640, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTabBar *bar = frame->tabs()->tabBar();
        QTRY_VERIFY(bar->isVisible());
        // Makes sure the tabs end well before the right edge; otherwise the pixel taken 5 from
        // that edge would lie on a tab and not on the empty part of the row.
        QVERIFY(bar->mapTo(frame, bar->tabRect(1).topRight()).x() < frame->width() - 20);
        const QImage picture = frame->grab().toImage();
        // The bar's middle is mapped to the frame, since the picture is taken of the whole frame.
        const int row = bar->mapTo(frame, QPoint(0, bar->height() / 2)).y();
        const QColor besideTabs = picture.pixelColor(frame->width() - 5, row);
        QCOMPARE(besideTabs.alpha(), 255);
        QCOMPARE(besideTabs.rgb(), frame->palette().window().color().rgb());
        // The centre of the frame lies in the content, which paints nothing: alpha 0 there against
        // 255 beside the tabs.
        QCOMPARE(picture.pixelColor(frame->width() / 2, frame->height() / 2).alpha(), 0);
    }

    // Dragging a tab along the bar reorders the windows; the title stays with the tab.
    void tabsReorderByDragging()
    {
        auto *frame = new TerminalFrame;
        QList<QWidget *> contents;
        for (const char *title : {"one", "two", "three"}) {
            contents << new Content(QString::fromLatin1(title));
            frame->addContent(contents.last());
        }
        frame->resize(640, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTabBar *bar = frame->tabs()->tabBar();
        QTRY_VERIFY(bar->isVisible());
        const QPoint from = bar->tabRect(0).center();
        // The tab is dropped a quarter of a tab's width beyond the middle of the last one, far
        // enough to pass it and end up behind it.
        const QPoint to = bar->tabRect(2).center() + QPoint(bar->tabRect(2).width() / 4, 0);
        // The drag is made of a press, ten small moves and a release, because QTabBar starts
        // moving a tab only once the pointer has travelled some distance with the button down.
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(bar, from + (to - from) * step / 10);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QTRY_COMPARE(frame->contents(), (QList<QWidget *>{contents[1], contents[2], contents[0]}));
        // The press also selects the tab, so "one" is current and gives the window its title, now
        // from index 2.
        QCOMPARE(frame->current(), contents[0]);
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("one"));
    }

    void closeButtonClosesThatWindow_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("closes") << false;
        QTest::newRow("refuses") << true;
    }
    void closeButtonClosesThatWindow()
    {
        QFETCH(bool, refuse);
        auto *frame = new TerminalFrame;
        auto *first = new Content(QStringLiteral("one"));
        // Only the second content may refuse; the first is there so that the frame outlives the
        // closed tab.
        auto *second = new Content(QStringLiteral("two"), refuse);
        frame->addContent(first);
        frame->addContent(second);
        frame->resize(640, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QSignalSpy closed(frame, &TerminalFrame::contentClosed);
        QTabBar *bar = frame->tabs()->tabBar();
        QAbstractButton *button = closeButton(bar, 1);
        QVERIFY(button);
        // Deletion may come after the click has been handled, so the widget is watched through a
        // pointer that turns null by itself.
        QPointer<QWidget> gone = second;
        QTest::mouseClick(button, Qt::LeftButton);
        // One click asks exactly the tab it belongs to, and asks it once, whether it agrees or
        // not.
        QCOMPARE(second->closeEvents, 1);
        QCOMPARE(first->closeEvents, 0);
        // A refusal must leave no trace: the tabs stay in their order and contentClosed is not
        // sent.
        if (refuse) {
            QCOMPARE(frame->contents(), (QList<QWidget *>{first, second}));
            QCOMPARE(closed.count(), 0);
        } else {
            QCOMPARE(frame->contents(), QList<QWidget *>{first});
            QCOMPARE(closed.count(), 1);
            QTRY_VERIFY(!gone); // deleted once closed
        }
        QVERIFY(frame->isVisible());
    }

    // The last tab going takes its frame along, also when the content is deleted directly.
    void frameGoesWithItsLastTab_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("closed") << true;
        QTest::newRow("deleted") << false;
    }
    void frameGoesWithItsLastTab()
    {
        QFETCH(bool, byButton);
        // The frame deletes itself in both rows, so the test holds it in a QPointer and must not
        // delete it.
        QPointer<TerminalFrame> frame = new TerminalFrame;
        auto *content = new Content(QStringLiteral("one"));
        frame->addContent(content);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QSignalSpy closed(frame.data(), &TerminalFrame::contentClosed);
        if (byButton)
            QVERIFY(frame->closeContent(content));
        else
            delete content;
        // Both ways out send contentClosed once; a content deleted directly gets no close event,
        // so the frame has to notice its destruction.
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(!frame);
    }

    // Closing the window asks each tab in order; the first refusal keeps it and the rest.
    void closingTheFrameClosesItsTabs_data()
    {
        QTest::addColumn<int>("refusing");
        QTest::addColumn<QList<int>>("closeEvents");
        QTest::addColumn<int>("left");
        QTest::newRow("all agree") << -1 << QList<int>{1, 1, 1} << 0;
        // The first tab refuses, so the two behind it get no close event and all three stay.
        QTest::newRow("the first refuses") << 0 << QList<int>{1, 0, 0} << 3;
        // Tab 0 agrees and is gone, tab 1 refuses, tab 2 is not asked: close events 1, 1, 0 and
        // two tabs left.
        QTest::newRow("the second refuses") << 1 << QList<int>{1, 1, 0} << 2;
        QTest::newRow("the last refuses") << 2 << QList<int>{1, 1, 1} << 1;
    }
    void closingTheFrameClosesItsTabs()
    {
        QFETCH(int, refusing);
        QFETCH(QList<int>, closeEvents);
        QFETCH(int, left);
        QPointer<TerminalFrame> frame = new TerminalFrame;
        QList<QPointer<Content>> contents;
        for (int i = 0; i < 3; ++i) {
            // With refusing at -1 no index matches, and all three contents agree.
            auto *content = new Content(QString::number(i), i == refusing);
            contents << content;
            frame->addContent(content);
        }
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const bool closed = frame->close();
        // QWidget::close() reports whether the window really closed, which must be so only when no
        // tab is left.
        QCOMPARE(closed, left == 0);
        for (int i = 0; i < 3; ++i) {
            // A content that agreed may already be deleted, so its counter is read only while the
            // pointer still holds.
            if (contents[i])
                QCOMPARE(contents[i]->closeEvents, closeEvents[i]);
        }
        if (left == 0) {
            QTRY_VERIFY(!frame);
            return;
        }
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->count(), left);
        // The tabs before the refusing one have closed, which makes it the first of those that
        // stay: with refusing 1, tabs 1 and 2 are left.
        QCOMPARE(frame->contents().first(), contents[refusing].data());
    }

    // The frame's title is its current tab's and follows it; titles show as one line of plain
    // text, '&' and "[*]" as they are, long ones shortened in the tab.
    void titleFollowsTheCurrentTab_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("web-1") << QStringLiteral("web-1");
        QTest::newRow("ampersand")
            << QStringLiteral("Tom &Jerry & co") << QStringLiteral("Tom &Jerry & co");
        // Qt treats "[*]" in a window title as the place for its "modified" star and drops it
        // otherwise, so a title holding it needs escaping to be shown as written.
        QTest::newRow("modified mark")
            << QStringLiteral("db [*] prod") << QStringLiteral("db [*] prod");
        QTest::newRow("double mark") << QStringLiteral("[*][*]") << QStringLiteral("[*][*]");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
        // The line break becomes a space, while the escape and bell characters disappear; the
        // printable "]0;" between them stays.
        QTest::newRow("line breaks and controls")
            << QStringLiteral("one\ntwo\x1b]0;\x07three") << QStringLiteral("one two]0;three");
    }
    void titleFollowsTheCurrentTab()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        auto *frame = new TerminalFrame;
        auto *first = new Content(QStringLiteral("first"));
        auto *second = new Content(QStringLiteral("second"));
        frame->addContent(first);
        frame->addContent(second);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // The title is read from the QWindow, after Qt has handled "[*]"; the widget's own
        // windowTitle() would still hold the escaped text.
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("first"));

        second->setWindowTitle(title);
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("first")); // not current
        QTabBar *bar = frame->tabs()->tabBar();
        // The tab of a window in the background follows its title at once, though the frame's
        // title does not.
        QCOMPARE(plainLabel(bar->tabText(1)), shown);
        // An ampersand in a title must not turn into a shortcut: "&J" left single would give the
        // tab Alt+J.
        QVERIFY(mnemonicOf(bar->tabText(1)).isEmpty());

        frame->select(second);
        QCOMPARE(frame->windowHandle()->title(), shown);
        // Renaming the tab that is not current changes nothing on the frame; the new name appears
        // once that tab is selected below.
        first->setWindowTitle(QStringLiteral("renamed"));
        QCOMPARE(frame->windowHandle()->title(), shown);
        frame->tabs()->setCurrentIndex(0);
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("renamed"));
    }

    void longTitlesAreShortenedInTheTab()
    {
        // No content or shown window is needed, since labelFor() works from the title and the tab
        // bar's font.
        TerminalFrame frame;
        // Four characters 200 times make 800, with an ampersand in every group, so the cut falls
        // near one.
        const QString title = QStringLiteral("a&b ").repeated(200);
        const QString label = frame.labelFor(title);
        // U+2026 is the ellipsis that marks a shortened title.
        QVERIFY(label.endsWith(QChar(0x2026)));
        const QFontMetrics metrics = frame.tabs()->tabBar()->fontMetrics();
        // The width is measured on the label as painted, where a doubled ampersand takes the room
        // of one.
        QVERIFY(metrics.horizontalAdvance(plainLabel(label)) <= TerminalFrame::MaxLabelWidth);
        // Cutting between the two halves of "&&" would leave a single '&' and with it an unwanted
        // shortcut.
        QVERIFY(mnemonicOf(label).isEmpty());
    }

    // The keys reach the window while a terminal has the keyboard; the scrolling key without
    // Ctrl stays with the terminal.
    void keysSwitchTabs_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("to");
        const QKeySequence next(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown);
        const QKeySequence previous(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp);
        QTest::newRow("next") << 0 << next << 1;
        QTest::newRow("previous") << 1 << previous << 0;
        // Switching wraps round at both ends: from tab 2 of 0 to 2 forward to 0, and from 0 back
        // to 2.
        QTest::newRow("next after the last") << 2 << next << 0;
        QTest::newRow("previous before the first") << 0 << previous << 2;
        QTest::newRow("scroll key stays with the terminal")
            << 1 << QKeySequence(Qt::SHIFT | Qt::Key_PageUp) << 1;
    }
    void keysSwitchTabs()
    {
        QFETCH(int, from);
        QFETCH(QKeySequence, keys);
        QFETCH(int, to);
        auto *frame = new TerminalFrame;
        QList<TerminalView *> views;
        for (int i = 0; i < 3; ++i) {
            auto *content = new Content(QString::number(i));
            auto *layout = new QVBoxLayout(content);
            auto *session = new TerminalSession(content);
            auto *view = new TerminalView(session);
            // Each content holds a real terminal view, which would take keys for itself; that is
            // what the window's keys have to get past.
            layout->addWidget(view);
            views << view;
            frame->addContent(content);
        }
        frame->resize(640, 400);
        // The frame must be active, or its shortcuts would not fire and the focus could not settle
        // on a view.
        QVERIFY(showActive(frame));
        frame->tabs()->setCurrentIndex(from);
        views[from]->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), views[from]);
        // The keys go to the focused view, not to the frame, as they do when a user types.
        QTest::keySequence(views[from], keys);
        QCOMPARE(frame->tabs()->currentIndex(), to);
    }

    // A tab moved out keeps the very same widget and everything it owns (here a running
    // process); the old window keeps the other tabs. Only offered among other tabs.
    void tabMovesToANewWindow()
    {
        auto *stays = new Content(QStringLiteral("stays"));
        auto *moves = new Content(QStringLiteral("moves"));
        // The process is a child of the content, so it would end if the move made a new widget and
        // deleted this one.
        auto *process = new QProcess(moves);
        process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        QVERIFY(process->waitForStarted());
        const qint64 pid = process->processId();
        auto *child = new QWidget(moves);

        // False as the last argument asks for a frame of its own; true, as in the next line, lets
        // the content join an open frame as a tab.
        TerminalFrame *old = TerminalFrames::place(stays, std::nullopt, false);
        QCOMPARE(TerminalFrames::place(moves, std::nullopt, true), old);
        QVERIFY(QTest::qWaitForWindowExposed(old));
        QSignalSpy moved(&TerminalFrames::instance(), &TerminalFrames::contentMoved);

        // Index 1 is the tab of "moves", which was placed second.
        QMenu *menu = tabMenu(old->tabs()->tabBar(), 1);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Move Tab to New Window"));
        menu->actions().first()->trigger();
        menu->close();

        TerminalFrame *now = TerminalFrames::frameOf(moves);
        QVERIFY(now);
        QVERIFY(now != old);
        QCOMPARE(moved.count(), 1);
        // The second argument of contentMoved is the frame the content went to.
        QCOMPARE(moved.first().at(1).value<TerminalFrame *>(), now);
        QCOMPARE(now->contents(), QList<QWidget *>{moves});
        QCOMPARE(old->contents(), QList<QWidget *>{stays});
        QCOMPARE(child->parent(), moves);
        QCOMPARE(process->parent(), moves);
        // State and process id together show that the same process is still running, not one
        // started again.
        QCOMPARE(process->state(), QProcess::Running);
        QCOMPARE(process->processId(), pid);
        // The new window takes over the size of the old one.
        QCOMPARE(now->size(), old->size());
        QVERIFY(now->isVisible());
        QCOMPARE(TerminalFrames::frames().first(), now);
        // A move adds no tab and loses none: two before, two after, now one in each frame.
        QCOMPARE(TerminalFrames::tabCount(), 2);

        // A lone tab has nowhere to move from.
        QVERIFY(!tabMenu(now->tabs()->tabBar(), 0));
        // The call itself refuses as well as the menu, so a lone tab stays put whichever way the
        // move is asked for.
        QVERIFY(!TerminalFrames::moveToNewWindow(moves));
        // The process is ended and waited for here; destroying a QProcess that still runs makes Qt
        // warn and kill it.
        process->kill();
        process->waitForFinished();
    }

    // A new tab goes to the most recently active frame that is shown and not minimized; with
    // none, it gets a frame of its own.
    void newTabGoesToTheLastActiveFrame_data()
    {
        QTest::addColumn<QString>("recent");
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("expected");
        const QString shown = QStringLiteral("shown");
        const QString hidden = QStringLiteral("hidden");
        const QString minimized = QStringLiteral("minimized");
        QTest::newRow("both shown") << shown << shown << QStringLiteral("recent");
        QTest::newRow("recent hidden") << hidden << shown << QStringLiteral("older");
        QTest::newRow("recent minimized") << minimized << shown << QStringLiteral("older");
        // A minimized and a hidden frame are both passed over, so the tab opens a third frame.
        QTest::newRow("none shown") << minimized << hidden << QStringLiteral("new");
    }
    void newTabGoesToTheLastActiveFrame()
    {
        QFETCH(QString, recent);
        QFETCH(QString, older);
        QFETCH(QString, expected);
        TerminalFrame *recentFrame =
            TerminalFrames::place(new Content(QStringLiteral("r")), std::nullopt, false);
        TerminalFrame *olderFrame =
            TerminalFrames::place(new Content(QStringLiteral("o")), std::nullopt, false);
        QVERIFY(QTest::qWaitForWindowExposed(olderFrame));
        // The older one was made last; activating the other makes it the recent one.
        QCOMPARE(TerminalFrames::frames().first(), olderFrame);
        // Activating the older frame first and the recent one last gives the registry a known
        // order, the reverse of the order they were made in.
        QVERIFY(showActive(olderFrame));
        QVERIFY(showActive(recentFrame));
        QTRY_COMPARE(TerminalFrames::frames(), (QList<TerminalFrame *>{recentFrame, olderFrame}));
        // The state "shown" needs no action, since both frames are already on the screen.
        const auto apply = [](TerminalFrame *frame, const QString &state) {
            if (state == QLatin1String("hidden"))
                frame->hide();
            else if (state == QLatin1String("minimized"))
                frame->showMinimized();
        };
        // States are set only after the order has settled, so the recent frame is still the first
        // candidate when it is hidden or minimized.
        apply(recentFrame, recent);
        apply(olderFrame, older);

        auto *content = new Content(QStringLiteral("new"));
        TerminalFrame *target = TerminalFrames::place(content, std::nullopt, true);
        QCOMPARE(TerminalFrames::frameOf(content), target);
        if (expected == QLatin1String("recent"))
            QCOMPARE(target, recentFrame);
        else if (expected == QLatin1String("older"))
            QCOMPARE(target, olderFrame);
        else
            QVERIFY(target != recentFrame && target != olderFrame);
        QCOMPARE(target->current(), content);
        QVERIFY(target->isVisible());
        // Whichever frame takes the tab moves to the front of the list, also one that was behind
        // the hidden frame.
        QCOMPARE(TerminalFrames::frames().first(), target);
        QCOMPARE(TerminalFrames::frames().size(), expected == QLatin1String("new") ? 3 : 2);
    }

    // A new frame is 1100 by 700, or the saved frame when it is four numbers; either way it
    // opens whole inside the free area of the screen (1280 by 1000 here), cut down where it is
    // larger.
    void newFrameSize_data()
    {
        QTest::addColumn<std::optional<QList<double>>>("saved");
        QTest::addColumn<QRect>("expected"); // an empty rectangle: anywhere on the screen
        QTest::addColumn<QSize>("size");     // an empty size: cut down to the screen
        using Numbers = std::optional<QList<double>>;
        QTest::newRow("none") << Numbers() << QRect() << QSize(1100, 700);
        // A saved frame that fits the screen is used as it is, position and size: left 40, top 50,
        // 600 wide, 400 high.
        QTest::newRow("saved") << Numbers(QList<double>{40, 50, 600, 400})
                               << QRect(40, 50, 600, 400) << QSize(600, 400);
        // Three numbers make no rectangle, so the saved value is ignored as a whole and even its
        // width of 600 is not used.
        QTest::newRow("three numbers")
            << Numbers(QList<double>{40, 50, 600}) << QRect() << QSize(1100, 700);
        // Only the position is unusable here; the saved size of 600 by 400 is kept and the window
        // is moved onto the screen.
        QTest::newRow("off every screen")
            << Numbers(QList<double>{-5000, 5000, 600, 400}) << QRect() << QSize(600, 400);
        // Top 500 plus height 700 is 1200, below the screen's 1000: the window moves up and keeps
        // its size.
        QTest::newRow("bottom edge below the screen")
            << Numbers(QList<double>{100, 500, 1100, 700}) << QRect() << QSize(1100, 700);
        // At 1600 by 1200 no move can help, so the size itself must shrink.
        QTest::newRow("larger than the screen")
            << Numbers(QList<double>{0, 0, 1600, 1200}) << QRect() << QSize();
    }
    void newFrameSize()
    {
        QFETCH(std::optional<QList<double>>, saved);
        QFETCH(QRect, expected);
        QFETCH(QSize, size);
        // Puts the pointer in a known place on the primary screen, so that each row starts from
        // the same situation.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        TerminalFrame *frame =
            TerminalFrames::place(new Content(QStringLiteral("x")), saved, false);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QRect area = frame->screen()->availableGeometry();
        // The check uses frameGeometry(), which counts the title bar and borders too, so the
        // window has to fit with its decoration.
        QTRY_VERIFY(area.contains(frame->frameGeometry()));
        // A default QSize is invalid, which marks the row where the exact size is left open and
        // just has to be smaller than the screen.
        if (size.isValid())
            QCOMPARE(frame->size(), size);
        else
            QVERIFY(frame->width() < 1280 && frame->height() < 1000);
        // A default QRect is empty, so rows that leave the position open skip this check.
        if (!expected.isEmpty())
            QCOMPARE(frame->geometry(), expected);
    }

    // A new frame does not open exactly over the one in front: a step below and right of it,
    // on its screen; with no frame shown it opens in the middle of the screen.
    void newFramesCascade()
    {
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        TerminalFrame *first = TerminalFrames::place(new Content(QStringLiteral("1")), {}, false);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        TerminalFrame *second = TerminalFrames::place(new Content(QStringLiteral("2")), {}, false);
        QVERIFY(QTest::qWaitForWindowExposed(second));
        const QRect area = second->screen()->availableGeometry();
        QCOMPARE(second->size(), QSize(1100, 700));
        // The second frame is 24 to the right of the first and 24 below it, at the same default
        // size.
        QCOMPARE(second->geometry().topLeft(), first->geometry().topLeft() + QPoint(24, 24));
        // The step still fits: 1100 by 700 in the middle of 1280 by 1000 leaves 90 at each side
        // and 150 above and below.
        QVERIFY(area.contains(second->frameGeometry()));

        // The frame in front is the one the next steps from.
        QVERIFY(showActive(first));
        // The registry learns of the activation through the window system, so the test waits until
        // the first frame leads the list before placing another.
        QTRY_COMPARE(TerminalFrames::frames().first(), first);
        TerminalFrame *third = TerminalFrames::place(new Content(QStringLiteral("3")), {}, false);
        QVERIFY(QTest::qWaitForWindowExposed(third));
        // One step from the first frame ends where the second one already is; stepping from the
        // newest frame would have given an offset of 48.
        QCOMPARE(third->geometry().topLeft(), second->geometry().topLeft());

        // Hidden frames are nothing to step from.
        for (TerminalFrame *frame : {first, second, third})
            frame->hide();
        TerminalFrame *alone = TerminalFrames::place(new Content(QStringLiteral("4")), {}, false);
        QVERIFY(QTest::qWaitForWindowExposed(alone));
        // With the three others hidden, the new frame opens where the very first did, in the
        // middle and without a step.
        QCOMPARE(alone->geometry().topLeft(), first->geometry().topLeft());
    }

    void registryFollowsItsContents()
    {
        // The spies are set up before the first content is placed, so they count from zero
        // whatever earlier tests did.
        QSignalSpy added(&TerminalFrames::instance(), &TerminalFrames::contentAdded);
        QSignalSpy removed(&TerminalFrames::instance(), &TerminalFrames::contentRemoved);
        auto *a = new Content(QStringLiteral("a"));
        auto *b = new Content(QStringLiteral("b"));
        auto *c = new Content(QStringLiteral("c"));
        TerminalFrame *first = TerminalFrames::place(a, std::nullopt, false);
        // The frame is made active so that the next content, placed with true, joins it.
        QVERIFY(showActive(first));
        QCOMPARE(TerminalFrames::place(b, std::nullopt, true), first);
        TerminalFrame *second = TerminalFrames::place(c, std::nullopt, false);
        // Each placed content is announced once, whether it opened a frame or joined one.
        QCOMPARE(added.count(), 3);
        QCOMPARE(TerminalFrames::tabCount(), 3);
        // A newly made frame goes to the front of the list, though the first one was active before
        // it.
        QCOMPARE(TerminalFrames::frames(), (QList<TerminalFrame *>{second, first}));
        // Contents are listed frame by frame in that same order, and by tab within a frame: c from
        // the second frame, then a and b.
        QCOMPARE(TerminalFrames::contents(), (QList<QWidget *>{c, a, b}));
        QCOMPARE(TerminalFrames::frameOf(b), first);
        QCOMPARE(TerminalFrames::frameOf(c), second);
        // This widget was not placed in any frame, so the registry has no frame for it and cannot
        // bring it forward.
        Content elsewhere(QStringLiteral("elsewhere"));
        QCOMPARE(TerminalFrames::frameOf(&elsewhere), nullptr);
        QVERIFY(!TerminalFrames::bringForward(&elsewhere));

        // Bringing a window forward selects its tab and puts its frame first.
        QVERIFY(TerminalFrames::bringForward(a));
        // Tab b was added last; a becomes current again because bringForward() selects the tab as
        // well as raising its frame.
        QCOMPARE(first->current(), a);
        QCOMPARE(TerminalFrames::frames().first(), first);

        // The frame keeps b and therefore stays open when a is closed.
        QVERIFY(first->closeContent(a));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().value<QWidget *>(), a);
        QCOMPARE(TerminalFrames::tabCount(), 2);
        // Closing a whole frame takes its contents out of the registry too: c goes along with the
        // second frame, leaving b in the first.
        QPointer<TerminalFrame> gone = second;
        QVERIFY(second->close());
        QTRY_VERIFY(!gone);
        QCOMPARE(TerminalFrames::frames(), QList<TerminalFrame *>{first});
        QCOMPARE(TerminalFrames::contents(), QList<QWidget *>{b});
        QCOMPARE(TerminalFrames::tabCount(), 1);
    }
};

// One screen 1280 by 1000.
QUILLMERE_TEST_MAIN_ON_SCREEN(TestTerminalFrame, 1280, 1000)
#include "tst_terminalframe.moc"
