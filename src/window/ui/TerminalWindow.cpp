/*
 * Runs the content of one terminal window: a toolbar above a stack that holds the terminal layer
 * and, in the files view, a file side in its place. Changes in the panes, the view state, the
 * settings and the host store arrive as signals and are turned into titles, colours, servers for
 * the file sides and a saved record of the window. The terminal layer is built on first need and
 * then kept, while the file layer is built on entering the files view and deleted on leaving it.
 * Closing or destroying the window goes through one teardown that sets m_closed, which many
 * handlers test because signals and timers can still arrive afterwards.
 */
#include "window/ui/TerminalWindow.h"

#include "editor/ui/FileEditor.h"
#include "files/FilesSettings.h"
#include "files/TerminalRecognition.h"
#include "files/WindowFiles.h"
#include "kit/AppSettings.h"
#include "kit/AppearanceSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/Split.h"
#include "kit/ui/WindowShow.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "model/Theme.h"
#include "panel/FilePanelState.h"
#include "panel/FocusedLists.h"
#include "panel/PanelCoupling.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/FileSide.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/BroadcastKeys.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/PasswordFill.h"
#include "terminal/ui/PasswordFillView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/SecretPrompt.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "terminal/ui/TerminalToolbar.h"
#include "terminal/ui/TerminalViews.h"
#include "terminal/ui/WindowAccessor.h"
#include "transfers/ui/ClashDialog.h"
#include "window/PromptUserWatcher.h"
#include "window/WindowColors.h"
#include "window/WindowServices.h"
#include "window/ui/WindowViews.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoroTask>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The services of a window's browsers, whose questions are asked over that window.
BrowserServices servicesAskingOver(QWidget *window)
{
    // The lambda merely keeps the window pointer for later questions, which is why the constructor
    // can pass itself here from its initialiser list, before it is fully built.
    return WindowServices::forBrowsers(&ClashDialog::show, [window](QString name) {
        // Brought forward first: the copy was saved in another application meanwhile.
        WindowShow::bringForward(window);
        return FileEditor::replaceChanged(std::move(name), window);
    });
}

constexpr int MinimumWidth = 500;
constexpr int MinimumHeight = 300;
// Given to the Split as the least widths of the file side and the terminal area.
constexpr int MinimumFiles = 280;
constexpr int MinimumTerminal = 240;
// A resize counts as finished once the size has held this long.
constexpr int ResizeSettleMs = 300;

} // namespace

TerminalWindow *TerminalWindow::open(const Session &session, HostStore &store, Defaults &settings,
                                     OpenWindows &openWindows)
{
    // A session without an address has no server to connect to; callers get null and must be ready
    // for it.
    if (session.host.address.isEmpty())
        return nullptr;
    for (TerminalWindow *window : all()) {
        // Sessions are matched by id, not by server, so two sessions on one server get two
        // windows. A window already torn down may still sit in its frame; it is skipped, and a
        // fresh one is opened instead.
        if (window->session().id == session.id && !window->m_closed) {
            TerminalFrames::bringForward(window);
            return window;
        }
    }
    // Made without a parent and then handed to the frames, so it has no place on screen until
    // place() has run.
    auto *window = new TerminalWindow(session, store, settings, openWindows);
    TerminalFrames::place(window, session.frame,
                          settings.get(Settings::OpenIn) == Settings::OpenPlace::Tab);
    return window;
}

QList<TerminalWindow *> TerminalWindow::all()
{
    // The frames are the one registry: every window lives in a frame from its opening on.
    QList<TerminalWindow *> list;
    for (QWidget *content : TerminalFrames::contents()) {
        // Frames hand out plain widgets; content that is not a TerminalWindow is passed over.
        if (auto *window = qobject_cast<TerminalWindow *>(content))
            list.append(window);
    }
    return list;
}

