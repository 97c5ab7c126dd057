/*
 * Runs real pane views against a local sshd and checks what a user would notice: fonts, colours,
 * insets, the badge, the bars for a closed connection and for passwords, notifications, snippets
 * and the sharing of a connection. The tests change settings, send text to the terminal or click
 * buttons, then poll the screen and the state, because ssh answers through the event loop. The
 * session belongs to the TerminalRef and can outlive its view, so it is finished through end().
 * Settings are renewed for each test, while the server starts once.
 */
#include "LiveServerFixture.h"
#include "NotificationServer.h"
#include "PaneScreen.h"
#include "ProcessRun.h"
#include "SocketFile.h"
#include "kit/AppearanceSettings.h"
#include "model/HostStore.h"
#include "model/Snippet.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/PaneState.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/BehindWindowBlur.h"
#include "terminal/ui/BroadcastBadge.h"
#include "terminal/ui/ClosedBar.h"
#include "terminal/ui/PaneController.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/ServerFrame.h"
#include "terminal/ui/TypingAlong.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps the rectangles of the paints a widget gets.
class PaintWatch : public QObject {
public:
    // The list belongs to the caller and is held by reference, so it has to be declared before the
    // watch and outlive it.
    PaintWatch(QWidget *widget, QList<QRect> &painted) : m_painted(painted)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.append(static_cast<QPaintEvent *>(event)->rect());
        // False passes the event on, so the widget still paints as usual.
        return false;
    }

private:
    QList<QRect> &m_painted;
};

} // namespace

// A pane view on the offscreen platform, running the real ssh against the fixture's sshd.
class TestPaneView : public QObject, LiveServerFixture {
    Q_OBJECT

    Host fixtureHost() const { return m_sshd.server(QStringLiteral("fixture & <b>co</b>")); }

    // Gives an unshown pane with a new terminal handle and no control path. The fixed size of 640
    // by 360 is what the geometry checks can rely on.
    std::unique_ptr<PaneView> pane(const Host &host)
    {
        auto view = std::make_unique<PaneView>(std::make_shared<TerminalRef>(), host, std::nullopt,
                                               m_settings->defaults(), *m_store);
        view->resize(640, 360);
        return view;
    }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort()
    {
        // Listening without a port number lets the system pick a free one, and closing the socket
        // leaves that port with no listener, so ssh is refused at once. Zero means that no port
        // was found.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return 0;
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init() { freshSettings(); }

    void cleanup() { dropSettings(); }

    void fontFromTheSettings_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("systemFont");
        QTest::addColumn<double>("used");
        const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // An empty family and one that is not installed both lead to the system's fixed font,
        // while the size is still honoured.
        QTest::newRow("system font") << QString() << 13.0 << true << 13.0;
        QTest::newRow("no such family") << QStringLiteral("No Such Font 9") << 14.0 << true << 14.0;
        // This row needs the named font on the machine that runs the test.
        QTest::newRow("an installed family")
            << QStringLiteral("DejaVu Sans Mono") << 15.0 << false << 15.0;
        // Sizes are held between 9 and 28: 60 becomes 28, and 2 in the next row becomes 9.
        QTest::newRow("too large") << QString() << 60.0 << true << 28.0;
        QTest::newRow("too small") << QString() << 2.0 << true << 9.0;
    }
    void fontFromTheSettings()
    {
        QFETCH(QString, family);
        QFETCH(double, size);
        QFETCH(bool, systemFont);
        QFETCH(double, used);
        m_settings->defaults().set(Settings::FontFamily, family);
        m_settings->defaults().set(Settings::FontSize, size);
        // The local variable hides the helper of the same name even within its own initializer,
        // hence the explicit this.
        auto pane = this->pane(fixtureHost());
        const QFont font = pane->terminalView()->terminalFont();
        QCOMPARE(font.family(), systemFont
                                    ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                    : family);
        QCOMPARE(font.pointSizeF(), used);
        // Used clamped, never rewritten.
        QCOMPARE(m_settings->defaults().number(Settings::FontSize), size);
        pane->ref()->end();
    }

