/*
 * Changes settings through the real controls and reads the result back from what is already open.
 * The setup builds one application, one terminal window and one settings window, and the rows of
 * both tests share them, so a value changed by one row is still in force for the next. Each row
 * names a control by its object name and an action on it; the test finds the widget, acts on it
 * and then looks at the terminal view, its pane controller, the server list's model or the shared
 * appearance. Most checks do not wait, because the change has to be in place when the action
 * returns.
 */
#include "SettingActions.h"
#include "SshdOnBusFixture.h"
#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/ServerListModel.h"
#include "app/ui/Appearance.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuillmereApp.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/SidebarSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "settings/ui/AppearancePane.h"
#include "settings/ui/DecimalStepper.h"
#include "settings/ui/GeneralPane.h"
#include "settings/ui/SettingsView.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/PaneController.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "window/ui/TerminalWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

// A change made in the settings window reaches what is open at once: a terminal on the
// fixture's sshd beside the server list, each key changed through its control.
class TestLiveSettings : public QObject, SshdOnBusFixture {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // Declared after the settings it is built with: members are destroyed in reverse order, so the
    // application goes first even if the cleanup never ran.
    std::unique_ptr<QuillmereApp> m_app;
    // Turns null if the view is destroyed. The tests check it after each action, so a change that
    // replaced the terminal instead of updating it fails there.
    QPointer<QuillmereTerminalView> m_view;
    QPointer<GeneralPane> m_pane;

    Defaults &settings() { return m_settings->defaults(); }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        // Shared: the application's light or dark look reads the process's settings.
        m_settings =
            std::make_unique<TempSettings>(TempSettings::ProductDefaults | TempSettings::Shared);
        settings().set(Settings::IntroSeen, true);
        m_app = std::make_unique<QuillmereApp>(settings());
        m_app->showHosts();

