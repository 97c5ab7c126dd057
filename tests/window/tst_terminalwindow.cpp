#include "NotificationServer.h"
#include "OffscreenScreen.h"
#include "TerminalWindowsFixture.h"
#include "files/BrowserPanels.h"
#include "files/FileBrowser.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/WindowFiles.h"
#include "files/ui/ProblemLine.h"
#include "kit/AppearanceSettings.h"
#include "kit/ui/Split.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/FileSide.h"
#include "panel/ui/ServerHeader.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/Notifier.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/PromptUserWatcher.h"
#include "window/ui/FocusedTerminal.h"
#include "window/ui/TerminalWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMoveEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Terminal windows on the offscreen platform, their panes running the real ssh against the
// fixture's sshd.
class TestTerminalWindow : public QObject, TerminalWindowsFixture {
    Q_OBJECT

    Host fixtureHost() const { return m_sshd.server(QStringLiteral("fixture")); }

    // Another server record on the same sshd.
    Host otherHost() const
    {
        Host other = fixtureHost();
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("other");
        return other;
    }

    Session session(std::optional<QString> view = std::nullopt) const
    {
        Session s;
        s.host = fixtureHost();
        s.view = std::move(view);
        return s;
    }

    std::unique_ptr<TerminalWindow> window(const Session &s)
    {
        auto w = std::make_unique<TerminalWindow>(s, *m_store, settings(), *m_open);
        w->resize(1100, 700);
        return w;
    }

    // What the open-windows record holds now.
    QList<Session> recorded()
    {
        QList<Session> list;
        const QJsonArray array =
            QJsonDocument::fromJson(settings().data(Settings::OpenWindows)).array();
        for (const QJsonValue &value : array)
            list << sessionFromJson(value.toObject());
        return list;
    }

    static TerminalSession *sessionOf(const Pane &pane)
    {
        return pane.ref ? pane.ref->session() : nullptr;
    }

    static bool running(const Pane &pane)
    {
        TerminalSession *s = sessionOf(pane);
        return s && s->isRunning() && s->pid() > 0;
    }

