/*
 * Builds a terminal window's toolbar and ties it to the window in both directions. A click or menu
 * choice changes the window state, panes, store settings or password fill, or emits a signal, and
 * the toolbar redraws itself from the change signals that come back. updateTexts, updateView and
 * updateMenus each read the current state afresh, so they can be called in any order and
 * repeatedly. Menu entries are plain data from TerminalMenus: fill turns them into actions, and
 * perform carries out the one chosen. Title changes are gathered by a timer, and entries of an
 * open menu are replaced after it closes.
 */
#include "terminal/ui/TerminalToolbar.h"

#include "kit/AppSettings.h"
#include "kit/AppearanceSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/SymbolMenu.h"
#include "kit/ui/Symbols.h"
#include "model/HostStore.h"
#include "platform/Defaults.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PasswordFill.h"
#include "terminal/ui/TerminalAndFilesIcon.h"
#include "terminal/ui/TitleButton.h"
#include "terminal/ui/ToolbarMenuLabel.h"
#include "terminal/ui/ViewModeButton.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
using Entry = TerminalMenus::Entry;
using Kind = Entry::Kind;
using Act = TerminalMenus::Act;

// The space after the terminal controls.
constexpr int FixedSpace = 16;
// The size of the toolbar's symbols.
constexpr int IconSize = 16;
// Title changes are gathered for this long, about one frame, before the title button shows
// them.
constexpr int TitleFrameMs = 16;

// The button paints only its icon, so the title is also set as the accessible name for screen
// readers.
QToolButton *fontButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(IconSize, IconSize));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}
} // namespace

TerminalToolbar::TerminalToolbar(QToolBar *bar, WindowState &state, WindowPanes &panes,
                                 PasswordFill &fill, HostStore &store, Defaults &settings)
    : QObject(bar), m_state(state), m_panes(panes), m_fill(fill), m_store(store),
      m_settings(settings), m_viewGroup(new QButtonGroup(this)), m_titles(new QTimer(this))
{
    bar->setIconSize(QSize(IconSize, IconSize));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_title = new TitleButton(bar);
    m_title->setObjectName(QStringLiteral("titleButton"));
    bar->addWidget(m_title);
    connect(m_title, &TitleButton::clicked, this,
            [this] { m_state.setEditingHost(m_state.host()); });

    // The expanding empty widget takes the spare width and so pushes what follows it to the right
    // end.
    auto *flexible = new QWidget(bar);
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(flexible);

    m_smaller = fontButton(tr("Smaller"), QStringLiteral("textformat.size.smaller"), bar);
    m_smaller->setObjectName(QStringLiteral("smaller"));
    connect(m_smaller, &QToolButton::clicked, this, [this] { stepFont(&TerminalMenus::smaller); });
    m_bigger = fontButton(tr("Bigger"), QStringLiteral("textformat.size.larger"), bar);
    m_bigger->setObjectName(QStringLiteral("bigger"));
    connect(m_bigger, &QToolButton::clicked, this, [this] { stepFont(&TerminalMenus::bigger); });
    m_split = new ToolbarMenuLabel(bar);
    m_split->setObjectName(QStringLiteral("splitMenu"));
    m_snippets = new ToolbarMenuLabel(bar);
    m_snippets->setObjectName(QStringLiteral("snippetsMenu"));
    m_password = new ToolbarMenuLabel(bar);
    m_password->setObjectName(QStringLiteral("passwordMenu"));
    auto *fixed = new QWidget(bar);
    fixed->setFixedWidth(FixedSpace);
    // A widget in a QToolBar is shown and hidden through the action addWidget returns, not by its
    // own setVisible. The actions are kept for updateView; the fixed space is among them, so it
    // goes away together with the controls.
    for (QWidget *item : {static_cast<QWidget *>(m_smaller), static_cast<QWidget *>(m_bigger),
                          static_cast<QWidget *>(m_split), static_cast<QWidget *>(m_snippets),
                          static_cast<QWidget *>(m_password), fixed})
        m_terminalItems << bar->addWidget(item);

    const QSize symbol(IconSize, IconSize);
    const struct {
        ViewMode mode;
        QString title;
        QIcon icon;
        // The size the icon takes in the toolbar, in device-independent pixels: an image of 64x32
        // pixels at a device pixel ratio of 2 gives 32x16. An empty size falls back to the square
        // symbol size below.
        QSize size;
    } views[] = {
        {ViewMode::Terminal, tr("Terminal"), Symbols::icon(QStringLiteral("terminal")), symbol},
        {ViewMode::TerminalAndFiles, tr("Terminal and Files"), terminalAndFilesIcon(),
         TerminalAndFilesIcon::image().deviceIndependentSize().toSize()},
        {ViewMode::Files, tr("Files"), Symbols::icon(QStringLiteral("folder")), symbol},
    };
    // Being exclusive, the group unchecks the other view buttons when one is checked, which is why
    // updateView checks a single button and clears none.
    m_viewGroup->setExclusive(true);
    for (const auto &view : views) {
        auto *button = new ViewModeButton(view.mode, view.title, view.icon,
                                          view.size.isEmpty() ? symbol : view.size, bar);
        button->setObjectName(QStringLiteral("view-") + viewModeText(view.mode));
        m_viewGroup->addButton(button);
        m_views.insert(view.mode, button);
        bar->addWidget(button);
        // The click only sets the mode in the window state. The controls and title follow through
        // viewChanged, so a mode set from elsewhere has the same effect.
        connect(button, &QToolButton::clicked, this,
                [this, mode = view.mode] { m_state.setView(mode); });
    }

    // Menus are rebuilt from the window's state and the store as they change.
    connect(&panes, &WindowPanes::layoutChanged, this, &TerminalToolbar::updateMenus);
    connect(&panes, &WindowPanes::broadcastChanged, this, &TerminalToolbar::updateMenus);
    // Both the title and the menus depend on which pane has the focus, through the window state's
    // host.
    connect(&panes, &WindowPanes::focusedChanged, this, [this] {
        updateTexts();
        updateMenus();
    });
    connect(&fill, &PasswordFill::busyChanged, this, &TerminalToolbar::updateMenus);
    connect(&store, &HostStore::hostsChanged, this, [this] {
        updateTexts();
        updateMenus();
    });
    connect(&store, &HostStore::passwordsChanged, this, &TerminalToolbar::updateMenus);
    connect(&store, &HostStore::snippetsChanged, this, &TerminalToolbar::updateMenus);
    connect(&SettingsRequest::instance(), &SettingsRequest::answeredChanged, this,
            &TerminalToolbar::updateMenus);
    connect(&state, &WindowState::viewChanged, this, [this] {
        updateView();
        updateTexts();
    });
    // Terminal titles may change at any rate; the button shows the latest once per frame.
    m_titles->setSingleShot(true);
    m_titles->setInterval(TitleFrameMs);
    connect(m_titles, &QTimer::timeout, this, &TerminalToolbar::updateTexts);
    // A running timer is left alone. Restarting it at each change would put the update off for as
    // long as titles keep coming. With changes at 0, 5 and 10 ms it fires at about 16 ms and shows
    // the one from 10 ms.
    connect(&panes, &WindowPanes::titlesChanged, this, [this] {
        if (!m_titles->isActive())
            m_titles->start();
    });

    // The signals above report only later changes, so the first contents are set here.
    updateTexts();
    updateView();
    updateMenus();
}

