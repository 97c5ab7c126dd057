/*
 * Drives the toolbar of real terminal windows with clicks, resizes and triggered menu entries, and
 * checks what it shows and what it changes in the window's state and the settings. Every test runs
 * on fresh settings, a store and a window list made by init(). It opens its window through
 * window(), reaches the buttons through toolbar() and lets the window go before cleanup() tears
 * the rest down. The menus are compared line by line with what TerminalMenus decides for the same
 * state. Changes that may need the event loop are awaited with the QTRY macros, the others are
 * compared at once.
 */
#include "DesktopIconThemes.h"
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/AppearanceSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/SymbolMenu.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "platform/Defaults.h"
#include "terminal/TerminalMenus.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PasswordFill.h"
#include "terminal/ui/TerminalToolbar.h"
#include "terminal/ui/TitleButton.h"
#include "terminal/ui/ToolbarMenuLabel.h"
#include "terminal/ui/ViewModeButton.h"
#include "window/ui/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

namespace {
// The result is unwrapped without a fallback, so callers may pass only names that viewModeFrom
// knows, such as those in Modes.
ViewMode modeOf(const QString &stored)
{
    return viewModeFrom(stored).value();
}

// The order counts: viewButtons() pairs each name with the button title at the same index and
// takes the next name, wrapping round, as the view to switch to.
const QStringList Modes{QStringLiteral("terminal"), QStringLiteral("both"),
                        QStringLiteral("files")};

// A menu's entries, one line each: what kind, the text it shows, enabled, checked.
QStringList shown(const QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("separator");
            continue;
        }
        // A submenu is looked for before a checkable entry, the kind that decided() names in the
        // same words; the two functions must keep the same format or each comparison in menus()
        // fails.
        const QString kind = action->menu()          ? QStringLiteral("submenu")
                             : action->isCheckable() ? QStringLiteral("toggle")
                                                     : QStringLiteral("item");
        // One arg() call fills all four places in a single pass, so a text that itself holds
        // something like %1 stays as it is. An entry that isn't checked ends in a space, as in
        // "item root on ".
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(kind, action->text(),
                          action->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                          action->isChecked() ? QStringLiteral("checked") : QString());
    }
    return lines;
}

// The same for what TerminalMenus decided.
QStringList decided(const QList<TerminalMenus::Entry> &entries)
{
    using Kind = TerminalMenus::Entry::Kind;
    QStringList lines;
    for (const TerminalMenus::Entry &entry : entries) {
        if (entry.kind == Kind::Separator) {
            lines << QStringLiteral("separator");
            continue;
        }
        const QString kind = entry.kind == Kind::Submenu  ? QStringLiteral("submenu")
                             : entry.kind == Kind::Toggle ? QStringLiteral("toggle")
                                                          : QStringLiteral("item");
        // QAction takes a single & as the mark of a mnemonic, so the decided text goes through
        // SymbolMenu::literal before it is compared: "Tom & Jerry" stands in the menu as "Tom &&
        // Jerry".
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(kind, SymbolMenu::literal(entry.text),
                          entry.enabled ? QStringLiteral("on") : QStringLiteral("off"),
                          entry.checked ? QStringLiteral("checked") : QString());
    }
    return lines;
}

// Finds the first entry whose text matches exactly, with any & doubled as the action holds it.
// Submenus aren't searched. Null means there is no such entry, which tests use to check that one
// is absent; the action still belongs to the menu.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

Host::Password password(const QString &name, const QString &ref)
{
    Host::Password p;
    p.name = name;
    p.ref = ref;
    return p;
}
} // namespace