        Session session;
        session.host = m_sshd.server(QStringLiteral("live"));
        session.view = QStringLiteral("terminal");
        TerminalWindow *window = m_app->openTerminal(session);
        QVERIFY(window);
        const QUuid pane = window->panes().panes().constFirst().id;
        // The pane's view may appear only after the window is open, so it is waited for before its
        // terminal view is taken.
        QTRY_VERIFY(window->paneArea()->paneView(pane));
        m_view = window->paneArea()->paneView(pane)->terminalView();
        QVERIFY(m_view);
        // The "$" of the prompt shows that the shell is up. The copy on select row also depends on
        // it, since it looks for a "$" in the copied text.
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromUtf8(m_view->emulator()->exportText()).contains(QLatin1String("$")),
            QuillmereTryMs);

        SettingsRequest::instance().open(settings(), SettingsPane::General);
        // The request hands back no window, so the settings view is looked for among the top-level
        // widgets. The cast gives null when the view shows another pane than General, and the
        // check after the loop catches that.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<SettingsView *>(top))
                m_pane = qobject_cast<GeneralPane *>(view->content()->detailView());
        }
        QVERIFY(m_pane);
    }

    void cleanupTestCase()
    {
        // The terminal windows are closed while the application that opened them still exists.
        closeTerminalWindows();
        m_app.reset();
    }

    // Each row: the control (named after its key) and what the user does to it; the open
    // terminal or server list then shows the new value.
    void changesApplyAtOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        // The rows with "click" name no target value: one click flips what is there. From the
        // product defaults it turns Alt as Meta, mouse reporting and the status off, but copy on
        // select on, so a changed default changes what these rows must expect.
        QTest::newRow("cursor") << "cursorStyle"
                                << "Bar";
        QTest::newRow("scrollback") << "scrollback"
                                    << "1000 lines";
        QTest::newRow("Alt as Meta") << "optionAsMeta"
                                     << "click";
        QTest::newRow("mouse") << "mouseReporting"
                               << "click";
        QTest::newRow("links") << "links"
                               << "Off";
        QTest::newRow("bell") << "bellStyle"
                              << "Nothing";
        QTest::newRow("copy on select") << "copyOnSelect"
                                        << "click";
        QTest::newRow("status") << "showStatus"
                                << "click";
    }
    void changesApplyAtOnce()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QWidget *widget = m_pane->findChild<QWidget *>(control);
        QVERIFY2(widget, qPrintable(control));
        SettingActions::act(widget, action);
        QVERIFY(m_view);
        // Each control has its own branch, and a row without one would end here with nothing
        // compared. A new row therefore needs a new branch.
        if (control == QLatin1String("cursorStyle")) {
            QCOMPARE(m_view->cursorStyle().shape, TerminalPrefs::CursorShape::Bar);
            // Choosing the shape must not bring in blinking.
            QVERIFY(!m_view->cursorStyle().blink);
        } else if (control == QLatin1String("scrollback")) {
            QCOMPARE(m_view->emulator()->scrollbackLimit(), 1000);
        } else if (control == QLatin1String("optionAsMeta")) {
            QVERIFY(!m_view->altAsMeta());
        } else if (control == QLatin1String("mouseReporting")) {
            QVERIFY(!m_view->mouseReporting());
        } else if (control == QLatin1String("links")) {
            QCOMPARE(m_view->linkMode(), TerminalView::LinkMode::Off);
        } else if (control == QLatin1String("bellStyle")) {
            // "Nothing" has to silence both forms of the bell, the sound and the flash.
            QVERIFY(!m_view->bellSounds() && !m_view->bellFlashes());
        } else if (control == QLatin1String("copyOnSelect")) {
            // The text put there first has no "$", so a "$" in the clipboard can only come from
            // the selection. The check waits, as the copy may follow the selection a little later.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            m_view->selectAll();
            QTRY_VERIFY(QGuiApplication::clipboard()->text().contains(QLatin1String("$")));
        } else if (control == QLatin1String("showStatus")) {
            QVERIFY(!m_app->hosts().model().showsStatus());
        }
    }

    // The Appearance pane's controls reach the open terminal, and the light or dark look every
    // window, at once.
    void appearanceAppliesAtOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        // The order of the rows matters. "New theme" expects "Nord custom", a name taken from the
        // theme the row before it chose, and "light" follows "dark" so that it has a change to
        // show.
        QTest::newRow("theme") << "theme"
                               << "Nord";
        QTest::newRow("new theme") << "newTheme"
                                   << "click";
        QTest::newRow("font size") << "fontSize"
                                   << "up";
        QTest::newRow("line spacing") << "lineSpacing"
                                      << "up";
        QTest::newRow("transparency") << "opacity"
                                      << "end";
        QTest::newRow("dark") << "appearance"
                              << "Dark";
        QTest::newRow("light") << "appearance"
                               << "Light";
    }
    void appearanceAppliesAtOnce()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        // The settings window is already open, so writing its pane key is enough to switch it. The
        // pane is then looked up anew, because the cast succeeds only once the Appearance pane is
        // the one shown.
        settings().set(Settings::SettingsPane, SettingsPane::Appearance);
        AppearancePane *pane = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<SettingsView *>(top))
                pane = qobject_cast<AppearancePane *>(view->content()->detailView());
        }
        QVERIFY(pane);
        QWidget *widget = pane->findChild<QWidget *>(control);
        QVERIFY2(widget, qPrintable(control));
        if (action == QLatin1String("click")) {
            QTest::mouseClick(widget, Qt::LeftButton);
        } else if (action == QLatin1String("up")) {
            // The click goes to the stepper's own up button, as a click in the middle of the whole
            // control need not land on it. A single step from the default has to give the size 14
            // or the spacing 1.1.
            auto *stepper = qobject_cast<DecimalStepper *>(widget);
            QVERIFY(stepper);
            QTest::mouseClick(stepper->upButton(), Qt::LeftButton);
        } else if (action == QLatin1String("end")) {
            // The End key takes the transparency control to its limit, which the check below reads
            // as an opacity of 0.4.
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_End);
        } else {
            SettingActions::act(widget, action);
        }
        QVERIFY(m_view);
        PaneController *controller = nullptr;
        // Climbs from the terminal view through its parents to the first pane view, whose
        // controller holds the theme, font and preferences in use. At the top of the window the
        // parent is null, which ends the loop with no controller and fails the check.
        for (QWidget *up = m_view; up && !controller; up = up->parentWidget()) {
            if (auto *view = qobject_cast<PaneView *>(up))
                controller = view->controller();
        }
        QVERIFY(controller);
        if (control == QLatin1String("theme"))
            QCOMPARE(controller->theme.name, "Nord");
        else if (control == QLatin1String("newTheme"))
            QCOMPARE(controller->theme.name, "Nord custom");
        else if (control == QLatin1String("fontSize"))
            QCOMPARE(controller->font.pointSizeF(), 14.0);
        else if (control == QLatin1String("lineSpacing"))
            QCOMPARE(controller->prefs.lineSpacing, 1.1);
        else if (control == QLatin1String("opacity"))
            QCOMPARE(controller->prefs.opacity, 0.4);
        else if (action == QLatin1String("Dark"))
            QVERIFY(Appearance::shared().isDark());
        else
            QVERIFY(!Appearance::shared().isDark());
    }
};

// The class is declared in this source file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(TestLiveSettings)
#include "tst_livesettings.moc"