    // The control master at socket answers.
    bool masterAlive(const QString &socket) const
    {
        const QStringList args{QStringLiteral("-F"), m_sshd.clientConfig(),
                               QStringLiteral("-O"), QStringLiteral("check"),
                               QStringLiteral("-o"), QStringLiteral("ControlPath=") + socket,
                               m_sshd.destination()};
        QProcess check;
        check.start(QStringLiteral("/usr/bin/ssh"), args);
        check.waitForFinished(QuillmereTryMs);
        return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init() { freshWindows(); }

    void cleanup() { closeWindows(); }

    void openingView_data()
    {
        QTest::addColumn<QString>("sessionView"); // "-": none
        QTest::addColumn<QString>("openWith");    // "-": not set
        QTest::addColumn<QString>("view");
        QTest::newRow("the session's own") << "both"
                                           << "files"
                                           << "both";
        QTest::newRow("the setting") << "-"
                                     << "files"
                                     << "files";
        QTest::newRow("nothing set") << "-"
                                     << "-"
                                     << "terminal";
        QTest::newRow("unknown setting") << "-"
                                         << "sideways"
                                         << "terminal";
        QTest::newRow("unknown saved mode") << "sideways"
                                            << "files"
                                            << "terminal";
    }
    void openingView()
    {
        QFETCH(QString, sessionView);
        QFETCH(QString, openWith);
        QFETCH(QString, view);
        if (openWith != QLatin1String("-"))
            settings().set(Settings::FilesOpenWith, openWith);
        else
            settings().remove(Settings::FilesOpenWith);
        const auto w = window(session(sessionView == QLatin1String("-")
                                          ? std::nullopt
                                          : std::optional<QString>(sessionView)));
        QCOMPARE(viewModeText(w->state().view()), view);
        QCOMPARE(w->terminalShown(), view != QLatin1String("files"));
        QCOMPARE(w->paneArea() != nullptr, view != QLatin1String("files"));
    }

    // In "files" no ssh runs until the terminal is first shown; then the panes keep running,
    // hidden and without the focus, while the files fill the window again.
    void filesFirstStartsNoSsh()
    {
        auto w = window(session(QStringLiteral("files")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The files log in and list meanwhile: many turns of the loop, which start no terminal.
        QVERIFY(w->fileLayer() && w->fileLayer()->panel());
        QTRY_VERIFY_WITH_TIMEOUT(w->fileLayer()->panel()->browser() &&
                                     w->fileLayer()->panel()->browser()->status() ==
                                         FileBrowser::Status::ready(),
                                 QuillmereTryMs);
        const Pane pane = w->panes().current();
        QVERIFY(!sessionOf(pane));
        QVERIFY(!w->paneArea());
        QVERIFY(w->fileLayer() && w->fileLayer()->isVisible());

        w->state().setView(ViewMode::TerminalAndFiles);
        QTRY_VERIFY_WITH_TIMEOUT(running(pane), QuillmereTryMs);
        QCOMPARE(w->terminalLayer()->place(), Split::Place::After);
        QVERIFY(w->terminalLayer()->sidePart()->isVisible());
        const qint64 pid = sessionOf(pane)->pid();
        QuillmereTerminalView *view = w->paneArea()->terminalView(pane.id);
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());

        w->state().setView(ViewMode::Files);
        QVERIFY(running(pane));
        QCOMPARE(sessionOf(pane)->pid(), pid);
        QVERIFY(pane.ref->hiddenBehindFiles());
        QVERIFY(view->hiddenBehindFiles());
        QVERIFY(!view->isVisible());
        QVERIFY(!view->hasFocus());
        QVERIFY(w->fileLayer()->isVisible());
        QVERIFY(w->state().subtitle().isEmpty());
    }

    void filesSide_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("left");
        QTest::newRow("left") << "left" << true;
        QTest::newRow("right") << "right" << false;
        QTest::newRow("anything else") << "middle" << false;
    }
    void filesSide()
    {
        QFETCH(QString, side);
        QFETCH(bool, left);
        settings().set(Settings::FilesSide, side);
        auto w = window(session(QStringLiteral("both")));
        QCOMPARE(w->terminalLayer()->place(), left ? Split::Place::Before : Split::Place::After);
        QCOMPARE(w->paneArea()->edges().left, !left);
        QCOMPARE(w->paneArea()->edges().right, left);
        QVERIFY(w->paneArea()->edges().bottom);
        w->state().setView(ViewMode::Terminal);
        QCOMPARE(w->terminalLayer()->place(), Split::Place::Hidden);
        QVERIFY(w->paneArea()->edges().left && w->paneArea()->edges().right);
    }

    // In "files", a second server's panel takes the place of the local list beside the
    // server's own.
    void secondServerInFiles()
    {
        auto w = window(session(QStringLiteral("files")));
        QVERIFY(!w->fileLayer()->split());
        Host other = fixtureHost();
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("other");
        w->state().setBesideServer(other);
        QVERIFY(w->fileLayer()->split());
        w->state().setBesideServer(std::nullopt);
        QVERIFY(!w->fileLayer()->split());
    }

    // The panel beside the terminal follows the focused pane's server, each server with its
    // own browser from the window's registry; the session's start folder goes only to the
    // session's own server; an edit of the server in the store gives a fresh panel.
    void panelFollowsTheFocusedServer()
    {
        Session s = session(QStringLiteral("both"));
        s.path = QStringLiteral("/tmp");
        s.localPath = QStringLiteral("/var");
        auto w = window(s);
        FilePanel *first = w->besidePanel();
        QVERIFY(first);
        FileBrowser *firstBrowser = first->browser();
        QVERIFY(firstBrowser);
        QCOMPARE(firstBrowser->host().id, s.host.id);
        QCOMPARE(first->inputs().startFolder, std::optional<QString>(QStringLiteral("/tmp")));
        QCOMPARE(first->inputs().startLocalFolder, std::optional<QString>(QStringLiteral("/var")));
        const Pane firstPane = w->panes().current();

        const Host other = otherHost();
        w->panes().split(false, other, false);
        FilePanel *second = w->besidePanel();
        QVERIFY(second && second != first);
        QVERIFY(second->browser() && second->browser() != firstBrowser);
        QCOMPARE(second->browser()->host().id, other.id);
        QCOMPARE(second->inputs().startFolder, std::nullopt);
        QCOMPARE(second->inputs().startLocalFolder, std::nullopt);

        w->panes().setFocused(firstPane.id);
        QCOMPARE(w->besidePanel()->browser(), firstBrowser);
        FilePanel *again = w->besidePanel();

        // Another server's edit leaves the panel; an edit of this one makes it anew.
        Host unrelated = otherHost();
        unrelated.name = QStringLiteral("unrelated");
        m_store->save(unrelated);
        QCOMPARE(w->besidePanel(), again);
        Host edited = s.host;
        edited.name = QStringLiteral("renamed");
        m_store->save(edited);
        QVERIFY(w->besidePanel() != again);
        QCOMPARE(w->besidePanel()->browser()->host().name, QStringLiteral("renamed"));
    }

    // The terminal's folder and user as the panel gets them: from the focused pane's title
    // while its shell reports no folder.
    void terminalFolderAndUser()
    {
        auto w = window(session(QStringLiteral("both")));
        const Pane pane = w->panes().current();
        QCOMPARE(w->folder(pane), std::nullopt);
        w->panes().setTitle(pane.id, QStringLiteral("deploy@web1: /srv/app"));
        QCOMPARE(w->folder(pane), std::optional<QString>(QStringLiteral("/srv/app")));
        FilePanel *panel = w->besidePanel();
        QCOMPARE(panel->inputs().terminalFolder(),
                 std::optional<QString>(QStringLiteral("/srv/app")));
        QCOMPARE(w->terminalUser(), std::optional<QString>(QStringLiteral("deploy")));
        // The folder is asked when needed, so it follows the title.
        w->panes().setTitle(pane.id, QStringLiteral("deploy@web1:~/logs"));
        QCOMPARE(panel->inputs().terminalFolder(),
                 std::optional<QString>(QStringLiteral("~/logs")));
        // A panel made for another server gets the user of the moment.
        w->panes().split(false, otherHost(), false);
        QVERIFY(w->besidePanel() != panel);
        QCOMPARE(w->besidePanel()->inputs().terminalUser, w->terminalUser());
    }

    // "Go to the Terminal's Folder" follows what the shell reports: disabled, saying why,
    // while the shell (a plain /bin/sh here) has reported no folder; enabled once it reports
    // one, by OSC 7 or in its title.
    void terminalFolderButtonFollowsReports()
    {
        auto w = window(session(QStringLiteral("both")));
        const Pane pane = w->panes().current();
        QToolButton *button = w->besidePanel()->header()->terminalButton();
        // The button's own state: the header disables all its controls until the files show.
        const auto enabled = [button] { return button->isEnabledTo(button->parentWidget()); };
        QVERIFY(!enabled());
        QVERIFY2(button->toolTip().contains(QStringLiteral("hasn't reported its folder")) &&
                     button->toolTip().contains(QStringLiteral("OSC 7")),
                 qPrintable(button->toolTip()));

        pane.ref->openSession()->printText(QStringLiteral("\x1b]7;file://host/srv/app\x07"));
        QTRY_VERIFY(enabled());
        QCOMPARE(button->toolTip(), QStringLiteral("Go to the Terminal's Folder"));

        pane.ref->openSession()->printText(QStringLiteral("\x1b]7;\x07"));
        QTRY_VERIFY(!enabled());
        w->panes().setTitle(pane.id, QStringLiteral("deploy@web1: /srv/app"));
        QVERIFY(enabled());
    }

    // Beside the terminal the panel has no local list and cannot bring in a second server;
    // the full panel of "files" can. Showing the local list again closes the second server's
    // browser and forgets the lists' pairing.
    void secondServerAndBack()
    {
        auto w = window(session(QStringLiteral("both")));
        QVERIFY(!w->besidePanel()->inputs().showLocal);
        QVERIFY(!w->besidePanel()->inputs().secondServer);
        // Beside the terminal a request for another server goes nowhere.
        Q_EMIT w->besidePanel()->showServerInstead(otherHost());
        QCOMPARE(w->state().besideServer(), std::nullopt);
        w->state().setView(ViewMode::Files);
        FilePanel *full = w->fileLayer()->panel();
        QVERIFY(full);
        QVERIFY(!w->fileLayer()->split());
        QVERIFY(full->inputs().showLocal);
        QVERIFY(!full->inputs().secondServer);
        QVERIFY(!full->findChild<QWidget *>(QStringLiteral("showLocalAgain")));
        QCOMPARE(full->browser(), w->besidePanel()->browser());

        const Host other = otherHost();
        Q_EMIT full->showServerInstead(other);
        QCOMPARE(w->state().besideServer(), std::optional<Host>(other));
        Split *split = w->fileLayer()->split();
        QVERIFY(split);
        auto *left = qobject_cast<FilePanel *>(split->first());
        auto *right = qobject_cast<FilePanel *>(split->second());
        QVERIFY(left && right);
        QCOMPARE(left, w->fileLayer()->secondPanel());
        QCOMPARE(right, w->fileLayer()->panel());
        QVERIFY(left->browser());
        QCOMPARE(left->browser(), w->windowFiles().beside());
        QCOMPARE(left->browser()->host().id, other.id);
        QCOMPARE(right->browser(), full->browser());
        QCOMPARE(left->inputs().beside, right->browser());
        QCOMPARE(right->inputs().beside, left->browser());
        QVERIFY(!left->inputs().showLocal && !right->inputs().showLocal);
        QVERIFY(!right->inputs().secondServer);
        QVERIFY(left->inputs().secondServer);
        QCOMPARE(left->inputs().startFolder, std::nullopt);
        QVERIFY(!left->inputs().terminalFolder);

        w->windowFiles().pair().setBases({{left, QStringLiteral("/srv")}});
        w->windowFiles().pair().setSent({right});
        const QUuid secondId = left->browser()->id();
        QVERIFY(BrowserPanels::all().contains(secondId));
        // The More menu of the second server's list.
        QMenu menu;
        left->header()->fillMore(&menu);
        QAction *again = nullptr;
        for (QAction *item : menu.actions()) {
            if (item->text() == QLatin1String("Show This Computer Here Again"))
                again = item;
        }
        QVERIFY(again);
        again->trigger();
        QCOMPARE(w->state().besideServer(), std::nullopt);
        QVERIFY(w->windowFiles().pair().bases().isEmpty());
        QVERIFY(w->windowFiles().pair().sent().isEmpty());
        QVERIFY(!w->windowFiles().beside());
        QTRY_VERIFY(!BrowserPanels::all().contains(secondId));
        QVERIFY(!w->fileLayer()->split());
        QVERIFY(w->fileLayer()->panel()->inputs().showLocal);
    }

    void colors_data()
    {
        QTest::addColumn<QString>("serverColor");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("schemeDark");
        QTest::addColumn<bool>("tinted");
        // The application is light under the offscreen platform's default palette.
        QTest::newRow("off: the application's scheme") << "off"
                                                       << "Dracula"
                                                       << "red" << false << false;
        QTest::newRow("frame: the theme's") << "frame"
                                            << "Dracula"
                                            << "red" << true << true;
        QTest::newRow("title: the theme's") << "title"
                                            << "Dracula"
                                            << "blue" << true << true;
        QTest::newRow("a light theme") << "frame"
                                       << "Papier"
                                       << "red" << false << true;
        QTest::newRow("no colour: plain band") << "frame"
                                               << "Dracula"
                                               << "" << true << false;
        QTest::newRow("unknown colour: plain band") << "frame"
                                                    << "Dracula"
                                                    << "mauve" << true << false;
    }
    void colors()
    {
        QFETCH(QString, serverColor);
        QFETCH(QString, theme);
        QFETCH(QString, color);
        QFETCH(bool, schemeDark);
        QFETCH(bool, tinted);
        settings().set(Settings::ServerColor, serverColor);
        Session s = session(QStringLiteral("terminal"));
        s.host.theme = theme;
        s.host.color = color;
        auto w = window(s);
        QCOMPARE(w->schemeDark(), schemeDark);
        QCOMPARE(w->palette().color(QPalette::Window).lightness() < 128, schemeDark);
        // The terminal area keeps the theme's scheme.
        QCOMPARE(w->terminalLayer()->palette().color(QPalette::Window).lightness() < 128,
                 w->themeDark());
        const QColor plain = w->palette().color(QPalette::Window);
        QCOMPARE(w->bandColor() != plain, tinted);
        QCOMPARE(w->toolBar()->palette().color(QPalette::Window), w->bandColor());
    }

    void titlesArePlainLines()
    {
        Session s = session(QStringLiteral("terminal"));
        s.host.name = QStringLiteral("a & b [*]\n<i>x</i>\x07");
        auto w = window(s);
        QCOMPARE(w->windowTitle(), QStringLiteral("a & b [*] <i>x</i>"));
        s.host.name.clear();
        auto unnamed = window(s);
        QCOMPARE(unnamed->windowTitle(), s.host.address);
    }

    // The record of open windows: the window at its first showing, its panes when they
    // change, its frame when it moves, and gone when it closes (unless quitting).
    void openWindowsRecord()
    {
        auto w = window(session(QStringLiteral("terminal")));
        QVERIFY(recorded().isEmpty());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_COMPARE(recorded().size(), 1);
        QCOMPARE(recorded().first().id, w->session().id);
        QCOMPARE(recorded().first().layout->kind, SavedLayout::Kind::Pane);

        w->panes().split(false, std::nullopt, false);
        QCOMPARE(recorded().first().layout->kind, SavedLayout::Kind::Split);
        QCOMPARE(int(recorded().first().layout->children.size()), 2);

        // A server renamed in the store is saved with its new name.
        Host edited = fixtureHost();
        edited.id = w->session().host.id;
        edited.name = QStringLiteral("renamed");
        m_store->save(edited);
        QCOMPARE(recorded().first().host.name, QStringLiteral("renamed"));

        w->move(40, 50);
        QTRY_VERIFY(recorded().first().frame.has_value());
        QCOMPARE(recorded().first().frame->at(0), double(w->geometry().x()));
        QCOMPARE(recorded().first().frame->at(2), double(w->geometry().width()));

        w->close();
        QVERIFY(recorded().isEmpty());
    }

    // The view mode is recorded with the window, which comes back showing it.
    void viewModeIsRecorded_data()
    {
        QTest::addColumn<std::optional<QString>>("opened");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new window, then files") << std::optional<QString>() << "files";
        QTest::newRow("terminal, then terminal and files")
            << std::optional<QString>("terminal") << "both";
        QTest::newRow("files, then terminal") << std::optional<QString>("files") << "terminal";
    }
    void viewModeIsRecorded()
    {
        QFETCH(std::optional<QString>, opened);
        QFETCH(QString, shown);
        auto w = window(session(opened));
        w->show();
        QTRY_COMPARE(recorded().size(), 1);
        QCOMPARE(recorded().first().view, std::optional<QString>(viewModeText(w->state().view())));
        w->state().setView(viewModeFrom(shown).value());
        QCOMPARE(recorded().first().view, std::optional<QString>(shown));
        m_open->setQuitting();
        w->close();
        const QList<Session> saved = m_open->takeSaved();
        QCOMPARE(saved.size(), 1);
        auto again = window(saved.first());
        QCOMPARE(viewModeText(again->state().view()), shown);
    }

    void quittingKeepsTheRecord()
    {
        auto w = window(session(QStringLiteral("terminal")));
        w->show();
        QTRY_COMPARE(recorded().size(), 1);
        m_open->setQuitting();
        w->close();
        QCOMPARE(recorded().size(), 1);
    }

    // A pane's ssh opens the window's control master; closing the window ends the pane and
    // then tells the master to exit, without waiting for ControlPersist.
    void closingEndsPanesAndMaster()
    {
        auto w = window(session(QStringLiteral("terminal")));
        w->show();
        const Pane pane = w->panes().current();
        QTRY_VERIFY_WITH_TIMEOUT(running(pane), QuillmereTryMs);
        QCOMPARE(w->windowFiles().mine().size(), 1);
        const QString socket = *w->windowFiles().mine().begin();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(masterAlive(socket), QuillmereTryMs);
        QVERIFY(WindowFiles::logins().contains(socket));

        w->close();
        QVERIFY(!sessionOf(pane));
        QVERIFY(!WindowFiles::logins().contains(socket));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(socket), QuillmereTryMs);
    }