TerminalToolbar::~TerminalToolbar() = default;

bool TerminalToolbar::showsTerminalControls() const
{
    // The first action answers for all, since updateView switches them together. This is the
    // action's own flag and so does not depend on the window being on screen.
    return m_terminalItems.first()->isVisible();
}

void TerminalToolbar::updateTexts()
{
    // The texts read next are already the latest, so an update still waiting would only repeat
    // this one.
    m_titles->stop();
    m_title->setTexts(m_state.title(), m_state.subtitle());
}

void TerminalToolbar::updateView()
{
    const ViewMode view = m_state.view();
    for (QAction *item : std::as_const(m_terminalItems))
        item->setVisible(view != ViewMode::Files);
    // The map gives null for a mode without a button, and the checked button then stays as it was.
    if (ViewModeButton *button = m_views.value(view))
        button->setChecked(true);
}

// Gathers what the three menus are decided from, so that one call of updateMenus builds them all
// from the same snapshot. Whatever is read here needs a change signal connected to updateMenus in
// the constructor, or the menus go stale.
TerminalMenus::State TerminalToolbar::state() const
{
    TerminalMenus::State state;
    state.panes = int(m_panes.panes().size());
    state.broadcast = m_panes.broadcast();
    state.busy = m_fill.busy();
    state.server = m_state.host();
    state.snippets = m_store.snippets();
    state.passwords = m_store.passwords();
    state.settingsOpen = SettingsRequest::instance().answered();
    return state;
}