    // A change of a setting reaches the running terminal; the session goes on.
    void appliesChangedSettings()
    {
        auto pane = this->pane(fixtureHost());
        // Kept to show at the end that the changes reached this same view and did not build
        // another.
        QuillmereTerminalView *view = pane->terminalView();
        m_settings->defaults().set(Settings::FontSize, 20.0);
        // Read without running the event loop: the change has arrived by the time set() returns.
        QCOMPARE(view->terminalFont().pointSizeF(), 20.0);
        m_settings->defaults().set(Settings::Theme, QStringLiteral("Solarized Light"));
        const Theme light = Theme::named(QStringLiteral("Solarized Light"));
        QCOMPARE(Colors::hexString(pane->background()), light.background);
        // The server's own theme comes first.
        Host host = fixtureHost();
        host.theme = QStringLiteral("Dracula");
        // The setting still says Solarized Light, so the background can only turn to Dracula
        // through the server's own theme.
        pane->setHost(host);
        QCOMPARE(Colors::hexString(pane->background()),
                 Theme::named(QStringLiteral("Dracula")).background);
        QCOMPARE(pane->terminalView(), view);
        pane->ref()->end();
    }

    void layering_data()
    {
        QTest::addColumn<QString>("serverColor");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("inset");
        // The inset is 14 only when the setting is "frame" and the server has a known colour. In
        // the other rows it is 8 and no frame shows.
        QTest::newRow("frame, coloured server") << "frame"
                                                << "green" << 14;
        QTest::newRow("frame, server without colour") << "frame"
                                                      << "" << 8;
        // Colour names are matched with their case, so "Green" counts as no colour.
        QTest::newRow("frame, unknown colour") << "frame"
                                               << "Green" << 8;
        QTest::newRow("title bar only") << "title"
                                        << "green" << 8;
        QTest::newRow("off") << "off"
                             << "blue" << 8;
    }
    void layering()
    {
        QFETCH(QString, serverColor);
        QFETCH(QString, color);
        QFETCH(int, inset);
        m_settings->defaults().set(Settings::ServerColor, serverColor);
        Host host = fixtureHost();
        host.color = color;
        auto pane = this->pane(host);
        pane->show();
        QCOMPARE(pane->inset(), inset);
        QCOMPARE(pane->serverFrame()->isVisible(), inset == 14);
        QCOMPARE(pane->terminalView()->geometry().topLeft(), QPoint(inset, inset));
        // The inset applies on both sides: a pane 640 wide leaves the terminal 612 with the frame
        // and 624 without.
        QCOMPARE(pane->terminalView()->width(), pane->width() - 2 * inset);
        if (inset == 14) {
            // The colour may be missing, so it is dereferenced only in this branch, where the
            // server has a known one.
            QCOMPARE(pane->serverFrame()->color(), *host.accentColor(false));
            QCOMPARE(pane->serverFrame()->geometry(), pane->rect());
            // The frame covers the whole pane, so without this attribute it would take the clicks
            // meant for the terminal.
            QVERIFY(pane->serverFrame()->testAttribute(Qt::WA_TransparentForMouseEvents));
            // Half the 8-point stroke shows along the edge.
            pane->setBottomCorners(10, 0);
            QImage image(pane->serverFrame()->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, so it is cleared before the pixels are read.
            image.fill(Qt::transparent);
            // Leaving out the window background keeps the image transparent wherever the frame
            // itself paints nothing.
            pane->serverFrame()->render(&image, {}, {}, QWidget::DrawChildren);
            // The stroke is centred on the edge, so 4 of its 8 points lie inside: x = 2 is within
            // it and x = 5 is past it. Row 100 is well away from the rounded corners.
            QCOMPARE(QColor(image.pixel(2, 100)), *host.accentColor(false));
            QVERIFY(QColor(image.pixel(5, 100)) != *host.accentColor(false));
        }
        QCOMPARE(pane->minimumSize(), QSize(200, 120));
        pane->ref()->end();
    }

    void translucentBackground()
    {
        m_settings->defaults().set(Settings::Opacity, 0.6);
        auto pane = this->pane(fixtureHost());
        pane->show();
        // QColor stores alpha as an integer, so 0.6 does not come back exactly; it is compared in
        // whole percent.
        QCOMPARE(qRound(pane->background().alphaF() * 100), 60);
        // The blur needs both an opacity below 1 and its own setting. Each of the two is taken
        // away in turn, with the other left in place.
        QVERIFY(pane->blur()->isVisible());
        m_settings->defaults().set(Settings::Blur, false);
        QVERIFY(!pane->blur()->isVisible());
        m_settings->defaults().set(Settings::Blur, true);
        m_settings->defaults().set(Settings::Opacity, 1.0);
        QVERIFY(!pane->blur()->isVisible());
        QCOMPARE(pane->background().alphaF(), 1.0);
        pane->ref()->end();
    }

    void badge()
    {
        auto pane = this->pane(fixtureHost());
        pane->show();
        QVERIFY(!pane->badge()->isVisible());
        pane->setBroadcasting(true);
        QVERIFY(pane->badge()->isVisible());
        QCOMPARE(pane->badge()->text(), QStringLiteral("Typing in all panes"));
        QCOMPARE(pane->badge()->toolTip(), QStringLiteral("Leave this pane out"));
        // Top trailing corner, 12 points in.
        QCOMPARE(pane->badge()->geometry().topRight(), QPoint(pane->width() - 13, 12));
        QSignalSpy toggles(pane.get(), &PaneView::toggleMute);
        // The click is reported through toggleMute; the new wording comes with setMuted(), which
        // the test calls in the place of the window.
        QTest::mouseClick(pane->badge(), Qt::LeftButton);
        QCOMPARE(toggles.size(), 1);
        pane->setMuted(true);
        QCOMPARE(pane->badge()->text(), QStringLiteral("Not typing along"));
        QCOMPARE(pane->badge()->toolTip(), QStringLiteral("Let this pane join in again"));
        // The badge goes although the pane is still muted: muting shows only while broadcasting is
        // on.
        pane->setBroadcasting(false);
        QVERIFY(!pane->badge()->isVisible());
        pane->ref()->end();
    }

    // The window hands each pane its facts again after every edit of its panes: facts that
    // did not change repaint nothing. A cell's repaint asked for afterwards comes alone.
    void unchangedFactsRepaintNothing()
    {
        Host host = fixtureHost();
        // With no server to talk to, ssh ends soon and the terminal has no further output of its
        // own to paint.
        host.port = closedPort();
        auto pane = this->pane(host);
        pane->setCanClose(true);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        QTRY_VERIFY(pane->closedBar()->isVisible());
        QuillmereTerminalView *terminal = pane->terminalView();
        // A blinking cursor would paint its cell between any two steps.
        terminal->setCursorStyle(terminal->cursorStyle().shape, false);
        QList<QRect> painted;
        PaintWatch watch(terminal, painted);
        // The first paint has to be over, or it would be mistaken for one caused by the setters
        // below.
        QTRY_VERIFY(!painted.isEmpty());

        // The view may still have rows of ssh's last output to paint in a later frame (a
        // busy machine delays them): such a paint is nothing the facts asked for, so the
        // check is made again, a few times. Facts that repaint do so every time.
        const QRect cell(QPoint(0, 0), terminal->cellSize());
        for (int attempt = 0; attempt < 5; ++attempt) {
            painted.clear();
            pane->setCanClose(true);
            pane->setBroadcasting(false);
            pane->setMuted(false);
            pane->setBottomCorners(0, 0);
            // Gives the loop a paint to wait for, since the absence of one cannot be waited for.
            // Qt joins update requests for a widget, so a repaint asked for by a setter would
            // enlarge this rectangle or add another.
            terminal->update(cell);
            QTRY_VERIFY(!painted.isEmpty());
            if (painted == QList<QRect>{cell})
                break;
        }
        // Fails when none of the five rounds was clean, as the loop ends without a result of its
        // own.
        QCOMPARE(painted, QList<QRect>{cell});
        pane->ref()->end();
    }

    // ssh to a port where nothing listens exits 255: with two attempts allowed and no delay
    // the bar counts both, then the pane stays closed; Ctrl+Shift+R starts a fresh count.
    void refusedConnectionRetriesThenCloses()
    {
        m_settings->defaults().set(Settings::AutoReconnect, true);
        m_settings->defaults().set(Settings::ReconnectDelay, 0);
        m_settings->defaults().set(Settings::ReconnectAttempts, 2);
        const quint16 port = closedPort();
        QVERIFY(port);
        Host host = fixtureHost();
        host.port = port;
        auto pane = this->pane(host);
        QStringList seen;
        // Connected before the pane is shown, so no text is missed; isVisibleTo() therefore asks
        // whether the bar would show inside the pane. The signal can come more than once for one
        // text, so repeats in a row are dropped.
        connect(pane->state(), &PaneState::changed, this, [&] {
            if (pane->closedBar()->isVisibleTo(pane.get()) &&
                (seen.isEmpty() || seen.last() != pane->closedBar()->text()))
                seen << pane->closedBar()->text();
        });
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        const QStringList expected{
            QStringLiteral("Connection lost, reconnecting (attempt 1 of 2)…"),
            QStringLiteral("Connection lost, reconnecting (attempt 2 of 2)…"),
            QStringLiteral("Connection closed")};
        // Compares the whole sequence, so a skipped, repeated or additional attempt fails as well.
        QTRY_COMPARE_WITH_TIMEOUT(seen, expected, QuillmereTryMs);
        QVERIFY(pane->closedBar()->reconnectButton()->isVisible());
        QVERIFY(!pane->closedBar()->closePaneButton()->isVisible()); // the only pane
        QVERIFY(!pane->closedBar()->stopButton()->isVisible());

        // Emptied before the shortcut, so the second run is compared from its first text on.
        seen.clear();
        // Qt delivers shortcuts only to the active window, so the pane has to become that first.
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        QTest::keySequence(pane->terminalView(), Shortcuts::Reconnect);
        // Seeing "attempt 1 of 2" again is the proof that the shortcut set the count back.
        QTRY_COMPARE_WITH_TIMEOUT(seen, expected, QuillmereTryMs);
        pane->ref()->end();
    }

    // Stop while the reconnection waits: the pane stays closed and offers Reconnect.
    void stopLeavesThePaneClosed()
    {
        m_settings->defaults().set(Settings::AutoReconnect, true);
        // An hour's delay keeps the pane in its waiting state for as long as the test needs to
        // look at it and press Stop.
        m_settings->defaults().set(Settings::ReconnectDelay, 3600);
        const quint16 port = closedPort();
        QVERIFY(port);
        Host host = fixtureHost();
        host.port = port;
        auto pane = this->pane(host);
        pane->show();
        QTRY_VERIFY_WITH_TIMEOUT(pane->state()->retrying(), QuillmereTryMs);
        // The 5 comes from the setting for the number of attempts, which this test leaves at its
        // default.
        QCOMPARE(pane->closedBar()->text(),
                 QStringLiteral("Connection lost, reconnecting (attempt 1 of 5)…"));
        QVERIFY(pane->closedBar()->stopButton()->isVisible());
        QVERIFY(!pane->closedBar()->reconnectButton()->isVisible());
        QTest::mouseClick(pane->closedBar()->stopButton(), Qt::LeftButton);
        QCOMPARE(pane->closedBar()->text(), QStringLiteral("Connection closed"));
        QVERIFY(pane->closedBar()->reconnectButton()->isVisible());
        QVERIFY(!pane->closedBar()->stopButton()->isVisible());
        pane->ref()->end();
    }

    // A pane closed while its reconnection waits never starts ssh again.
    void anEndedPaneNeverReconnects()
    {
        m_settings->defaults().set(Settings::AutoReconnect, true);
        m_settings->defaults().set(Settings::ReconnectDelay, 0);
        const quint16 port = closedPort();
        QVERIFY(port);
        Host host = fixtureHost();
        host.port = port;
        auto pane = this->pane(host);
        bool ended = false;
        // Ends the pane from inside the signal that announces the retry, the narrowest moment for
        // it: the reconnection is due with no delay at all.
        connect(pane->state(), &PaneState::changed, this, [&] {
            if (pane->state()->retrying() && !ended) {
                // Set before end(), so that a change signalled by end() itself does not enter this
                // branch again.
                ended = true; // the window closes the pane now
                pane->ref()->end();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(ended, QuillmereTryMs);
        // Gives a reconnection that was left behind the chance to run; without this the checks
        // below would pass too early.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!pane->ref()->session());
        QVERIFY(!pane->state()->retrying());
    }

    // A shell's own exit is not retried; Reconnect starts a new ssh in a new terminal.
    void exitIsNotRetried()
    {
        // Retrying is on and without delay, so an exit wrongly taken for a lost connection would
        // show at once.
        m_settings->defaults().set(Settings::AutoReconnect, true);
        m_settings->defaults().set(Settings::ReconnectDelay, 0);
        Host host = fixtureHost();
        host.color = QStringLiteral("orange");
        auto pane = this->pane(host);
        pane->setCanClose(true);
        QSignalSpy titles(pane.get(), &PaneView::titleChanged);
        QSignalSpy closes(pane.get(), &PaneView::closePane);
        pane->show();
        // The prompt sign tells that the login is through and the shell reads input; text sent
        // earlier might be lost on the way.
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        QuillmereTerminalView *first = pane->terminalView();
        // The carriage return is what the Return key sends.
        first->send(QStringLiteral("exit 3\r"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->closedBar()->isVisible(), QuillmereTryMs);
        QCOMPARE(pane->closedBar()->text(), QStringLiteral("Connection closed"));
        QVERIFY(!pane->state()->retrying());
        QCOMPARE(pane->state()->attempts(), 0);
        QVERIFY(pane->closedBar()->closePaneButton()->isVisible());
        // To look at: QUILLMERE_TEST_PNG=folder saves the pane with its bar, frame and badge.
        if (const QString folder = qEnvironmentVariable("QUILLMERE_TEST_PNG"); !folder.isEmpty()) {
            // Switched on just for the picture and off again, so the checks below see the pane as
            // before.
            pane->setBroadcasting(true);
            pane->grab().save(folder + QStringLiteral("/pane-closed.png"));
            pane->setBroadcasting(false);
        }
        // The button only asks: closePane is for the owner to act on, so the pane is still there
        // for the reconnection below.
        QTest::mouseClick(pane->closedBar()->closePaneButton(), Qt::LeftButton);
        QCOMPARE(closes.size(), 1);

        QTest::mouseClick(pane->closedBar()->reconnectButton(), Qt::LeftButton);
        QVERIFY(!pane->closedBar()->isVisible());
        QVERIFY(!titles.isEmpty());
        // The last title reported is empty, as the old shell's title goes when its terminal is
        // replaced.
        QCOMPARE(titles.last().first().toString(), QString());
        QVERIFY(pane->terminalView() != first);
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        // The new terminal starts with an empty screen, so the closing line of the old session
        // must not be on it.
        QVERIFY(!screen(pane.get()).contains(QLatin1String("[Connection closed]")));
        pane->ref()->end();
    }

    void notifications()
    {
        NotificationServer server;
        // Registered before the pane can post anything, so that the notifications arrive here.
        QVERIFY(server.registerOnBus());
        m_settings->defaults().set(Settings::NotifyOnlyAway, true);
        auto pane = this->pane(fixtureHost());
        pane->show();
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        // Looking at the window: nothing, and the bell is not counted.
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        // The shell echoes the typed line with "$((1+1))" in it, so "rang-2" can only be the
        // command's output. It is printed after the bell, so once it is on the screen the bell has
        // been through the terminal.
        pane->terminalView()->send(QStringLiteral("printf '\\a'; echo rang-$((1+1))\r"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("rang-2")),
                                 QuillmereTryMs);
        QCoreApplication::processEvents();
        QVERIFY(!pane->state()->lastBell());

        // Looking elsewhere: two bells give one notification, a program's notice another.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        pane->terminalView()->send(
            QStringLiteral("printf '\\a'; sleep 0.2; printf '\\a\\033]9;Build: done\\a'\r"));
        // The second printf rings and then sends the escape sequence for a notification, whose
        // closing "\a" ends the sequence and is no third bell. The bells are 0.2 s apart and count
        // as one, so two notifications remain.
        QTRY_COMPARE_WITH_TIMEOUT(server.posted().size(), 2, QuillmereTryMs);
        // The summary is the server's name exactly as given, with the ampersand and the tags
        // unchanged.
        QCOMPARE(server.posted().at(0).summary, QStringLiteral("fixture & <b>co</b>"));
        QCOMPARE(server.posted().at(0).body, QStringLiteral("Bell"));
        QCOMPARE(server.posted().at(1).body, QStringLiteral("Build: done"));
        QVERIFY(pane->state()->lastBell());
        // A marker printed after the bells: once it shows, a further notification would have had
        // its turn, and the count is checked again.
        pane->terminalView()->send(QStringLiteral("echo done-$((2+2))\r"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("done-4")),
                                 QuillmereTryMs);
        QCoreApplication::processEvents();
        QCOMPARE(server.posted().size(), 2);
        pane->ref()->end();
    }

    // The bar comes and goes with the prompt at the cursor, never on the alternate screen,
    // and never takes the focus from the terminal.
    void passwordBarFollowsThePrompt()
    {
        auto pane = this->pane(fixtureHost());
        Host::Password password;
        password.name = QStringLiteral("root & co");
        // This reference, not the name on the button, is what passwordChosen reports.
        password.ref = QStringLiteral("op://vault/item/password");
        pane->setPasswords({password});
        QSignalSpy chosen(pane.get(), &PaneView::passwordChosen);
        pane->show();
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        QuillmereTerminalView *view = pane->terminalView();
        QTRY_VERIFY(view->hasFocus());

        // The read keeps the cursor behind the prompt until a line is sent, so the bar has
        // something to stand for.
        view->send(QStringLiteral("printf 'Password: '; read x\r"));
        // There may be no bar yet at this point, so the pointer is tested before its visibility.
        QTRY_VERIFY_WITH_TIMEOUT(pane->passwordBar() && pane->passwordBar()->isVisible(),
                                 QuillmereTryMs);
        QVERIFY(view->hasFocus());
        // QRect::bottom() is the last row inside the rectangle, so a bar on the lower edge of a
        // pane 360 high gives 359.
        QCOMPARE(pane->passwordBar()->geometry().bottom(), pane->height() - 1);
        // Not Now: hidden while the same prompt stands.
        auto buttons = pane->passwordBar()->findChildren<QPushButton *>();
        QPushButton *notNow = nullptr;
        QPushButton *offered = nullptr;
        for (QPushButton *button : buttons) {
            if (button->text() == QLatin1String("Not Now"))
                notNow = button;
            // Searched for by "root" alone, because an ampersand has a meaning of its own in a Qt
            // button's text.
            if (button->text().contains(QLatin1String("root")))
                offered = button;
        }
        QVERIFY(notNow && offered);
        QTest::mouseClick(offered, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), password.ref);
        QTest::mouseClick(notNow, Qt::LeftButton);
        QVERIFY(!pane->passwordBar()->isVisible());
        // Answers the read, so the prompt goes away and the dismissal with it. Only then can the
        // same prompt raise the bar again.
        view->send(QStringLiteral("x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(!pane->state()->dismissed(), QuillmereTryMs);
        view->send(QStringLiteral("printf 'Password: '; read x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->passwordBar()->isVisible(), QuillmereTryMs);
        view->send(QStringLiteral("x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(!pane->passwordBar()->isVisible(), QuillmereTryMs);

        // A full-screen program's prompt raises no bar.
        view->send(QStringLiteral("printf '\\033[?1049hPassword: '; read x; printf '\\033[?1049l'; "
                                  "echo back-$((3+3))\r"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("Password:")),
                                 QuillmereTryMs);
        QVERIFY(!pane->state()->asking());
        // Ends the read, after which the command leaves the alternate screen and prints its marker
        // on the normal one.
        view->send(QStringLiteral("x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("back-6")),
                                 QuillmereTryMs);
        pane->ref()->end();
    }

    // A snippet goes to the panes typing along, else to this pane's own terminal.
    void snippetsGoWhereTheTypingGoes()
    {
        Snippet snippet;
        snippet.name = QStringLiteral("sum");
        // The sum is worked out by the shell, so "snip-42" stands for a command that ran, not for
        // its echo.
        snippet.command = QStringLiteral("echo snip-$((20+22))");
        m_store->setSnippets({snippet});
        // Has the snippet run by itself; the test sends no Return after it.
        m_settings->defaults().set(Settings::SnippetEnter, true);
        auto pane = this->pane(fixtureHost());
        auto other = this->pane(fixtureHost());
        // Both shells must be ready before a snippet is sent, and both sessions must exist before
        // they can join the group.
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen(other.get()).contains(QLatin1String("$")), QuillmereTryMs);
        const auto choose = [](PaneView &pane) {
            QMenu *menu = pane.terminalView()->contextMenu();
            // Emitted by hand, as opening the menu would do, so the entries can be read without a
            // menu on the screen.
            Q_EMIT menu->aboutToShow();
            for (QAction *action : menu->actions()) {
                if (action->text() == QLatin1String("sum"))
                    return action->trigger();
            }
            QFAIL("no snippet in the menu");
        };
        choose(*pane);
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("snip-42")),
                                 QuillmereTryMs);

        BroadcastGroup group;
        group.set(true, {pane->ref()->session(), other->ref()->session()});
        // As the pane area finds the views of its panes.
        pane->setTypingAlong(TypingAlong(&group, [&](const TerminalSession *session) {
            // Finds the view by its session, which is what the group knows its members by.
            for (PaneView *view : {pane.get(), other.get()}) {
                if (view->ref()->session() == session)
                    return view->terminalView();
            }
            // The cast gives the null pointer the same type as the other return, which the
            // lambda's deduced return type requires.
            return static_cast<QuillmereTerminalView *>(nullptr);
        }));
        choose(*pane);
        QTRY_VERIFY_WITH_TIMEOUT(screen(other.get()).contains(QLatin1String("snip-42")),
                                 QuillmereTryMs);
        // One run from before the group and one from within it: the pane that the snippet was
        // chosen in gets it once, not twice.
        QTRY_COMPARE(screen(pane.get()).count(QLatin1String("snip-42")), 2);
        // Left out of the group, a pane's snippet goes into it alone.
        group.set(true, {other->ref()->session()});
        choose(*pane);
        // The group still broadcasts, but this pane is not in it: its own count rises to 3 and the
        // other pane stays at 1.
        QTRY_COMPARE(screen(pane.get()).count(QLatin1String("snip-42")), 3);
        QCOMPARE(screen(other.get()).count(QLatin1String("snip-42")), 1);
        pane->ref()->end();
        other->ref()->end();
    }

    // A server printing prompt after prompt toggles the bar; the typing stays in the terminal.
    void fakePromptsNeverTakeTheFocus()
    {
        auto pane = this->pane(fixtureHost());
        pane->show();
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        QTRY_VERIFY_WITH_TIMEOUT(screen(pane.get()).contains(QLatin1String("$")), QuillmereTryMs);
        QuillmereTerminalView *view = pane->terminalView();
        QTRY_VERIFY(view->hasFocus());
        // Each of the 3000 prompts is followed at once by text and a new line, so prompts come and
        // go quickly. The last one stays, held by the read.
        view->send(
            QStringLiteral("i=0; while [ $i -lt 3000 ]; do printf 'Password: '; "
                           "printf 'x\\n'; i=$((i+1)); done; printf 'Password: '; read x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->passwordBar() && pane->passwordBar()->isVisible(),
                                 QuillmereTryMs);
        // The bar has appeared by now, so a bar that took the focus would be caught here.
        QVERIFY(view->hasFocus());
        QVERIFY(QApplication::focusWidget() == view);
        // Typing still reaches the program.
        view->send(QStringLiteral("typed\r"));
        QTRY_VERIFY_WITH_TIMEOUT(!pane->passwordBar()->isVisible(), QuillmereTryMs);
        pane->ref()->end();
    }

    // The terminal belongs to the pane: a new view of the same pane adopts the running one.
    void aNewViewOfThePaneKeepsTheSession()
    {
        auto first = this->pane(fixtureHost());
        QTRY_VERIFY_WITH_TIMEOUT(screen(first.get()).contains(QLatin1String("$")), QuillmereTryMs);
        // A second owner of the handle, so that the terminal lives on when the first view is
        // destroyed.
        const std::shared_ptr<TerminalRef> ref = first->ref();
        QuillmereTerminalView *view = first->terminalView();
        first.reset();
        // The terminal widget was not destroyed with its pane view, which is what keeps the plain
        // pointer usable below.
        QCOMPARE(ref->holder(), view);
        PaneView second(ref, fixtureHost(), std::nullopt, m_settings->defaults(), *m_store);
        QCOMPARE(second.terminalView(), view);
        // The terminal sits in a container inside the pane, so the new pane is two parents up.
        QCOMPARE(view->parentWidget()->parentWidget(), &second);
        ref->end();
    }

    // The first ssh already shares the window's connection: it is the master at the socket
    // given with the view. A new path set later is the next session's.
    void firstSessionUsesTheControlPath()
    {
        // Unix socket paths may be only about a hundred bytes long, so the folder is a short one
        // directly under /tmp.
        QTemporaryDir folder(QStringLiteral("/tmp/qm-pv-XXXXXX"));
        QVERIFY(folder.isValid());
        const Host host = fixtureHost();
        // Every call takes a new id, so the two sessions get different sockets in the same folder.
        const std::optional<QString> first = host.controlPath(QUuid::createUuid(), {folder.path()});
        const std::optional<QString> second =
            host.controlPath(QUuid::createUuid(), {folder.path()});
        // A path is optional and is dereferenced from here on, so both are checked first.
        QVERIFY(first && second);
        // Asks the ssh master listening at the socket to quit. The master is a matter apart from
        // the pane's session and is still there once that has ended.
        const auto stopMaster = [this](const QString &socket) {
            return ProcessRun::run(m_sshd.sshWrapper(),
                                   {QStringLiteral("-S"), socket, QStringLiteral("-O"),
                                    QStringLiteral("exit"), m_sshd.destination()});
        };
        {
            PaneView pane(std::make_shared<TerminalRef>(), host, first, m_settings->defaults(),
                          *m_store);
            QTRY_VERIFY_WITH_TIMEOUT(screen(&pane).contains(QLatin1String("$")), QuillmereTryMs);
            QVERIFY(isSocket(*first));

            pane.setControlPath(second);
            // Setting the path leaves the running session alone: nothing is created at the new
            // place until ssh starts again.
            QVERIFY(!QFileInfo::exists(*second));
            pane.controller()->reconnect(true);
            QTRY_VERIFY_WITH_TIMEOUT(screen(&pane).contains(QLatin1String("$")), QuillmereTryMs);
            QVERIFY(isSocket(*second));
            pane.ref()->end();
        }
        // Status 0 means that a master answered at the socket, so both sessions had opened their
        // own.
        QCOMPARE(stopMaster(*first).exitCode, 0);
        QCOMPARE(stopMaster(*second).exitCode, 0);
        // The masters remove their socket files as they quit, which may come after the command
        // returns, so this is polled.
        QTRY_VERIFY(!QFileInfo::exists(*first) && !QFileInfo::exists(*second));
    }
};

QTEST_MAIN(TestPaneView)
#include "tst_paneview.moc"