// Members are initialised in the order the header declares them, whatever the order written here,
// and several depend on it: m_state needs m_panes, m_promptUsers needs both, and m_shownView and
// m_terminalShown are read from m_state. Keep that order when adding a member. m_keys is the
// exception, being set in the body.
TerminalWindow::TerminalWindow(const Session &session, HostStore &store, Defaults &settings,
                               OpenWindows &openWindows, QWidget *parent)
    : QWidget(parent), m_session(session), m_store(store), m_settings(settings),
      m_openWindows(openWindows),
      m_files(new WindowFiles(settings, servicesAskingOver(this), this)),
      m_panes(new WindowPanes(
          session, store,
          [this](bool hidden) {
              // Makes the ref for a pane when the panes ask for one. The hidden flag is set before
              // the ref is handed out, so a terminal started behind the files knows it from the
              // beginning.
              auto ref = std::make_shared<TerminalRef>();
              ref->setHiddenBehindFiles(hidden);
              // A folder the shell reports is where the file side can follow it.
              connect(ref.get(), &TerminalRef::directoryChanged, this,
                      &TerminalWindow::terminalChanged);
              return ref;
          },
          this)),
      m_state(new WindowState(*m_panes, WindowState::opening(session, settings), this)),
      m_promptUsers(new PromptUserWatcher(*m_panes, *m_state, this)),
      m_fill(new PasswordFill(store, settings, areaViews(), this)),
      m_fillView(new PasswordFillView(m_fill, this)), m_shownView(m_state->view()),
      m_terminalShown(m_shownView != ViewMode::Files),
      m_appDark(SchemePalette::isDark(QGuiApplication::palette())), m_toolBar(new QToolBar(this)),
      m_layers(new QWidget(this)), m_stack(new QStackedLayout(m_layers)),
      m_terminalHolder(new QWidget(m_layers)), m_accessor(new WindowAccessor(this)),
      m_resizeSettled(new QTimer(this))
{
    setMinimumSize(MinimumWidth, MinimumHeight);
    // The window's panes draw translucent backgrounds over what lies behind the window; all
    // else paints itself opaque.
    setAttribute(Qt::WA_TranslucentBackground);

    m_toolBar->setObjectName(QStringLiteral("terminalToolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Fills the bar with its palette's Window colour, which is the role applyColors() sets to the
    // band colour.
    m_toolBar->setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolBar);
    column->addWidget(m_layers, 1);
    auto *holderLayout = new QVBoxLayout(m_terminalHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The holder goes in at once, though it may be empty: a window opened in the files view gets
    // its terminal layer later, in showTerminal().
    m_stack->addWidget(m_terminalHolder);

    // Asked at each use rather than stored, so a password goes to the pane focused at that moment.
    m_fill->setFocused([this] { return m_panes->current().ref; });
    // Watches while the panes type into all panes (and stops when they stop, one pane left).
    m_keys = new BroadcastKeys(m_panes->broadcastGroup(), areaViews(), this);

    connect(m_panes, &WindowPanes::paneEnding, this, [](const Pane &pane) {
        if (pane.ref)
            pane.ref->end();
    });
    connect(m_panes, &WindowPanes::layoutChanged, this, &TerminalWindow::layoutChanged);
    connect(m_panes, &WindowPanes::focusedChanged, this, [this] {
        // The keyboard follows a pane focused by the window (a new pane of a split, the
        // pane left after a close), once its terminal is in place.
        QTimer::singleShot(0, this, &TerminalWindow::focusCurrent);
        // The servers are set before terminalChanged() below, so the panels ask for the user and
        // folder when they already show the right server.
        updateFileSides();
        // A panel kept for the same server shows the newly focused pane's user.
        terminalChanged();
        updateTitles();
        applyColors();
        Q_EMIT published();
    });
    connect(m_panes, &WindowPanes::titlesChanged, this, &TerminalWindow::updateTitles);
    // A title of the form user@host: names the user until a prompt has been read.
    connect(m_panes, &WindowPanes::titlesChanged, this, &TerminalWindow::terminalChanged);
    connect(m_panes, &WindowPanes::broadcastChanged, this, &TerminalWindow::published);
    // An edit in the store can alter the name, the colour or the address, and host() reads the
    // server through the state, so all that is drawn from it is refreshed. remember() writes
    // nothing if the record came out the same.
    connect(&m_store, &HostStore::hostsChanged, this, [this] {
        updateTitles();
        applyColors();
        updateFileSides();
        remember();
    });
    // Swaps the file side between left and right in an open window; outside the combined view the
    // layers come out as they were.
    m_settings.onChange(Settings::FilesSide, this, [this] { placeLayers(); });
    m_settings.onChange({Settings::Theme, Settings::CustomThemes, Settings::ServerColor}, this,
                        [this] { applyColors(); });

    m_resizeSettled->setSingleShot(true);
    m_resizeSettled->setInterval(ResizeSettleMs);
    // Each resize event restarts the timer, so a drag is recorded once. With events at 0, 100 and
    // 250 ms, the geometry is written at about 550 ms. The host window is checked again because it
    // may have gone while the timer ran.
    connect(m_resizeSettled, &QTimer::timeout, this, [this] {
        if (m_hostWindow && !m_closed)
            m_openWindows.moved(m_session.id, QRectF(m_hostWindow->geometry()));
    });
    connect(m_accessor, &WindowAccessor::windowChanged, this, &TerminalWindow::windowChanged);
    // The application outlives the window, so this connection is kept in m_observers, where
    // teardown() can cut it.
    m_observers.add(connect(qApp, &QApplication::focusChanged, this,
                            [this](QWidget *, QWidget *now) { focusChanged(now); }));
    connect(this, &TerminalWindow::published, &FocusedTerminals::instance(),
            &FocusedTerminals::touch);
    // The state already holds the new mode when this arrives, so the mode shown until now is
    // passed from m_shownView.
    connect(m_state, &WindowState::viewChanged, this, [this] { viewChanged(m_shownView); });
    connect(m_state, &WindowState::besideServerChanged, this, &TerminalWindow::updateFileSides);
    // The prompt is read while files are shown: after su or sudo -i the notice appears.
    connect(m_state, &WindowState::promptUsersChanged, this, &TerminalWindow::terminalChanged);
    // The server editor shows while a server is being edited; what answers the request ends
    // the editing when the editor closes.
    connect(m_state, &WindowState::editingHostChanged, this, [this] {
        // The end of editing is also a change, to none, and must not ask for the editor again.
        if (const std::optional<Host> host = m_state->editingHost())
            Q_EMIT editServer(*host);
    });
    auto *toolbar =
        new TerminalToolbar(m_toolBar, *m_state, *m_panes, *m_fill, m_store, m_settings);
    connect(toolbar, &TerminalToolbar::snippetChosen, this, &TerminalWindow::typeSnippet);

    // With a terminal in the opening view the panes start now; otherwise viewChanged() does it on
    // the first switch. It comes before placeLayers(), which can place the split only once it
    // exists.
    if (m_terminalShown)
        showTerminal();
    placeLayers();
    updateTitles();
    applyColors();
}

TerminalWindow::~TerminalWindow()
{
    // A window taken down without being closed still ends what it started.
    teardown();
    FocusedTerminals::instance().touch();
}

Host TerminalWindow::host() const
{
    return m_state->host();
}

QString TerminalWindow::title() const
{
    return m_state->title();
}

FilePanel *TerminalWindow::besidePanel() const
{
    return m_besideSide ? m_besideSide->panel() : nullptr;
}

void TerminalWindow::viewChanged(ViewMode was)
{
    const ViewMode view = m_state->view();
    m_shownView = view;
    // Built before placeLayers(), which would otherwise find no terminal layer to place.
    if (view != ViewMode::Files && !m_terminalShown)
        showTerminal();
    placeLayers();
    // True just when the files view is entered or left. From Files to TerminalAndFiles it compares
    // true with false and the panes are told; between two modes that both show the terminal it
    // compares false with false, and the keyboard focus is left where it is.
    if ((was == ViewMode::Files) != (view == ViewMode::Files))
        applyHidden();
    updateTitles();
    remember();
    Q_EMIT published();
}

bool TerminalWindow::themeDark() const
{
    return WindowColors::themeDark(host(), m_settings);
}

bool TerminalWindow::schemeDark() const
{
    return WindowColors::schemeDark(host(), m_settings, m_appDark);
}

QColor TerminalWindow::bandColor() const
{
    // The plain background is taken from the window's own scheme, so a band without a tint matches
    // the rest of the window.
    const bool dark = schemeDark();
    return WindowColors::bandColor(host(), m_settings, dark,
                                   SchemePalette::of(dark).color(QPalette::Window));
}

FocusedTerminal TerminalWindow::focusedTerminal()
{
    FocusedTerminal focused;
    focused.ref = m_panes->current().ref;
    focused.title = title();
    focused.panes = int(m_panes->panes().size());
    focused.broadcasting = m_panes->broadcast();
    focused.view = m_state->view();
    focused.window = this;
    // The file lists count just when they stand in place of the terminal. In the other views, or
    // before the side has a panel, fileLists and canSync keep their defaults.
    if (m_fileLayer && m_state->view() == ViewMode::Files && m_fileLayer->panel()) {
        const FilePanelState &panel = m_fileLayer->panel()->state();
        focused.fileLists = panel.coupling().focusedLists();
        // Beside the terminal the panel shows no local folder: only the file layer's pairs.
        focused.canSync = panel.canSync();
    }
    return focused;
}

void TerminalWindow::remember()
{
    // Nothing is recorded before the window has been shown, nor after teardown() has closed its
    // entry, which a late signal could otherwise write to again.
    if (m_closed || !m_shownOnce)
        return;
    const Host server = host();
    const SavedLayout layout = m_panes->saved();
    const ViewMode view = m_state->view();
    // Many signals lead here, so an unchanged state is dropped. The remembered values start as
    // empty optionals, which equal no real value, so the first call gets through.
    if (m_remembered == layout && m_rememberedHost == server && m_rememberedView == view)
        return;
    m_remembered = layout;
    m_rememberedHost = server;
    m_rememberedView = view;
    // Starts from the session as it was opened, keeping its id and folders, and replaces what may
    // have changed. m_session itself stays as it was.
    Session copy = m_session;
    copy.host = server;
    copy.layout = layout;
    // The window comes back showing what it showed.
    copy.view = viewModeText(view);
    m_openWindows.update(copy);
}

// Runs at most once in a window's life: from the constructor, or from viewChanged() while
// m_terminalShown is false. A second run would replace m_area and leave the first one behind.
void TerminalWindow::showTerminal()
{
    m_terminalShown = true;
    m_area = new PaneArea(
        *m_panes, [this](const Host &host) { return m_files->enter(host); }, m_settings, m_store);
    connect(m_area, &PaneArea::manageSnippets, this,
            [this] { SettingsRequest::instance().open(m_settings, SettingsPane::Snippets); });
    connect(m_area, &PaneArea::passwordChosen, this,
            [this](const QUuid &id, const QString &reference) {
                // The pane is focused first, then looked up again by id, since the choice may name
                // a pane that is no longer in the layout; in that case nothing is typed.
                m_panes->setFocused(id);
                if (const std::optional<Pane> pane = m_panes->layout().pane(id))
                    m_fill->typePassword(reference, false, pane->ref);
            });
    connect(m_area, &PaneArea::autofillRequested, this, [this](const QUuid &id) {
        // autofill() takes no pane and works on the focused one, so the focus has to move first.
        m_panes->setFocused(id);
        m_fill->autofill();
    });
    m_besideSide = newFileSide(true);
    m_besideSide->setObjectName(QStringLiteral("besidePanelHolder"));
    m_terminalLayer = new Split(Qt::Horizontal, m_besideSide, m_area, MinimumFiles, MinimumTerminal,
                                m_settings, Settings::FilesShare, 0.5);
    // Starts hidden; the placeLayers() call that follows in both callers decides where the file
    // side goes.
    m_terminalLayer->setPlace(Split::Place::Hidden);
    updateFileSides();
    m_terminalHolder->layout()->addWidget(m_terminalLayer);
    applyColors();
}

// Brings the stack and the split in line with the view mode and the side setting. It may be called
// again with nothing changed, so the file layer is made or removed only if it is missing or left
// over.
void TerminalWindow::placeLayers()
{
    const ViewMode view = m_state->view();
    const bool both = view == ViewMode::TerminalAndFiles;
    // Any value of the setting other than Left counts as right, and outside the combined view both
    // flags are false.
    const bool filesLeft =
        both && m_settings.get(Settings::FilesSide) == Settings::FilesPlace::Left;
    const bool filesRight = both && !filesLeft;
    if (m_terminalLayer) {
        m_terminalLayer->setPlace(filesLeft    ? Split::Place::Before
                                  : filesRight ? Split::Place::After
                                               : Split::Place::Hidden);
        // The terminal loses the window edge where the files stand. With files on the left the
        // edges are false, true, true; without files all three are true.
        m_area->setEdges(PaneEdges{!filesLeft, !filesRight, true});
    }
    if (view == ViewMode::Files) {
        // A change of the side setting also leads here in the files view, and the existing layer,
        // with its panel, must then be kept.
        if (!m_fileLayer) {
            m_fileLayer = newFileSide(false);
            m_fileLayer->setObjectName(QStringLiteral("fileLayer"));
            connect(m_fileLayer, &FileSide::showServerInstead, m_state,
                    [this](const Host &server) { m_state->setBesideServer(server); });
            connect(m_fileLayer, &FileSide::showLocalAgain, m_state,
                    [this] { m_state->setBesideServer(std::nullopt); });
            connect(m_fileLayer, &FileSide::listsChanged, this, &TerminalWindow::published);
            // The new side gets its servers before it becomes the visible page.
            updateFileSides();
            m_stack->addWidget(m_fileLayer);
        }
        m_stack->setCurrentWidget(m_fileLayer);
    } else {
        if (m_fileLayer) {
            m_stack->removeWidget(m_fileLayer);
            // Deleted later, so a handler of the side that is still running can finish, while the
            // pointer is cleared at once so that no other method reaches it.
            m_fileLayer->deleteLater();
            m_fileLayer = nullptr;
        }
        m_stack->setCurrentWidget(m_terminalHolder);
    }
    // Unseen in "files": no input, nothing for assistive tools, but the panes keep running.
    m_terminalHolder->setVisible(view != ViewMode::Files);
}

void TerminalWindow::updateFileSides()
{
    if (m_closed)
        return;
    const Host server = host();
    // Beside the terminal there is one server, that of the focused pane; the second server goes to
    // the file layer alone.
    if (m_besideSide)
        m_besideSide->setServers(server);
    if (m_fileLayer) {
        const std::optional<Host> second = m_state->besideServer();
        m_fileLayer->setServers(server, second ? std::optional<Host>(m_panes->live(*second))
                                               : std::nullopt);
    }
}

void TerminalWindow::terminalChanged()
{
    if (m_closed)
        return;
    for (FileSide *side : {m_besideSide, m_fileLayer}) {
        if (side)
            side->terminalChanged();
    }
}

FileSide *TerminalWindow::newFileSide(bool besideTerminal)
{
    FileSide::Inputs inputs;
    inputs.sessionHost = m_session.host.id;
    inputs.startFolder = m_session.path;
    inputs.startLocalFolder = m_session.localPath;
    // Asked when a panel needs them, so that they follow the focus.
    const QPointer<TerminalWindow> self(this);
    // The panel may ask after the window has gone or been torn down. The guarded pointer covers
    // the first case and m_closed the second; both answer that no folder is known.
    inputs.terminalFolder = [self]() -> std::optional<QString> {
        if (!self || self->m_closed)
            return std::nullopt;
        return self->folder(self->m_panes->current());
    };
    inputs.terminalUser = [self]() -> std::optional<QString> {
        return self ? self->terminalUser() : std::nullopt;
    };
    inputs.window = this;
    inputs.store = &m_store;
    inputs.views = WindowViews::forPanels();
    return new FileSide(besideTerminal ? FileSide::Kind::BesideTerminal
                                       : FileSide::Kind::InPlaceOfTerminal,
                        *m_files, m_settings, std::move(inputs));
}

TerminalViews::ViewOfSession TerminalWindow::areaViews()
{
    // m_area is read when the function is called, not now. The password fill and the key sharing
    // are made before the area exists and get null until showTerminal() has run.
    return [this](const TerminalSession *session) {
        return m_area ? m_area->terminalView(session) : nullptr;
    };
}

std::optional<QString> TerminalWindow::terminalUser() const
{
    const QUuid current = m_panes->current().id;
    const QHash<QUuid, QString> users = m_state->promptUsers();
    // contains() tells a prompt read with an empty user from no prompt read at all. An empty user
    // is an answer and is returned; a missing one falls through to the title.
    if (users.contains(current))
        return users.value(current);
    const QHash<QUuid, QString> titles = m_panes->titles();
    return SFTP::terminalUser(
        titles.contains(current) ? std::optional<QString>(titles.value(current)) : std::nullopt);
}

std::optional<QString> TerminalWindow::folder(const Pane &pane) const
{
    const QHash<QUuid, QString> titles = m_panes->titles();
    const std::optional<QString> title =
        titles.contains(pane.id) ? std::optional<QString>(titles.value(pane.id)) : std::nullopt;
    // A pane whose terminal has no ref can have no reported directory, which leaves the title as
    // the one source.
    return SFTP::terminalFolder(pane.ref ? pane.ref->directory() : std::nullopt, title);
}

void TerminalWindow::applyHidden()
{
    const bool hidden = m_state->view() == ViewMode::Files;
    for (const Pane &pane : m_panes->panes()) {
        if (!pane.ref)
            continue;
        // The ref is told even when there is no view yet, so the state is not lost for panes
        // without one on screen.
        pane.ref->setHiddenBehindFiles(hidden);
        if (QuillmereTerminalView *view = m_area ? m_area->terminalView(pane.id) : nullptr)
            view->setHiddenBehindFiles(hidden);
    }
    if (hidden || !m_area)
        return;
    if (QuillmereTerminalView *view = m_area->terminalView(m_panes->current().id)) {
        // Focus goes back to the terminal after the layers have settled. The view is the timer's
        // context, so the call is dropped if the view is deleted first.
        QTimer::singleShot(0, view, [view] { view->setFocus(Qt::OtherFocusReason); });
    }
}

void TerminalWindow::applyColors()
{
    setPalette(SchemePalette::of(schemeDark()));
    // The terminal area keeps the theme's scheme whatever the window's is.
    m_terminalHolder->setPalette(SchemePalette::of(themeDark()));
    // A frame can hold several windows as tabs, and just the one in front may colour it; a
    // background tab changing its colours leaves the frame alone.
    if (TerminalFrame *frame = TerminalFrames::frameOf(this); frame && frame->current() == this)
        frame->setPalette(palette());
    // Read after the window's palette was set above; the Window role is then replaced and the
    // other roles are kept.
    QPalette band = m_toolBar->palette();
    band.setColor(QPalette::Window, bandColor());
    m_toolBar->setPalette(band);
}

void TerminalWindow::updateTitles()
{
    const QString text = title();
    if (windowTitle() != text)
        setWindowTitle(text);
    // Sent even when the window's own title is the same, because a changed pane title or server
    // also leads here.
    Q_EMIT titlesChanged();
    Q_EMIT published();
}

void TerminalWindow::layoutChanged()
{
    // A single pane has no other to share its keys with, so sharing is switched off rather than
    // left on for the next split.
    if (m_panes->panes().size() < 2 && m_panes->broadcast())
        m_panes->setBroadcast(false);
    updateTitles();
    applyColors();
    remember();
}

void TerminalWindow::windowChanged(QWidget *window)
{
    // A tab can move to another frame, so the filter is taken off the old top-level window and put
    // on the new one. The pointer is null if the old window was already deleted.
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
    m_hostWindow = window;
    if (window && !m_closed)
        window->installEventFilter(this);
}

bool TerminalWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hostWindow && !m_closed) {
        // A move is written at once, a resize after it has settled. The event is passed on below
        // in either case, so the host window still handles it.
        if (event->type() == QEvent::Move)
            m_openWindows.moved(m_session.id, QRectF(m_hostWindow->geometry()));
        else if (event->type() == QEvent::Resize)
            m_resizeSettled->start();
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalWindow::focusChanged(QWidget *now)
{
    // Focus going to another window, or to nothing, leaves the focused pane as it was, so the
    // menus and file panels keep their target.
    if (!m_area || !now || !isAncestorOf(now))
        return;
    const QUuid id = m_area->paneAt(now);
    // A widget outside the panes, such as a toolbar button, gives a null id and must not take the
    // focus from a pane.
    if (!id.isNull())
        m_panes->setFocused(id);
}

void TerminalWindow::focusCurrent()
{
    // Reached through a timer, so the window may have been closed or switched to the files since
    // the focus changed.
    if (m_closed || m_state->view() == ViewMode::Files || !m_area)
        return;
    QuillmereTerminalView *view = m_area->terminalView(m_panes->current().id);
    if (view && view->isVisible() && !view->hasFocus() && isAncestorOf(view))
        view->setFocus(Qt::OtherFocusReason);
}

void TerminalWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before remember(), which does nothing while it is false. Later shows, such as returning
    // to the tab, end above and do not move the keyboard focus.
    m_shownOnce = true;
    applyHidden();
    remember();
}

bool TerminalWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // Refreshed before applyColors(), which reads it through schemeDark().
        m_appDark = SchemePalette::isDark(QGuiApplication::palette());
        applyColors();
    }
    return QWidget::event(event);
}