    // The focused pane's prompt line gives the files' user; only while files are shown.
    void promptUserFromTheFocusedPane()
    {
        auto w = window(session(QStringLiteral("both")));
        w->show();
        const Pane pane = w->panes().current();
        QTRY_VERIFY_WITH_TIMEOUT(running(pane), QuillmereTryMs);
        QuillmereTerminalView *view = w->paneArea()->terminalView(pane.id);
        // The test user's plain sh prompt: "$ ", no user shown.
        QTRY_VERIFY_WITH_TIMEOUT(view->emulator()->exportText().contains('$'), QuillmereTryMs);
        w->promptUserWatcher().read();
        QTRY_VERIFY(w->state().promptUsers().contains(pane.id));
        QCOMPARE(w->state().promptUsers().value(pane.id), QString());

        w->state().setView(ViewMode::Terminal);
        pane.ref->session()->send(QStringLiteral("PS1='me@box:~$ '\n"));
        // The new prompt shows, below the command's echo: read in another view, it would give
        // the user.
        QTRY_VERIFY_WITH_TIMEOUT(view->emulator()->exportText().count("me@box:~$") >= 2,
                                 QuillmereTryMs);
        w->promptUserWatcher().read();
        QCOMPARE(w->state().promptUsers().value(pane.id), QString()); // not read in "terminal"
        w->state().setView(ViewMode::TerminalAndFiles);
        QTRY_VERIFY_WITH_TIMEOUT((w->promptUserWatcher().read(),
                                  w->state().promptUsers().value(pane.id) == QLatin1String("me")),
                                 QuillmereTryMs);
    }