// The toolbar of terminal windows on the offscreen platform. Panes connect to a closed port
// on this computer, or (in "files") start no ssh at all.
class TestTerminalToolbar : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // The store and the window list are both built on the settings' defaults, so they are declared
    // after the settings and must go before them.
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<OpenWindows> m_open;

    // Valid only between init() and cleanup(), while m_settings holds an object.
    Defaults &settings() { return m_settings->defaults(); }

    static Host server(const QString &name, const QString &group = {})
    {
        Host host;
        host.name = name;
        host.address = QStringLiteral("127.0.0.1");
        host.port = 1;
        host.group = group;
        return host;
    }

    // Opens and shows a window on host, which needn't be in the store. The window is handed the
    // store, the settings and the window list of the running test, so the caller must drop it
    // before cleanup(); a local variable does that even when a check fails and the test returns
    // early. Being shown doesn't mean being laid out: tests that look at visibility or geometry
    // wait for exposure first.
    std::unique_ptr<TerminalWindow> window(const Host &host, const QString &view)
    {
        Session session;
        session.host = host;
        session.view = view;
        auto w = std::make_unique<TerminalWindow>(session, *m_store, settings(), *m_open);
        w->resize(1100, 700);
        w->show();
        return w;
    }

    // Finds the toolbar by its type among the window's children. The window keeps it, so the
    // pointer must not outlive the window.
    static TerminalToolbar *toolbar(TerminalWindow &window)
    {
        auto *toolbar = window.findChild<TerminalToolbar *>();
        Q_ASSERT(toolbar);
        return toolbar;
    }

    // Gathers what TerminalMenus needs from the window and its store, without asking the toolbar,
    // so that the expected menus don't depend on the ones under test. It is a picture of one
    // moment: build it again after each change.
    static TerminalMenus::State state(TerminalWindow &window)
    {
        TerminalMenus::State state;
        state.panes = int(window.panes().panes().size());
        state.broadcast = window.panes().broadcast();
        state.busy = window.fill().busy();
        state.server = window.host();
        state.snippets = window.store().snippets();
        state.passwords = window.store().passwords();
        state.settingsOpen = SettingsRequest::instance().answered();
        return state;
    }

    // QUILLMERE_TEST_PNG=folder saves the toolbar to look at, the pointer away from it.
    static void savePng(QWidget *widget, const QString &name)
    {
        // Unset and empty both mean that nothing is saved. The events are handled before the grab
        // so that a button the pointer has just left can repaint without its hover look. The
        // folder must exist, as saving a pixmap doesn't create it.
        if (const QString folder = qEnvironmentVariable("QUILLMERE_TEST_PNG"); !folder.isEmpty()) {
            QTest::mouseMove(widget->window(), widget->window()->rect().bottomRight());
            QCoreApplication::processEvents();
            widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before any icon is made: the icons as a window manager without a desktop session
        // leaves them.
        DesktopIconThemes::apply(DesktopIconThemes::windowManagerOnly);
    }

    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_store = std::make_unique<HostStore>(settings());
        m_open = std::make_unique<OpenWindows>(settings());
        // The request object is one for the whole process and settingsEntries() leaves it
        // unanswered, so it is set again before each test.
        SettingsRequest::instance().setAnswered(true);
    }

    void cleanup()
    {
        // Closes windows that are still open, then delivers the deletions queued by deleteLater(),
        // which would otherwise wait for an event loop. Only after that do the window list, the
        // store and the settings go, in the reverse order of init(), since each is built on the
        // settings.
        for (TerminalWindow *w : TerminalWindow::all())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_open.reset();
        m_store.reset();
        m_settings.reset();
    }

    void title_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << QStringLiteral("web") << QStringLiteral("files")
                              << QStringLiteral("web");
        QTest::newRow("no name: the address")
            << QString() << QStringLiteral("files") << QStringLiteral("127.0.0.1");
        // The line break becomes one space, while the ampersand and the tags stay as typed: a
        // server's name is never taken for markup or a mnemonic.
        QTest::newRow("as it is, one line")
            << QStringLiteral("R&D <i>x</i>\nnext") << QStringLiteral("terminal")
            << QStringLiteral("R&D <i>x</i> next");
    }

    void title()
    {
        QFETCH(QString, name);
        QFETCH(QString, view);
        QFETCH(QString, expected);
        const Host host = server(name);
        m_store->setHosts({host});
        auto w = window(host, view);
        TitleButton *button = toolbar(*w)->titleButton();
        QCOMPARE(button->title(), expected);
        QCOMPARE(button->accessibleName(), expected);
        QCOMPARE(button->toolTip(), QStringLiteral("Edit Server…"));
        // Items in order: the title first, the view buttons last.
        const QList<QAction *> items = w->toolBar()->actions();
        QCOMPARE(w->toolBar()->widgetForAction(items.first()), button);
        QCOMPARE(w->toolBar()->widgetForAction(items.last()),
                 toolbar(*w)->viewButton(ViewMode::Files));

        // A click asks to edit the focused pane's server as the store holds it, by a signal
        // of the window that the application answers.
        QSignalSpy editing(&w->state(), &WindowState::editingHostChanged);
        // One click must give exactly one change of the state and one signal of the window, both
        // carrying the same host.
        QSignalSpy asked(w.get(), &TerminalWindow::editServer);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(editing.size(), 1);
        QCOMPARE(w->state().editingHost(), std::optional<Host>(host));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).value<Host>(), host);

        // An edit in the store shows at once.
        Host renamed = host;
        renamed.name = QStringLiteral("renamed");
        m_store->save(renamed);
        QCOMPARE(button->title(), QStringLiteral("renamed"));
    }

    void longTitle()
    {
        // A very long name gives way: the view buttons stay in sight.
        const Host host = server(QString(400, QLatin1Char('w')));
        auto w = window(host, QStringLiteral("files"));
        w->resize(600, 400);
        w->state().setView(ViewMode::TerminalAndFiles);
        TerminalToolbar *bar = toolbar(*w);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY(bar->viewButton(ViewMode::Files)->isVisible());
        // The button's geometry is in the toolbar's coordinates, so it is compared with the
        // toolbar's own rect() and not with the window's.
        const QRect files = bar->viewButton(ViewMode::Files)->geometry();
        QVERIFY(w->toolBar()->rect().contains(files));
        QVERIFY(bar->titleButton()->width() < 600);
        QCOMPARE(bar->titleButton()->title(), host.name);
        savePng(w->toolBar(), QStringLiteral("toolbar-long-title"));
    }

    // The title takes the room there is: whole where the toolbar has room for it, else up to
    // the next item, with every item in sight; as the window's width, view and titles change.
    void titleTakesTheRoom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("width");
        const QString path = QStringLiteral("walk-path: /var/lib/some/long/folder/name/here");
        // With 130 characters this name is wider than the windows it is used in, so those rows
        // test the shortened title, while "walk-path" tests a short name beside a long subtitle.
        const QString longName = QStringLiteral("walk-path-") + QString(120, QLatin1Char('x'));
        QTest::newRow("terminal title, wide") << "walk-path" << path << "terminal" << 1100;
        QTest::newRow("terminal title, narrow") << "walk-path" << path << "terminal" << 520;
        QTest::newRow("long name, terminal") << longName << QString() << "terminal" << 900;
        QTest::newRow("long name, files") << longName << QString() << "files" << 700;
        QTest::newRow("long name, both") << longName << path << "both" << 800;
    }
    void titleTakesTheRoom()
    {
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        QFETCH(QString, view);
        QFETCH(int, width);
        auto w = window(server(name), view);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->panes().setTitle(w->panes().current().id, subtitle);
        QToolBar *bar = w->toolBar();
        TitleButton *title = toolbar(*w)->titleButton();
        // The item right after the title is the flexible space. This index relies on the order of
        // the toolbar's items.
        QWidget *flexible = bar->widgetForAction(bar->actions().at(1));
        // Every item in sight, and the title whole or with no room left beside it.
        const auto takesTheRoom = [&] {
            // QToolBar hides the widget of an item that doesn't fit, while its action stays
            // visible. An action that is visible with a hidden widget therefore means the item was
            // pushed out; actions hidden on purpose are passed over.
            for (QAction *item : bar->actions()) {
                QWidget *widget = bar->widgetForAction(item);
                if (item->isVisible() &&
                    (!widget->isVisible() || !bar->contentsRect().contains(widget->geometry())))
                    return false;
            }
            // The shown texts differ from the full ones when the title had to be cut. That is
            // accepted only when the flexible space has shrunk to nothing, so a cut title next to
            // free room fails.
            const bool whole = title->shownTitle() == title->title() &&
                               title->shownSubtitle() == title->subtitle();
            return whole || flexible->width() == 0;
        };
        const auto check = [&](const QString &step) {
            // A resize or a new view may take a few rounds of the event loop to settle, so the
            // condition is tried again until it holds or the time runs out. The step's name tells
            // in the message which change failed.
            QTRY_VERIFY2(takesTheRoom(), qPrintable(step));
            savePng(bar, QStringLiteral("toolbar-title-%1").arg(step));
        };
        w->resize(width, 700);
        check(QStringLiteral("opened"));
        // The files view shows no subtitle even though the pane has one, so the expected text
        // depends on the view the row starts in.
        QTRY_COMPARE(title->subtitle(), view == QLatin1String("files") ? QString() : subtitle);
        check(QStringLiteral("titled"));
        // Each view puts other items beside the title at the same width. The loop ends in the
        // files view, so the two resizes below run there: a row of 520 goes to 820 and back to
        // 520.
        for (const QString &mode : Modes) {
            w->state().setView(modeOf(mode));
            check(mode);
        }
        w->resize(width + 300, 700);
        check(QStringLiteral("wider"));
        w->resize(width, 700);
        check(QStringLiteral("narrower"));
    }

    void filesMode()
    {
        const Host host = server(QStringLiteral("web"));
        auto w = window(host, QStringLiteral("files"));
        TerminalToolbar *bar = toolbar(*w);
        // The title is set while the files view hides it. It must be kept by the pane, as it is
        // expected in the button once the view changes below.
        w->panes().setTitle(w->panes().current().id, QStringLiteral("vim notes"));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // No terminal controls, no fixed space, one line.
        QVERIFY(!bar->showsTerminalControls());
        // The buttons have different types, and a braced list in a range loop needs one, hence the
        // casts to their common base.
        for (QWidget *control : {static_cast<QWidget *>(bar->smallerButton()),
                                 static_cast<QWidget *>(bar->biggerButton()),
                                 static_cast<QWidget *>(bar->splitButton()),
                                 static_cast<QWidget *>(bar->snippetsButton()),
                                 static_cast<QWidget *>(bar->passwordButton())})
            QVERIFY(!control->isVisible());
        int visible = 0;
        for (QAction *item : w->toolBar()->actions())
            visible += item->isVisible() ? 1 : 0;
        QCOMPARE(visible, 5); // title, flexible space, three view buttons
        QTRY_COMPARE(bar->titleButton()->subtitle(), QString());

        w->state().setView(ViewMode::Terminal);
        QVERIFY(bar->showsTerminalControls());
        QTRY_VERIFY(bar->passwordButton()->isVisible());
        QTRY_COMPARE(bar->titleButton()->subtitle(), QStringLiteral("vim notes"));
        visible = 0;
        for (QAction *item : w->toolBar()->actions())
            visible += item->isVisible() ? 1 : 0;
        // Six items more than in the files view. An item added to the toolbar changes this count,
        // and the one above too if it shows with the files.
        QCOMPARE(visible, 11);
    }

    void focusedPane()
    {
        const Host web = server(QStringLiteral("web"));
        const Host db = server(QStringLiteral("db"));
        m_store->setHosts({web, db});
        auto w = window(web, QStringLiteral("terminal"));
        TitleButton *button = toolbar(*w)->titleButton();
        WindowPanes &panes = w->panes();
        // Taken before the split, which moves the focus to the new pane and so changes what
        // current() returns.
        const QUuid first = panes.current().id;
        // A pane whose program never set a title: one line.
        QCOMPARE(button->subtitle(), QString());
        // The height with one line is kept as the measure: once a subtitle appears the button must
        // ask for more.
        const int oneLine = button->sizeHint().height();

        panes.split(false, db, false);
        const QUuid second = panes.focused();
        QVERIFY(second != first);
        QCOMPARE(button->title(), QStringLiteral("db"));
        panes.setTitle(first, QStringLiteral("top"));
        panes.setTitle(second, QStringLiteral("psql"));
        // The server's name is compared at once after the split, but a title set by a program is
        // awaited, so the toolbar is free to gather quick changes.
        QTRY_COMPARE(button->subtitle(), QStringLiteral("psql"));
        QVERIFY(button->sizeHint().height() > oneLine);

        // The focus moves: both lines follow at once.
        panes.setFocused(first);
        QCOMPARE(button->title(), QStringLiteral("web"));
        QCOMPARE(button->subtitle(), QStringLiteral("top"));

        // A program renaming its terminal on and on: the button ends on the last title.
        for (int i = 0; i < 500; ++i)
            panes.setTitle(first, QStringLiteral("step %1").arg(i));
        // Only the last of the 500 titles is checked. Those between may be skipped, but the final
        // one must not be lost.
        QTRY_COMPARE(button->subtitle(), QStringLiteral("step 499"));
    }

    void viewButtons_data()
    {
        QTest::addColumn<QString>("view");
        for (const QString &mode : Modes)
            QTest::newRow(qPrintable(mode)) << mode;
    }

    void viewButtons()
    {
        QFETCH(QString, view);
        auto w = window(server(QStringLiteral("web")), view);
        TerminalToolbar *bar = toolbar(*w);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList titles{QStringLiteral("Terminal"), QStringLiteral("Terminal and Files"),
                                 QStringLiteral("Files")};
        const QColor background = w->toolBar()->palette().color(QPalette::Window);
        for (int i = 0; i < Modes.size(); ++i) {
            ViewModeButton *button = bar->viewButton(modeOf(Modes.at(i)));
            QCOMPARE(button->toolTip(), titles.at(i));
            QCOMPARE(button->accessibleName(), titles.at(i));
            // Exactly one button starts checked, the one whose name equals the row's view.
            QCOMPARE(button->isChecked(), Modes.at(i) == view);
            // The capsule: 7 beyond the icon at the sides, 4 above and below.
            QCOMPARE(button->capsule().size(), QSizeF(button->iconSize() + QSize(14, 8)));
            // Shown whole, with its symbol.
            QVERIFY(button->isVisible());
            QVERIFY(button->width() >= button->capsule().width());
            QVERIFY(button->height() >= button->capsule().height());
            const QImage symbol = button->icon().pixmap(button->iconSize()).toImage();
            // Counts the symbol's pixels that are more than half opaque, each comparison adding 0
            // or 1. An icon that couldn't be found or drawn leaves the picture empty and falls
            // short of 10.
            int drawn = 0;
            for (int y = 0; y < symbol.height(); ++y) {
                for (int x = 0; x < symbol.width(); ++x)
                    drawn += qAlpha(symbol.pixel(x, y)) > 128;
            }
            QVERIFY2(drawn >= 10, qPrintable(QString::number(drawn)));
            // Drawn only behind the checked one: look just inside its left end.
            const QImage picture = button->grab().toImage();
            // Goes left from the centre by half the width less 3, at middle height. With a capsule
            // 30 wide that is 12 left of the centre, 3 inside its end. The point lies in the
            // margin of 7 beside the icon, so the symbol can't be mistaken for the background of a
            // checked button.
            const QPoint inside = button->capsule().center().toPoint() -
                                  QPoint(int(button->capsule().width() / 2) - 3, 0);
            QCOMPARE(picture.pixelColor(inside) != background, Modes.at(i) == view);
        }
        savePng(w->toolBar(), QStringLiteral("toolbar-") + view);

        // Clicking the checked one changes nothing.
        QSignalSpy changed(&w->state(), &WindowState::viewChanged);
        QTest::mouseClick(bar->viewButton(modeOf(view)), Qt::LeftButton);
        QCOMPARE(w->state().view(), modeOf(view));
        QVERIFY(bar->viewButton(modeOf(view))->isChecked());
        QCOMPARE(changed.size(), 0);

        // Another one switches the view, and then it alone is checked.
        const QString other = Modes.at((Modes.indexOf(view) + 1) % Modes.size());
        QTest::mouseClick(bar->viewButton(modeOf(other)), Qt::LeftButton);
        QCOMPARE(w->state().view(), modeOf(other));
        QCOMPARE(changed.size(), 1);
        for (const QString &mode : Modes)
            QCOMPARE(bar->viewButton(modeOf(mode))->isChecked(), mode == other);
    }

    void fontButtons_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bigger");
        QTest::addColumn<double>("expected");
        // A click moves the size by 1 and stops at 9 and 28. The step is added to the size as it
        // is, so 12.5 becomes 11.5 and isn't rounded to a whole number first.
        QTest::newRow("smaller") << 13.0 << false << 12.0;
        QTest::newRow("smallest") << 9.0 << false << 9.0;
        QTest::newRow("bigger") << 13.0 << true << 14.0;
        QTest::newRow("largest") << 28.0 << true << 28.0;
        QTest::newRow("fraction kept") << 12.5 << false << 11.5;
    }

    void fontButtons()
    {
        QFETCH(double, size);
        QFETCH(bool, bigger);
        QFETCH(double, expected);
        // Stored before the window is made, so that the window opens with this size and the click
        // starts from it.
        settings().set(Settings::FontSize, size);
        auto w = window(server(QStringLiteral("web")), QStringLiteral("files"));
        // The font buttons are hidden in the files view, so the view changes before one is
        // clicked.
        w->state().setView(ViewMode::TerminalAndFiles);
        TerminalToolbar *bar = toolbar(*w);
        QToolButton *button = bigger ? bar->biggerButton() : bar->smallerButton();
        QCOMPARE(button->accessibleName(),
                 bigger ? QStringLiteral("Bigger") : QStringLiteral("Smaller"));
        QVERIFY(button->toolTip().isEmpty());
        QVERIFY(button->shortcut().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(settings().number(Settings::FontSize), expected);
    }

    void menus()
    {
        const Host web = server(QStringLiteral("web"), QStringLiteral("B"));
        Host db = server(QString(), QStringLiteral("A"));
        db.passwords = {password(QStringLiteral("root"), QStringLiteral("keychain://db-root"))};
        const Host own = server(QStringLiteral("Tom & Jerry"));
        m_store->setHosts({web, db, own});
        m_store->setPasswords({password(QStringLiteral("shared"), QStringLiteral("bw://shared"))});
        auto w = window(own, QStringLiteral("files"));
        w->state().setView(ViewMode::Terminal);
        TerminalToolbar *bar = toolbar(*w);
        QMenu *split = bar->splitButton()->menu();
        QMenu *snippets = bar->snippetsButton()->menu();
        QMenu *passwords = bar->passwordButton()->menu();
        // Works out the state anew on each call and compares all three menus with it. That shows
        // the toolbar follows TerminalMenus but not that the decisions are right; the checks on
        // fixed texts after each call cover that.
        const auto check = [&] {
            const TerminalMenus::State now = state(*w);
            QCOMPARE(shown(split), decided(TerminalMenus::split(now).entries));
            QCOMPARE(shown(snippets), decided(TerminalMenus::snippets(now).entries));
            QCOMPARE(shown(passwords), decided(TerminalMenus::password(now).entries));
            QCOMPARE(bar->splitButton()->toolTip(), TerminalMenus::split(now).toolTip);
            QCOMPARE(bar->passwordButton()->isEnabled(), TerminalMenus::password(now).enabled);
        };
        check();
        // With one pane the two entries differ: closing it isn't offered at all, while typing in
        // all panes is listed but disabled.
        QVERIFY(!entry(split, QStringLiteral("Close This Pane")));
        QVERIFY(!entry(split, QStringLiteral("Type in All Panes"))->isEnabled());
        QVERIFY(entry(snippets, QStringLiteral("No Snippets Yet")));

        // The servers to split with are listed when that submenu opens, not before; groups
        // in their order, the unnamed one first.
        QMenu *with = entry(split, QStringLiteral("Side by Side With"))->menu();
        QVERIFY(with->actions().isEmpty());
        // Sent by hand to have the submenu filled without opening it on the screen.
        Q_EMIT with->aboutToShow();
        QStringList servers;
        for (const QAction *action : with->actions())
            servers << action->text();
        // Group B comes before group A, so groups aren't sorted by name; web, in B, is also the
        // first of the two in the store. The entry at index 2, chosen below, is therefore the
        // nameless db server.
        QCOMPARE(servers, (QStringList{QStringLiteral("Tom && Jerry"), QStringLiteral("web"),
                                       QStringLiteral("127.0.0.1")}));

        // Split with another server: two panes, the new one focused on that server; the
        // password menu now offers its references.
        with->actions().at(2)->trigger();
        QCOMPARE(w->panes().panes().size(), 2);
        QCOMPARE(w->host().id, db.id);
        check();
        QVERIFY(entry(passwords, QStringLiteral("127.0.0.1")));
        QVERIFY(entry(passwords, QStringLiteral("root")));
        QVERIFY(entry(split, QStringLiteral("Close This Pane")));

        // Typing into all panes, and its symbol.
        entry(split, QStringLiteral("Type in All Panes"))->trigger();
        QVERIFY(w->panes().broadcast());
        check();
        QVERIFY(entry(split, QStringLiteral("Type in All Panes"))->isChecked());

        // The store's lists change: the menus follow.
        Snippet uptime;
        uptime.name = QStringLiteral("uptime");
        uptime.command = QStringLiteral("uptime -p");
        // This snippet has a name but no command, so there is nothing to type and the menu must
        // leave it out.
        Snippet empty;
        empty.name = QStringLiteral("empty");
        m_store->setSnippets({uptime, empty});
        check();
        QVERIFY(entry(snippets, QStringLiteral("uptime")));
        QVERIFY(!entry(snippets, QStringLiteral("empty")));
        // A snippet chosen goes to the window, which holds the views it is typed into.
        QSignalSpy chosen(bar, &TerminalToolbar::snippetChosen);
        entry(snippets, QStringLiteral("uptime"))->trigger();
        QCOMPARE(chosen.size(), 1);
        // The signal carries the command to type, not the snippet's name.
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("uptime -p"));

        // Close This Pane: one pane again, typing into all panes off.
        entry(split, QStringLiteral("Close This Pane"))->trigger();
        QCOMPARE(w->panes().panes().size(), 1);
        // Typing in all panes was switched on above and must not stay on unseen when a single pane
        // is left.
        QVERIFY(!w->panes().broadcast());
        check();

        // No shortcuts anywhere in the menus.
        for (QMenu *menu : {split, snippets, passwords}) {
            for (const QAction *action : menu->actions())
                QVERIFY(action->shortcut().isEmpty());
        }
    }

    void settingsEntries_data()
    {
        // The first column is the object name by which the menu's button is found, the last the
        // value expected in the settings after the choice.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pane");
        QTest::newRow("snippets") << QStringLiteral("snippetsMenu")
                                  << QStringLiteral("Manage Snippets…")
                                  << QStringLiteral("snippets");
        QTest::newRow("passwords")
            << QStringLiteral("passwordMenu") << QStringLiteral("Passwords for All Servers…")
            << QStringLiteral("passwords");
    }

    void settingsEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QString, pane);
        auto w = window(server(QStringLiteral("web")), QStringLiteral("files"));
        w->state().setView(ViewMode::TerminalAndFiles);
        toolbar(*w);
        auto *button = w->toolBar()->findChild<ToolbarMenuLabel *>(menu);
        QVERIFY(button);
        QSignalSpy requested(&SettingsRequest::instance(), &SettingsRequest::openRequested);
        entry(button->menu(), text)->trigger();
        QCOMPARE(requested.size(), 1);
        // The request itself is only counted here. Which pane is wanted is passed through this
        // setting, so both must happen on one choice.
        QCOMPARE(settings().string(Settings::SettingsPane), pane);

        // Nothing to answer: the entry can't be chosen.
        SettingsRequest::instance().setAnswered(false);
        // The entry is looked up again, since a menu that follows a change may have replaced its
        // actions and an earlier pointer could be stale.
        QVERIFY(!entry(button->menu(), text)->isEnabled());
    }

    void passwordMenu()
    {
        Host host = server(QStringLiteral("web"));
        host.passwords = {password(QStringLiteral("root"), QStringLiteral("keychain://web-root"))};
        m_store->setHosts({host});
        auto w = window(host, QStringLiteral("files"));
        w->state().setView(ViewMode::Terminal);
        ToolbarMenuLabel *button = toolbar(*w)->passwordButton();
        QMenu *menu = button->menu();

        // Away from a password prompt, a password or "Paste Password…" says there is none.
        entry(menu, QStringLiteral("root"))->trigger();
        QCOMPARE(w->fill().error(), std::optional<QString>(PasswordFill::noPrompt()));
        // Without this the error left by the first entry would satisfy the next check even if
        // pasting reported nothing.
        w->fill().clearError();
        entry(menu, QStringLiteral("Paste Password…"))->trigger();
        QCOMPARE(w->fill().error(), std::optional<QString>(PasswordFill::noPrompt()));
    }
};

// These tests make widgets, so they need the QApplication that QTEST_MAIN sets up; the guiless
// variant has none.
QTEST_MAIN(TestTerminalToolbar)
#include "tst_terminaltoolbar.moc"