void TerminalWindow::typeSnippet(const QString &command)
{
    // Before the terminal is first shown there is no view to type into, and the command is
    // dropped.
    if (!m_area)
        return;
    TerminalViews::typeSnippet(
        *m_panes, [this](const Pane &pane) { return m_area->terminalView(pane.id); }, command,
        m_settings.get(Settings::SnippetEnter));
}

void TerminalWindow::closeEvent(QCloseEvent *event)
{
    // The destructor calls teardown() again later; m_closed makes that second call end at once.
    teardown();
    event->accept();
}

void TerminalWindow::teardown()
{
    if (m_closed)
        return;
    // Set before anything is ended, so signals sent by the steps below find the window closed and
    // neither record it nor refresh its file sides.
    m_closed = true;
    m_resizeSettled->stop();
    m_promptUsers->stop();
    // Every pane's terminal first (its log goes to be joined), then the sockets the window
    // made, then the window's entry: a window closed by quitting stays to be reopened.
    for (const Pane &pane : m_panes->panes()) {
        // The refs are ended but the panes stay in the model, so the loop walks a list that it
        // does not change itself.
        if (pane.ref)
            pane.ref->end();
    }
    delete m_keys; // the key monitor goes with the window's content
    m_keys = nullptr;
    // The file panels go before their browsers close: a login still under way is cancelled
    // rather than left to wake up in a browser that has gone.
    if (m_besideSide)
        m_besideSide->clear();
    // Deleted at once, unlike in placeLayers(): the panel has to be gone before m_files->close()
    // below. The beside side is part of the split, so it is cleared instead and goes with the
    // widgets.
    if (m_fileLayer) {
        m_stack->removeWidget(m_fileLayer);
        delete m_fileLayer;
        m_fileLayer = nullptr;
    }
    m_files->close();
    m_openWindows.closed(m_session.id);
    m_observers.dropAll();
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
}
