/*
 * Shows the stored servers in a searchable list and turns what the user picks or types there into
 * terminal sessions. The search text drives the model, and the model's signals drive the overlay,
 * which can connect to or save a typed address. List rows, context menu, search field and overlay
 * all end in open(), which hands the session to TerminalWindow together with the shared store,
 * settings and record of open windows. The first showing in the process also reopens the windows
 * saved at the last quit. Moves and resizes are written to the settings after a short delay, and
 * the constructor reads them back to place the window.
 */
#include "app/ui/HostListWindow.h"

#include "app/ServerList.h"
#include "app/ServerListModel.h"
#include "app/ServerListSettings.h"
#include "app/ui/HostEditor.h"
#include "app/ui/ListOverlay.h"
#include "app/ui/QuickOpenWindow.h"
#include "app/ui/QuillmereIntro.h"
#include "app/ui/ServerListView.h"
#include "app/ui/ServerMenu.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/WindowPlacement.h"
#include "kit/ui/IntroWindow.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/WindowShow.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/Reachability.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Shortcuts.h"
#include "window/ui/TerminalWindow.h"

#include <QAction>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {
// Once per process: the windows saved at the last quit are taken at the first showing.
bool s_restored = false;

constexpr int MinimumWidth = 590;
constexpr int MinimumHeight = 320;
const QSize DefaultSize(640, 480);
// A move or resize is stored once the window has stayed put this long.
constexpr int FrameSettleMs = 300;
constexpr int ToolbarGap = 12;
constexpr int SearchWidth = 260;
} // namespace

// Turns true as the first showing begins to restore, before any saved window is opened, and stays
// true for the rest of the process.
bool HostListWindow::restored()
{
    return s_restored;
}