    // The user notice follows the terminal as its prompt changes (su, sudo -i, exit) and as
    // another pane takes the focus, in a panel made long before.
    void userNoticeFollowsTheTerminal()
    {
        auto w = window(session(QStringLiteral("both")));
        w->show();
        const Pane first = w->panes().current();
        QTRY_VERIFY_WITH_TIMEOUT(running(first), QuillmereTryMs);
        FilePanel *panel = w->besidePanel();
        FileBrowser *browser = panel->browser();
        QTRY_VERIFY_WITH_TIMEOUT(browser->user().has_value(), QuillmereTryMs);
        const QString files = *browser->user();
        QVERIFY(files != QLatin1String("root"));
        ProblemLine *notice = panel->userNotice();
        QVERIFY(!notice->isVisibleTo(panel));

        // Becoming root: the prompt says so and the notice appears in the same panel.
        first.ref->session()->send(QStringLiteral("PS1='root@box:~# '\n"));
        QTRY_VERIFY_WITH_TIMEOUT(
            (w->promptUserWatcher().read(), w->state().promptUsers().value(first.id) == "root"),
            QuillmereTryMs);
        QCOMPARE(w->besidePanel(), panel);
        QVERIFY(notice->isVisibleTo(panel));
        QCOMPARE(notice->text(),
                 QStringLiteral("The terminal is root, the files are %1's. For root's files, "
                                "turn on Files as root in this server's settings.")
                     .arg(files));

        // Another pane of the same server has the focus: its own prompt decides.
        w->panes().split(false, std::nullopt, false);
        const Pane second = w->panes().current();
        QVERIFY(second.id != first.id);
        QCOMPARE(w->besidePanel(), panel);
        QVERIFY(!notice->isVisibleTo(panel));
        w->panes().setFocused(first.id);
        QVERIFY(notice->isVisibleTo(panel));
        // The first pane alone again, wide enough for its prompt on one line.
        w->panes().close(second.id);

        // Back to the files' own user: the notice goes.
        first.ref->session()->send(QStringLiteral("PS1='%1@box:~$ '\n").arg(files));
        QTRY_VERIFY_WITH_TIMEOUT(
            (w->promptUserWatcher().read(), w->state().promptUsers().value(first.id) == files),
            QuillmereTryMs);
        QVERIFY(!notice->isVisibleTo(panel));
    }