void TerminalToolbar::updateMenus()
{
    // Cleared before the rebuilds, because each of them may set it again. If another menu is open
    // by then, its closing starts the next attempt.
    m_menusPending = false;
    const TerminalMenus::State now = state();
    rebuild(m_split, TerminalMenus::split(now));
    rebuild(m_snippets, TerminalMenus::snippets(now));
    rebuild(m_password, TerminalMenus::password(now));
}

// Creates the button's menu on first use and returns the same one afterwards, so aboutToHide is
// connected once per menu however often the entries are replaced.
QMenu *TerminalToolbar::menuFor(ToolbarMenuLabel *button)
{
    if (QMenu *menu = button->menu())
        return menu;
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    // A change while the menu is open waits until it has closed and its choice has been made.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (m_menusPending)
            QTimer::singleShot(0, this, &TerminalToolbar::updateMenus);
    });
    return menu;
}

void TerminalToolbar::rebuild(ToolbarMenuLabel *button, const TerminalMenus::Menu &menu)
{
    button->setLabel(menu.title, menu.symbol);
    button->setToolTip(menu.toolTip);
    button->setEnabled(menu.enabled);
    QMenu *shown = menuFor(button);
    // Label, tool tip and enabled state have already changed; only the entries wait. The flag is
    // shared by the three menus, and the later updateMenus computes them all anew, so the entries
    // skipped here need not be kept.
    if (shown->isVisible()) {
        m_menusPending = true;
        return;
    }
    fill(shown, menu.entries);
}

// Replaces all entries of a menu. It serves the toolbar's own menus and, when a submenu opens, the
// server list inside it.
void TerminalToolbar::fill(QMenu *menu, const QList<Entry> &entries)
{
    // The old entries go on a later turn: one of them may be the one being chosen now.
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        // A submenu owns the action that stands for it, so deleting the submenu removes both.
        // Other actions are deleted only if this menu is their parent.
        if (QMenu *sub = old->menu())
            sub->deleteLater();
        else if (old->parent() == menu)
            old->deleteLater();
    }
    for (const Entry &entry : entries) {
        const QString text = SymbolMenu::literal(entry.text);
        switch (entry.kind) {
        case Kind::Separator:
            menu->addSeparator();
            break;
        case Kind::Title: {
            QAction *title = menu->addAction(text);
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            title->setEnabled(false);
            break;
        }
        case Kind::Note:
            menu->addAction(text)->setEnabled(false);
            break;
        case Kind::Submenu: {
            auto *servers = new QMenu(text, menu);
            // The submenu starts empty and is filled at each opening, so it lists the servers as
            // the store has them at that moment.
            menu->addMenu(servers);
            // Thousands of servers are listed only when someone looks.
            connect(servers, &QMenu::aboutToShow, this,
                    [this, servers] { fill(servers, TerminalMenus::servers(m_store.grouped())); });
            break;
        }
        case Kind::Action:
        case Kind::Toggle: {
            QAction *action = menu->addAction(text);
            action->setEnabled(entry.enabled);
            if (entry.kind == Kind::Toggle) {
                action->setCheckable(true);
                action->setChecked(entry.checked);
            }
            // The entry is captured by value: the list it comes from may be gone long before the
            // action is triggered.
            connect(action, &QAction::triggered, this,
                    [this, entry](bool checked) { perform(entry, checked); });
            break;
        }
        }
    }
}

void TerminalToolbar::perform(const Entry &entry, bool checked)
{
    switch (entry.act) {
    case Act::Split:
        m_panes.split(entry.vertical, entry.host, m_state.view() == ViewMode::Files);
        break;
    case Act::ToggleBroadcast:
        // Qt flips a checkable action before it emits triggered, so checked is the state being
        // asked for, not the one before the click.
        m_panes.setBroadcast(checked);
        break;
    case Act::ClosePane:
        // The focused pane is looked up when the choice is made, not when the menu was built.
        m_panes.close(m_panes.focused());
        break;
    case Act::Snippet:
        Q_EMIT snippetChosen(entry.payload);
        break;
    case Act::ManageSnippets:
        SettingsRequest::instance().open(m_settings, SettingsPane::Snippets);
        break;
    case Act::Password:
        m_fill.typePassword(entry.payload, false);
        break;
    case Act::PastePassword:
        m_fill.autofill();
        break;
    case Act::ManagePasswords:
        SettingsRequest::instance().open(m_settings, SettingsPane::Passwords);
        break;
    case Act::None:
        break;
    }
}

void TerminalToolbar::stepFont(double (*step)(double))
{
    // Steps from the stored size and writes the result back to the settings; no font is changed
    // here.
    m_settings.set(Settings::FontSize, step(m_settings.get(Settings::FontSize)));
}