HostListWindow::HostListWindow(HostStore &store, Defaults &settings, OpenWindows &openWindows,
                               QWidget *parent)
    : QMainWindow(parent), m_store(store), m_settings(settings), m_openWindows(openWindows),
      m_reachability(new Reachability(this)), m_model(new ServerListModel(store, settings, this)),
      m_search(new QLineEdit(this)), m_undo(new QUndoStack(this)), m_frameSettled(new QTimer(this))
{
    QM_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("hosts"));
    setWindowTitle(tr("Quillmere"));
    m_model->setReachability(m_reachability);

    auto *content = new QWidget(this);
    // The minimum is set on the content, not on the window, so the toolbar's height comes on top
    // of it.
    content->setMinimumSize(MinimumWidth, MinimumHeight);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ServerListView(*m_model, content);
    layout->addWidget(m_list);
    setCentralWidget(content);
    m_overlay = new ListOverlay(m_list);

    auto *toolbar = addToolBar(tr("Servers"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setEnabled(false);
    // Without this, a right click on the toolbar would reach QMainWindow's own menu for showing
    // and hiding toolbars.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_newServer = toolbar->addAction(Symbols::icon(QStringLiteral("plus")), tr("New Server"));
    m_newServer->setObjectName(QStringLiteral("newServer"));
    connect(m_newServer, &QAction::triggered, this, &HostListWindow::newServer);
    auto *gap = new QWidget(toolbar);
    gap->setFixedWidth(ToolbarGap);
    toolbar->addWidget(gap);
    m_settingsLink = toolbar->addAction(Symbols::icon(QStringLiteral("gearshape")), tr("Settings"));
    m_settingsLink->setObjectName(QStringLiteral("settings"));
    m_settingsLink->setToolTip(tr("Settings"));
    SettingsRequest &request = SettingsRequest::instance();
    // The signal reports later changes only, so the current state has to be read once here.
    m_settingsLink->setEnabled(request.answered());
    connect(&request, &SettingsRequest::answeredChanged, m_settingsLink, &QAction::setEnabled);
    connect(m_settingsLink, &QAction::triggered, this, [this] {
        // The settings window opens on the pane it showed last.
        SettingsRequest::instance().open(m_settings, m_settings.get(Settings::SettingsPane));
    });
    // An empty widget that takes all spare width, which pushes the search field to the far end of
    // the toolbar.
    auto *stretch = new QWidget(toolbar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(stretch);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(tr("Search or type user@server"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(SearchWidth);
    toolbar->addWidget(m_search);

    m_undoAction = m_undo->createUndoAction(this);
    m_undoAction->setShortcut(Shortcuts::Undo);
    m_redoAction = m_undo->createRedoAction(this);
    m_redoAction->setShortcut(Shortcuts::Redo);
    // Undo, redo and Quick Open sit in no toolbar or menu of this window; adding them to the
    // window itself is what makes their shortcuts work here.
    addAction(m_undoAction);
    addAction(m_redoAction);
    // Quick Open, for connecting without this list (the menu bar shows it too).
    m_quickOpenAction = new QAction(tr("Quick Open…"), this);
    m_quickOpenAction->setShortcut(Shortcuts::QuickOpen);
    addAction(m_quickOpenAction);
    connect(m_quickOpenAction, &QAction::triggered, this,
            [this] { QuickOpenWindow::present(m_store, m_settings, m_openWindows); });

    connect(m_search, &QLineEdit::textChanged, m_model, &ServerListModel::setSearch);
    connect(m_search, &QLineEdit::returnPressed, this, &HostListWindow::submitSearch);
    connect(m_model, &ServerListModel::shownGroupsChanged, this, &HostListWindow::updateOverlay);
    connect(m_model, &ServerListModel::searchChanged, this, &HostListWindow::updateOverlay);
    connect(m_list, &ServerListView::connectRequested, this, &HostListWindow::connectTo);
    connect(m_list, &ServerListView::menuRequested, this,
            [this](const QModelIndex &index, const QPoint &at) {
                if (ServerMenu *menu = menuFor(index))
                    menu->popup(at);
            });
    connect(m_overlay, &ListOverlay::connectClicked, this, [this] { quickConnect(false); });
    connect(m_overlay, &ListOverlay::saveClicked, this, [this] { quickConnect(true); });
    // Any change of the stored servers comes through here, so the check is not forced: an edit
    // that leaves the reachability key as it was starts no new one.
    connect(&m_store, &HostStore::hostsChanged, this, [this] {
        updateOverlay();
        refreshReachability(false);
    });
    m_settings.onChange(Settings::ShowStatus, this, [this] { refreshReachability(false); });
    m_settings.onChange(Settings::DefaultAgent, this, [this] { updateOverlay(); });

    // None of the signals connected above has to fire before the first showing, so the overlay
    // gets its initial state here.
    updateOverlay();

    m_frameSettled->setSingleShot(true);
    m_frameSettled->setInterval(FrameSettleMs);
    connect(m_frameSettled, &QTimer::timeout, this, &HostListWindow::rememberFrame);
    // Stays empty when the setting holds no JSON array, as on a first start. An entry that is not
    // a number becomes NaN instead of being skipped, so the others keep their positions:
    // [10,"x",30] is read as 10, NaN, 30.
    std::optional<QList<double>> saved;
    const QJsonDocument frame = QJsonDocument::fromJson(m_settings.get(Settings::HostsFrame));
    if (frame.isArray()) {
        saved.emplace();
        for (const QJsonValue &number : frame.array())
            saved->append(number.isDouble() ? number.toDouble() : qQNaN());
    }
    WindowShow::place(this, WindowPlacement::savedRect(saved), DefaultSize);
}

HostListWindow::~HostListWindow() = default;

void HostListWindow::open(const Session &session)
{
    TerminalWindow::open(session, m_store, m_settings, m_openWindows);
}

void HostListWindow::connectTo(const QModelIndex &index)
{
    if (const std::optional<Host> host = m_model->host(index))
        open(ServerMenu::connecting(*host));
}

// Show is the one find action handled here. The old text is selected so that typing replaces it.
void HostListWindow::performFind(FindTarget::Action action)
{
    if (action != FindTarget::Action::Show)
        return;
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

// Return in the search field. The choice is made from the groups shown at that moment as well as
// from the text; when it yields no server, nothing happens.
void HostListWindow::submitSearch()
{
    const std::optional<Host> host = ServerList::submission(
        m_model->shownGroups(), m_search->text(), m_settings.get(Settings::DefaultAgent));
    if (host)
        open(ServerMenu::connecting(*host));
}

// The server is built from the search text before anything else, because clearing the field at the
// end changes that text. Without save the text stays in the field.
void HostListWindow::quickConnect(bool save)
{
    const std::optional<Host> host =
        ServerList::quickHost(m_search->text(), m_settings.get(Settings::DefaultAgent));
    if (!host)
        return;
    if (save)
        m_store.save(*host);
    open(ServerMenu::connecting(*host));
    if (save)
        m_search->clear();
}

void HostListWindow::newServer()
{
    Host host;
    host.agent = m_settings.get(Settings::DefaultAgent);
    edit(host);
}

HostEditor *HostListWindow::edit(const Host &host)
{
    return HostEditor::present(host, m_store, m_settings, this);
}

void HostListWindow::updateOverlay()
{
    m_overlay->setOverlay(ServerList::overlay(int(m_store.hosts().size()), m_model->shownGroups(),
                                              m_search->text(),
                                              m_settings.get(Settings::DefaultAgent)));
}

// Returns null for an index that stands for no server. The caller has to pop the menu up: it
// deletes itself on closing, and one never shown would live as long as this window. Edit,
// duplicate and delete work on a copy of the server taken now, so they don't depend on the index
// staying valid while the menu is open.
ServerMenu *HostListWindow::menuFor(const QModelIndex &index)
{
    const std::optional<Host> host = m_model->host(index);
    if (!host)
        return nullptr;
    auto *menu = new ServerMenu(*host, m_store.favorites(host->id), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &ServerMenu::openRequested, this, &HostListWindow::open);
    const Host server = *host;
    connect(menu, &ServerMenu::editRequested, this, [this, server] { edit(server); });
    connect(menu, &ServerMenu::duplicateRequested, this,
            [this, server] { m_store.duplicate(server); });
    // Passing the undo stack ties the deletion to this window's undo and redo actions.
    connect(menu, &ServerMenu::deleteRequested, this,
            [this, server] { m_store.deleteHosts({server.id}, m_undo); });
    return menu;
}

void HostListWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // brought back; they are no new showing.
    if (event->spontaneous())
        return;
    restoreOnce();
    // On every showing until the intro has been closed once. Opened once this showing has
    // reached the window system: a window manager stacks windows in the order they are mapped,
    // and an intro opened from here was mapped first and came up behind the list.
    if (!IntroWindow::isSeen(m_settings))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Both conditions are tested again because this runs later from the event loop,
                // when the window may be hidden or the intro already closed.
                if (isVisible() && !IntroWindow::isSeen(m_settings))
                    QuillmereIntro::open(m_store, m_settings);
            },
            Qt::QueuedConnection);
    // Forced, since the servers may have gone up or down while the list was hidden even though the
    // key is unchanged.
    refreshReachability(true);
}

void HostListWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A move made less than the settling time before hiding is still waiting for the timer, so it
    // is stored now.
    if (m_frameSettled->isActive())
        rememberFrame();
}

void HostListWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Placing the window before it is shown must not count as a move by the user. Each start
    // begins the wait anew: with moves at 0 and 200 ms, the frame is stored at 500 ms.
    if (isVisible())
        m_frameSettled->start();
}

void HostListWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_frameSettled->start();
}

void HostListWindow::rememberFrame()
{
    // When called from hideEvent the timer is still running and would store the frame a second
    // time.
    m_frameSettled->stop();
    // A minimized window stores nothing, so the frame stored earlier stays in force.
    if (isMinimized())
        return;
    // A maximized window opens again at the size it has when it is not.
    const QRect frame = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    QJsonArray numbers;
    for (double number : WindowPlacement::savedNumbers(frame))
        numbers.append(number);
    m_settings.set(Settings::HostsFrame, QJsonDocument(numbers).toJson(QJsonDocument::Compact));
}

void HostListWindow::restoreOnce()
{
    if (s_restored)
        return;
    // Set before any window is opened, so that a further showing, of this or another list window,
    // finds the restore already done.
    s_restored = true;
    // Taken in any case: with "restoreWindows" off they are dropped for good.
    const QList<Session> saved = m_openWindows.takeSaved();
    if (!m_settings.get(Settings::RestoreWindows))
        return;
    for (const Session &session : saved)
        open(session);
}

// Starts a check when the key differs from the last one, or in any case when forced. The key is
// derived from the stored servers and the setting for the status dots.
void HostListWindow::refreshReachability(bool force)
{
    const QStringList key =
        ServerList::reachabilityKey(m_store.hosts(), m_settings.get(Settings::ShowStatus));
    if (!force && key == m_reachabilityKey)
        return;
    // Remembered even if the list is hidden and no check follows. Nothing is missed by that,
    // because showEvent forces a check whatever the key.
    m_reachabilityKey = key;
    // A hidden list checks again when it is shown; with the dots off there is nothing to do.
    if (!isVisible() || key.isEmpty())
        return;
    m_reachability->check(m_store.hosts());
}