    // open(): nothing without a server, the open window of a session comes forward, "tab"
    // joins the most recently active frame, and a tab moved out keeps its running session.
    void openAndTabs()
    {
        Session empty;
        QVERIFY(!TerminalWindow::open(empty, *m_store, settings(), *m_open));

        const Session first = session(QStringLiteral("terminal"));
        TerminalWindow *a = TerminalWindow::open(first, *m_store, settings(), *m_open);
        QVERIFY(a);
        QCOMPARE(TerminalWindow::open(first, *m_store, settings(), *m_open), a);
        TerminalFrame *frameA = TerminalFrames::frameOf(a);
        QVERIFY(frameA);
        QVERIFY(QTest::qWaitForWindowExposed(frameA));
        QCOMPARE(frameA->size(), QSize(1100, 700));

        settings().set(Settings::OpenIn, QStringLiteral("tab"));
        TerminalWindow *b = TerminalWindow::open(session(QStringLiteral("terminal")), *m_store,
                                                 settings(), *m_open);
        QCOMPARE(TerminalFrames::frameOf(b), frameA);
        QCOMPARE(frameA->tabs()->count(), 2);
        const Pane pane = b->panes().current();
        QTRY_VERIFY_WITH_TIMEOUT(running(pane), QuillmereTryMs);
        const qint64 pid = sessionOf(pane)->pid();

        frameA->moveToNewWindow(b);
        TerminalFrame *frameB = TerminalFrames::frameOf(b);
        QVERIFY(frameB && frameB != frameA);
        QCOMPARE(frameA->tabs()->count(), 1);
        QVERIFY(running(pane));
        QCOMPARE(sessionOf(pane)->pid(), pid);
        QCOMPARE(b->paneArea()->terminalView(b->panes().current().id)->window(), frameB);
    }

    // A notification from a pane in a background tab brings that tab forward when clicked.
    void notificationClickSelectsItsTab()
    {
        NotificationServer server;
        QVERIFY(server.registerOnBus());
        settings().set(Settings::OpenIn, QStringLiteral("tab"));
        TerminalWindow *a =
            TerminalWindow::open(session(QStringLiteral("files")), *m_store, settings(), *m_open);
        TerminalWindow *b =
            TerminalWindow::open(session(QStringLiteral("files")), *m_store, settings(), *m_open);
        TerminalFrame *frame = TerminalFrames::frameOf(a);
        QCOMPARE(TerminalFrames::frameOf(b), frame);
        QCOMPARE(frame->current(), b);
        Notifier::post(QStringLiteral("fixture"), QStringLiteral("Bell"), a->toolBar());
        QTRY_COMPARE(server.posted().size(), 1);
        server.click(server.posted().at(0).id);
        QTRY_COMPARE(frame->current(), a);
    }

    // The pane whose terminal takes the keyboard focus becomes the focused pane.
    void focusFollowsTheTerminal()
    {
        auto w = window(session(QStringLiteral("terminal")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const Pane first = w->panes().current();
        w->panes().split(false, std::nullopt, false);
        const Pane second = w->panes().current();
        QVERIFY(second.id != first.id);
        QTRY_VERIFY(w->paneArea()->terminalView(first.id) &&
                    w->paneArea()->terminalView(second.id));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The new pane of a split takes the keyboard.
        QTRY_VERIFY(w->paneArea()->terminalView(second.id)->hasFocus());
        w->paneArea()->terminalView(first.id)->setFocus();
        QTRY_COMPARE(w->panes().focused(), first.id);
        w->paneArea()->terminalView(second.id)->setFocus();
        QTRY_COMPARE(w->panes().focused(), second.id);
    }

    void savedFrameAppliesWhenFourNumbers()
    {
        Session s = session(QStringLiteral("terminal"));
        s.frame = QList<double>{60, 70, 900, 600};
        TerminalWindow *w = TerminalWindow::open(s, *m_store, settings(), *m_open);
        QCOMPARE(TerminalFrames::frameOf(w)->geometry(), QRect(60, 70, 900, 600));
    }

    // The menu bar's terminal: the active frame's current tab, with its panes and actions.
    void focusedTerminal()
    {
        TerminalWindow *w = TerminalWindow::open(session(QStringLiteral("terminal")), *m_store,
                                                 settings(), *m_open);
        TerminalFrame *frame = TerminalFrames::frameOf(w);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        std::optional<FocusedTerminal> focused = FocusedTerminals::instance().current();
        QVERIFY(focused);
        QCOMPARE(focused->window.data(), w);
        QCOMPARE(focused->panes, 1);
        QCOMPARE(focused->title, QStringLiteral("fixture"));
        focused->split(true);
        QCOMPARE(FocusedTerminals::instance().current()->panes, 2);
        FocusedTerminals::instance().current()->toggleBroadcast();
        QVERIFY(FocusedTerminals::instance().current()->broadcasting);
        FocusedTerminals::instance().current()->closePane();
        QCOMPARE(FocusedTerminals::instance().current()->panes, 1);
        QVERIFY(!FocusedTerminals::instance().current()->broadcasting);
        FocusedTerminals::instance().current()->setView(ViewMode::TerminalAndFiles);
        QCOMPARE(w->state().view(), ViewMode::TerminalAndFiles);
    }
};

// Frames open at 1100 by 700: one screen that holds them whole.
QUILLMERE_TEST_MAIN_ON_SCREEN(TestTerminalWindow, 1280, 1000)
#include "tst_terminalwindow.moc"
