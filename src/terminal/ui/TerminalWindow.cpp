/*
 * Runs one server window: a toolbar above a stack that shows either the terminal panes, with a
 * file panel at their side in the "both" view, or a full layer of file panels. setView() switches
 * between these and builds the terminal area on first need. Changes to panes, hosts and settings
 * arrive as signals and refresh titles, colours and panels from the current pane's host. Once
 * shown, the window records its state in OpenWindows through remember(). teardown() ends it all
 * once and sets m_closed, which delayed callbacks check before acting.
 */
#include "terminal/ui/TerminalWindow.h"

#include "app/ui/HostEditor.h"
#include "files/FileBrowser.h"
#include "files/ListPair.h"
#include "files/TerminalRecognition.h"
#include "files/WindowFiles.h"
#include "files/ui/FilePanel.h"
#include "kit/ui/SchemePalette.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "settings/SettingsRequest.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalTitles.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/BesideTerminal.h"
#include "terminal/ui/BroadcastKeys.h"
#include "terminal/ui/EvenSplit.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/PasswordFill.h"
#include "terminal/ui/PasswordFillView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/SecretPrompt.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "terminal/ui/TerminalRef.h"
#include "terminal/ui/TerminalToolbar.h"
#include "terminal/ui/TerminalViews.h"
#include "terminal/ui/WindowAccessor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int MinimumWidth = 500;
constexpr int MinimumHeight = 300;
constexpr int MinimumFiles = 280;
constexpr int MinimumTerminal = 240;
constexpr int MinimumServerList = 240;
// A resize counts as finished once the size has held this long.
constexpr int ResizeSettleMs = 300;

const QString Terminal = QStringLiteral("terminal");
const QString Files = QStringLiteral("files");
const QString Both = QStringLiteral("both");

// Guards setView() and openingView(), so m_view only ever holds one of the three known modes.
bool isViewMode(const QString &view)
{
    return view == Terminal || view == Files || view == Both;
}

// The view a window opens in: its own, else the user's choice for new windows, else the
// terminal. A mode this version doesn't know opens as the terminal rather than as nothing.
QString openingView(const Session &session, const Defaults &settings)
{
    // The setting is consulted only when the session has no view of its own. A session with an
    // unknown view goes straight to the terminal, not to the user's choice.
    QString view = session.view.value_or(QString());
    if (!session.view)
        view = SettingText::encode(settings.get(Settings::FilesOpenWith));
    return isViewMode(view) ? view : Terminal;
}

// Weighs the channels by how bright they look, green most and blue least. Channels 0, 200, 0 give
// 117.4 and count as dark; 200, 200, 200 give 200 and count as light.
bool isDarkBackground(const QString &background)
{
    const Channels c = Colors::rgb(background);
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 128;
}

} // namespace

// Returns null for a session without a host address. A session already open brings its window
// forward instead of getting a second one.
TerminalWindow *TerminalWindow::open(const Session &session, HostStore &store, Defaults &settings,
                                     OpenWindows &openWindows)
{
    if (session.host.address.isEmpty())
        return nullptr;
    for (TerminalWindow *window : all()) {
        // A window that has been torn down may still sit in a frame; skipping it lets its session
        // open again in a new window.
        if (window->session().id == session.id && !window->m_closed) {
            TerminalFrames::bringForward(window);
            return window;
        }
    }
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
        if (auto *window = qobject_cast<TerminalWindow *>(content))
            list.append(window);
    }
    return list;
}

QTimer *TerminalWindow::tick()
{
    // One timer serves every window. It belongs to the application object, and the QPointer turns
    // null when that deletes it, so no dangling pointer is left in the static.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(1000);
        timer->start();
    }
    return timer;
}

TerminalWindow::TerminalWindow(const Session &session, HostStore &store, Defaults &settings,
                               OpenWindows &openWindows, QWidget *parent)
    : QWidget(parent), m_session(session), m_store(store), m_settings(settings),
      m_openWindows(openWindows), m_files(new WindowFiles(settings, this)),
      m_panes(new WindowPanes(
          session, store,
          [](bool hidden) {
              auto ref = std::make_shared<TerminalRef>();
              ref->setHiddenBehindFiles(hidden);
              return ref;
          },
          this)),
      m_fill(new PasswordFill(store, settings, this)),
      m_fillView(new PasswordFillView(m_fill, this)), m_view(openingView(session, settings)),
      m_terminalShown(m_view != Files),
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
    m_toolBar->setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolBar);
    column->addWidget(m_layers, 1);
    auto *holderLayout = new QVBoxLayout(m_terminalHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_terminalHolder);

    // Asked at the time of use, so a password goes to the pane that is current then, not the one
    // current now.
    m_fill->setFocused([this] { return m_panes->current().ref; });
    // Watches while the panes type into all panes (and stops when they stop, one pane left).
    m_keys = new BroadcastKeys(
        *m_panes, [this] { return TerminalViews::of(m_panes->joining()); }, this);

    connect(m_panes, &WindowPanes::paneEnding, this, [](const Pane &pane) {
        if (pane.ref)
            pane.ref->end();
    });
    connect(m_panes, &WindowPanes::layoutChanged, this, &TerminalWindow::layoutChanged);
    connect(m_panes, &WindowPanes::focusedChanged, this, [this] {
        // The keyboard follows a pane focused by the window (a new pane of a split, the
        // pane left after a close), once its terminal is in place.
        QTimer::singleShot(0, this, &TerminalWindow::focusCurrent);
        updateBesidePanel();
        if (m_view == Files)
            rebuildFileLayer(false);
        updateTitles();
        applyColours();
        Q_EMIT published();
    });
    connect(m_panes, &WindowPanes::titlesChanged, this, &TerminalWindow::updateTitles);
    connect(m_panes, &WindowPanes::broadcastChanged, this, &TerminalWindow::published);
    // A host's record may have changed its name, theme or address. The panels are rebuilt only if
    // the record they were built from differs, so an edit to another server leaves them alone.
    connect(&m_store, &HostStore::hostsChanged, this, [this] {
        updateTitles();
        applyColours();
        updateBesidePanel();
        if (m_view == Files)
            rebuildFileLayer(false);
        remember();
    });
    m_settings.onChange(Settings::FilesSide, this, [this] { placeLayers(); });
    m_settings.onChange({Settings::Theme, Settings::CustomThemes, Settings::ServerColor}, this,
                        [this] { applyColours(); });

    // Each resize restarts the single shot: events at 0, 100 and 200 ms lead to one report at 500
    // ms, where a move is reported at once.
    m_resizeSettled->setSingleShot(true);
    m_resizeSettled->setInterval(ResizeSettleMs);
    connect(m_resizeSettled, &QTimer::timeout, this, [this] {
        if (m_hostWindow && !m_closed)
            m_openWindows.moved(m_session.id, QRectF(m_hostWindow->geometry()));
    });
    connect(m_accessor, &WindowAccessor::windowChanged, this, &TerminalWindow::windowChanged);
    // The application and the shared timer outlive this window, so these two connections are kept
    // in m_observers for teardown() to drop early.
    m_observers.add(connect(qApp, &QApplication::focusChanged, this,
                            [this](QWidget *, QWidget *now) { focusChanged(now); }));
    m_observers.add(connect(tick(), &QTimer::timeout, this, &TerminalWindow::readPromptUser));
    connect(this, &TerminalWindow::published, &FocusedTerminals::instance(),
            &FocusedTerminals::touch);
    new TerminalToolbar(*this);

    // Comes before placeLayers(), which sets the sides and edges only on a terminal layer that
    // exists. A window opening in the file view skips this, and setView() builds the terminal
    // later.
    if (m_terminalShown)
        showTerminal();
    placeLayers();
    updateTitles();
    applyColours();
}

TerminalWindow::~TerminalWindow()
{
    // A window taken down without being closed still ends what it started.
    teardown();
    FocusedTerminals::instance().touch();
}

// Looks up the live record of the current pane's host, so the title, colours and panels follow
// both the focus and edits to the host.
Host TerminalWindow::host() const
{
    return m_panes->live(m_panes->current().host);
}

QString TerminalWindow::title() const
{
    const Host server = host();
    return TerminalTitles::title(server.name.isEmpty() ? server.address : server.name);
}

QString TerminalWindow::subtitle() const
{
    if (m_view == Files)
        return {};
    // A pane that has no title yet gives an empty string.
    return m_panes->titles().value(m_panes->current().id);
}

void TerminalWindow::setView(const QString &view)
{
    if (view == m_view || !isViewMode(view))
        return;
    const bool wasFiles = m_view == Files;
    m_view = view;
    // The terminal area is built the first time a view needs it and then kept, so later switches
    // to the files and back don't restart anything.
    if (view != Files && !m_terminalShown)
        showTerminal();
    placeLayers();
    // Going between "terminal" and "both" doesn't hide or uncover the panes, so only a switch into
    // or out of "files" gets here.
    if (wasFiles != (view == Files))
        applyHidden();
    updateTitles();
    remember();
    Q_EMIT viewChanged();
    Q_EMIT published();
}

void TerminalWindow::setBesideServer(const std::optional<Host> &host)
{
    if (host == m_besideServer)
        return;
    m_besideServer = host;
    // In the other views there is no file layer to rebuild; placeLayers() makes a fresh one with
    // this server when the file view comes up.
    if (m_view == Files)
        rebuildFileLayer(false);
    Q_EMIT besideServerChanged();
}

void TerminalWindow::setEditingHost(const std::optional<Host> &host)
{
    if (host == m_editingHost)
        return;
    m_editingHost = host;
    Q_EMIT editingHostChanged();
    if (!host)
        return;
    // The server editor shows while a server is being edited; closing it, saved or not, ends
    // the editing. When the server's editor is open elsewhere, that one comes forward and
    // this window edits nothing.
    bool opened = false;
    HostEditor *editor = HostEditor::present(*host, m_store, m_settings, this, &opened);
    if (!opened) {
        // The nested call clears m_editingHost, signals the change again and stops at the empty
        // host, so it goes no deeper.
        setEditingHost(std::nullopt);
        return;
    }
    connect(editor, &QDialog::finished, this, [this] { setEditingHost(std::nullopt); });
}

bool TerminalWindow::themeDark() const
{
    const Host server = host();
    // The server's own theme wins; an empty name means the one from the settings.
    const QString name = server.theme.isEmpty() ? m_settings.get(Settings::Theme) : server.theme;
    return isDarkBackground(Theme::named(name, Theme::custom(m_settings)).background);
}

bool TerminalWindow::schemeDark() const
{
    // With server colours off, the window follows the application's light or dark look, while the
    // terminal area still follows its theme.
    if (m_settings.get(Settings::ServerColor) == Settings::ServerColorPlace::Off)
        return m_appDark;
    return themeDark();
}

QColor TerminalWindow::bandColor() const
{
    const bool dark = schemeDark();
    const QColor background = SchemePalette::of(dark).color(QPalette::Window);
    if (m_settings.get(Settings::ServerColor) == Settings::ServerColorPlace::Off)
        return background;
    const std::optional<QColor> accent = host().accentColor(dark);
    // A host without an accent gets the plain window colour, the same as when server colours are
    // off.
    return accent ? Host::titleBarTint(*accent, background) : background;
}

FocusedTerminal TerminalWindow::focusedTerminal()
{
    FocusedTerminal focused;
    focused.ref = m_panes->current().ref;
    focused.title = title();
    focused.panes = int(m_panes->panes().size());
    focused.broadcasting = m_panes->broadcast();
    focused.view = m_view;
    focused.window = this;
    return focused;
}

void TerminalWindow::remember()
{
    // Nothing is recorded before the first showing, nor after teardown(), where an update would
    // follow the entry's removal.
    if (m_closed || !m_shownOnce)
        return;
    const Host server = host();
    const SavedLayout layout = m_panes->saved();
    // Many signals end up here; comparing with what was last written keeps those that change
    // nothing from updating the store.
    if (m_remembered == layout && m_rememberedHost == server && m_rememberedView == m_view)
        return;
    m_remembered = layout;
    m_rememberedHost = server;
    m_rememberedView = m_view;
    Session copy = m_session;
    copy.host = server;
    copy.layout = layout;
    // The window comes back showing what it showed.
    copy.view = m_view;
    m_openWindows.update(copy);
}

void TerminalWindow::readPromptUser()
{
    // Runs every second, but the prompt's user is only of use to file panels, so the plain
    // terminal view skips the work.
    if (m_view == Terminal || m_closed)
        return;
    const Pane pane = m_panes->current();
    if (!pane.ref || !pane.ref->view())
        return;
    TerminalSession *session = pane.ref->session();
    if (!session)
        return;
    const TerminalSnapshot snapshot = session->emulator()->snapshot();
    // A full-screen program draws on the alternate screen, and its cursor row is no shell prompt.
    if (snapshot.alternateScreen)
        return;
    for (const TerminalSnapshot::Row &row : snapshot.rows) {
        if (row.row != snapshot.cursorRow)
            continue;
        const std::optional<QString> user = SFTP::promptUser(row.text);
        // The contains() check matters for an empty user: value() gives an empty string for a
        // missing pane too, and comparing alone would never store it. A row that doesn't read as a
        // prompt leaves the last user in place.
        if (user && (!m_promptUsers.contains(pane.id) || m_promptUsers.value(pane.id) != *user)) {
            m_promptUsers.insert(pane.id, *user);
            Q_EMIT promptUsersChanged();
        }
        return;
    }
}

void TerminalWindow::showTerminal()
{
    m_terminalShown = true;
    m_area = new PaneArea(*m_panes, *m_files, m_settings, m_store);
    connect(m_area, &PaneArea::manageSnippets, this,
            [this] { SettingsRequest::instance().open(m_settings, SettingsPane::Snippets); });
    connect(m_area, &PaneArea::passwordChosen, this,
            [this](const QUuid &id, const QString &reference) {
                // The chosen pane takes the focus first. It is then looked up by its id, since the
                // layout may not hold it, and in that case nothing is typed.
                m_panes->setFocused(id);
                if (const std::optional<Pane> pane = m_panes->layout().pane(id))
                    m_fill->typePassword(reference, false, pane->ref);
            });
    connect(m_area, &PaneArea::autofillRequested, this, [this](const QUuid &id) {
        m_panes->setFocused(id);
        m_fill->autofill();
    });
    m_besideHolder = new QWidget;
    m_besideHolder->setObjectName(QStringLiteral("besidePanelHolder"));
    auto *holder = new QVBoxLayout(m_besideHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_terminalLayer = new BesideTerminal(m_area, m_besideHolder, MinimumFiles, MinimumTerminal,
                                         m_settings, Settings::FilesShare, 0.5);
    // Has to follow the creation of m_besideHolder, without which it returns at once.
    updateBesidePanel();
    m_terminalHolder->layout()->addWidget(m_terminalLayer);
    applyColours();
}

void TerminalWindow::placeLayers()
{
    const bool both = m_view == Both;
    const bool filesLeft =
        both && m_settings.get(Settings::FilesSide) == Settings::FilesPlace::Left;
    const bool filesRight = both && !filesLeft;
    if (m_terminalLayer) {
        m_terminalLayer->setSides(filesLeft, filesRight);
        // The terminal keeps an outer edge on each side where no files stand. With the files on
        // the left, the sides are true and false and the edges false, true and true; in the plain
        // terminal view all three edges are true.
        m_area->setEdges(PaneEdges{!filesLeft, !filesRight, true});
    }
    if (m_view == Files) {
        if (!m_fileLayer)
            rebuildFileLayer();
        m_stack->setCurrentWidget(m_fileLayer);
    } else {
        // The full file layer lives only while it is shown, so it loses its state on leaving the
        // view. The panel beside the terminal is held elsewhere and stays.
        if (m_fileLayer) {
            m_stack->removeWidget(m_fileLayer);
            m_fileLayer->deleteLater();
            m_fileLayer = nullptr;
        }
        m_stack->setCurrentWidget(m_terminalHolder);
    }
    // Unseen in "files": no input, nothing for assistive tools, but the panes keep running.
    m_terminalHolder->setVisible(m_view != Files);
}

void TerminalWindow::rebuildFileLayer(bool force)
{
    const Host server = host();
    const std::optional<Host> second =
        m_besideServer ? std::optional<Host>(m_panes->live(*m_besideServer)) : std::nullopt;
    // A panel keeps its state while its server's record stays the same.
    if (!force && m_fileLayer && m_fileLayerHost == server && m_fileLayerBeside == second)
        return;
    m_fileLayerHost = server;
    m_fileLayerBeside = second;
    QWidget *layer = nullptr;
    if (!second) {
        layer = files(server, true, nullptr);
    } else {
        // With two servers, each panel is handed the other's browser as its neighbour, so the pair
        // can work with one another. The panel for the local files is left out of both.
        FilePanel *first = besideFiles(*second, m_files->browser(server));
        layer = new EvenSplit(false, MinimumServerList, MinimumServerList, first,
                              files(server, false, m_files->besideBrowser(*second)), m_settings,
                              Settings::FilesServersShare, 0.5);
    }
    layer->setObjectName(QStringLiteral("fileLayer"));
    if (m_fileLayer) {
        m_stack->removeWidget(m_fileLayer);
        // One of the panel's own callbacks can lead here through setBesideServer(), so the old
        // layer is deleted only once control is back in the event loop.
        m_fileLayer->deleteLater();
    }
    m_fileLayer = layer;
    m_stack->addWidget(layer);
    if (m_view == Files)
        m_stack->setCurrentWidget(layer);
}

void TerminalWindow::updateBesidePanel()
{
    // There is no holder until the terminal area is built, and after teardown() a new panel would
    // reach for browsers that are closed.
    if (!m_besideHolder || m_closed)
        return;
    const Host server = host();
    // The panel follows the current pane, but moving between panes on the same host keeps it, with
    // its state.
    if (m_besidePanel && m_besidePanelHost == server)
        return;
    FilePanel *panel = files(server, false, nullptr);
    if (m_besidePanel) {
        m_besideHolder->layout()->removeWidget(m_besidePanel);
        m_besidePanel->deleteLater();
    }
    m_besidePanel = panel;
    m_besidePanelHost = server;
    m_besideHolder->layout()->addWidget(panel);
}

// Builds a panel for a host's files. mac adds the local side and the means to swap it for a second
// server; beside is the neighbour's browser, or null when there is none.
FilePanel *TerminalWindow::files(const Host &host, bool mac, FileBrowser *beside)
{
    const Pane current = m_panes->current();
    FilePanel::Inputs inputs;
    inputs.browser = m_files->browser(host);
    inputs.local = &m_files->local();
    inputs.pair = &m_files->pair();
    inputs.showMac = mac;
    // Asked when the panel needs it, so it follows the focus.
    const QPointer<TerminalWindow> self(this);
    inputs.terminalFolder = [self]() -> std::optional<QString> {
        if (!self || self->m_closed)
            return std::nullopt;
        return self->folder(self->m_panes->current());
    };
    // The user the prompt showed last, even an empty one; else the title's.
    if (m_promptUsers.contains(current.id)) {
        inputs.terminalUser = m_promptUsers.value(current.id);
    } else {
        const QHash<QUuid, QString> titles = m_panes->titles();
        inputs.terminalUser = SFTP::terminalUser(
            titles.contains(current.id) ? std::optional<QString>(titles.value(current.id))
                                        : std::nullopt);
    }
    // The saved folders belong to the session's own host; a pane on another server starts without
    // them.
    if (host.id == m_session.host.id) {
        inputs.startFolder = m_session.path;
        inputs.startLocalFolder = m_session.localPath;
    }
    if (mac) {
        inputs.showServerInstead = [self](const Host &server) {
            if (self)
                self->setBesideServer(server);
        };
    }
    inputs.beside = beside;
    return new FilePanel(std::move(inputs), m_settings);
}

FilePanel *TerminalWindow::besideFiles(const Host &host, FileBrowser *beside)
{
    FilePanel::Inputs inputs;
    inputs.browser = m_files->besideBrowser(host);
    inputs.local = &m_files->local();
    inputs.pair = &m_files->pair();
    inputs.showMac = false;
    // This panel's server is not the current pane's, so it is offered no terminal folder.
    inputs.terminalFolder = []() -> std::optional<QString> { return std::nullopt; };
    const QPointer<TerminalWindow> self(this);
    inputs.showMacAgain = [self] {
        if (self)
            self->showMacAgain();
    };
    inputs.beside = beside;
    return new FilePanel(std::move(inputs), m_settings);
}

std::optional<QString> TerminalWindow::folder(const Pane &pane) const
{
    const QHash<QUuid, QString> titles = m_panes->titles();
    // Keeps a pane without a title apart from one whose title is empty, which value() alone would
    // merge.
    const std::optional<QString> title =
        titles.contains(pane.id) ? std::optional<QString>(titles.value(pane.id)) : std::nullopt;
    return SFTP::terminalFolder(pane.ref ? pane.ref->directory() : std::nullopt, title);
}

void TerminalWindow::showMacAgain()
{
    // The layer is rebuilt without the second server first, and only then is that server's browser
    // closed, so the panels now on show don't use it.
    setBesideServer(std::nullopt);
    m_files->pair().reset();
    if (m_files->beside())
        m_files->closeBeside();
}

void TerminalWindow::applyHidden()
{
    const bool hidden = m_view == Files;
    for (const Pane &pane : m_panes->panes()) {
        if (!pane.ref)
            continue;
        // The flag goes on the ref as well as the view, so it is kept for a pane that has no view
        // yet.
        pane.ref->setHiddenBehindFiles(hidden);
        if (QuillmereTerminalView *view = pane.ref->view())
            view->setHiddenBehindFiles(hidden);
    }
    if (hidden)
        return;
    const Pane current = m_panes->current();
    if (QuillmereTerminalView *view = current.ref ? current.ref->view() : nullptr) {
        // Waits for the event loop, when the layers have settled. With the view as context, the
        // call is dropped if the view is deleted meanwhile.
        QTimer::singleShot(0, view, [view] { view->setFocus(Qt::OtherFocusReason); });
    }
}

void TerminalWindow::applyColours()
{
    setPalette(SchemePalette::of(schemeDark()));
    // The terminal area keeps the theme's scheme whatever the window's is.
    m_terminalHolder->setPalette(SchemePalette::of(themeDark()));
    // A frame can hold several windows, and only the one in front may set its palette; the others
    // would otherwise recolour a frame they aren't shown in.
    if (TerminalFrame *frame = TerminalFrames::frameOf(this); frame && frame->current() == this)
        frame->setPalette(palette());
    QPalette band = m_toolBar->palette();
    band.setColor(QPalette::Window, bandColor());
    m_toolBar->setPalette(band);
}

void TerminalWindow::updateTitles()
{
    const QString text = title();
    // The window title is set only when it differs, but the signals go out regardless, since a
    // pane's title may have changed under the same window title.
    if (windowTitle() != text)
        setWindowTitle(text);
    Q_EMIT titlesChanged();
    Q_EMIT published();
}

void TerminalWindow::layoutChanged()
{
    // Typing into all panes makes no sense with fewer than two, so it stops when the layout
    // shrinks to one.
    if (m_panes->panes().size() < 2 && m_panes->broadcast())
        m_panes->setBroadcast(false);
    updateTitles();
    applyColours();
    remember();
}

void TerminalWindow::windowChanged(QWidget *window)
{
    // The window can move to another top-level window, so the filter leaves the old one before
    // going on the new. Otherwise moves of a window it has left would keep arriving.
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
    m_hostWindow = window;
    if (window && !m_closed)
        window->installEventFilter(this);
}

bool TerminalWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hostWindow && !m_closed) {
        if (event->type() == QEvent::Move)
            m_openWindows.moved(m_session.id, QRectF(m_hostWindow->geometry()));
        else if (event->type() == QEvent::Resize)
            m_resizeSettled->start();
    }
    // Only watches: the move or resize still goes on to the host window.
    return QWidget::eventFilter(watched, event);
}

void TerminalWindow::focusChanged(QWidget *now)
{
    // Focus changes are announced for the whole application; those outside this window are
    // ignored.
    if (!m_area || !now || !isAncestorOf(now))
        return;
    const QUuid id = m_area->paneAt(now);
    // Focus on something that belongs to no pane gives a null id and leaves the current pane as it
    // was, so the file panels keep their server.
    if (!id.isNull())
        m_panes->setFocused(id);
}

void TerminalWindow::focusCurrent()
{
    if (m_closed || m_view == Files || !m_area)
        return;
    const Pane current = m_panes->current();
    QuillmereTerminalView *view = current.ref ? current.ref->view() : nullptr;
    // Called from a delayed timer, so the view may by now be hidden, already focused or in another
    // window; in each case the focus is left alone.
    if (view && view->isVisible() && !view->hasFocus() && isAncestorOf(view))
        view->setFocus(Qt::OtherFocusReason);
}

void TerminalWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before remember(), which returns at once while it is false.
    m_shownOnce = true;
    applyHidden();
    remember();
}

bool TerminalWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // Read from the application's palette, not this widget's, which applyColours() has
        // replaced with its own.
        m_appDark = SchemePalette::isDark(QGuiApplication::palette());
        applyColours();
    }
    return QWidget::event(event);
}

void TerminalWindow::typeSnippet(const QString &command)
{
    TerminalViews::typeSnippet(*m_panes, command, m_settings.get(Settings::SnippetEnter));
}

void TerminalWindow::closeEvent(QCloseEvent *event)
{
    // Ends the panes here and not only in the destructor, as the widget can live on for a while
    // after closing.
    teardown();
    event->accept();
}

// Runs its steps once, whether closeEvent() or the destructor gets here first.
void TerminalWindow::teardown()
{
    if (m_closed)
        return;
    // Set before anything ends, so signals raised on the way down find remember(),
    // updateBesidePanel() and focusCurrent() already doing nothing.
    m_closed = true;
    m_resizeSettled->stop();
    // Every pane's terminal first (its log goes to be joined), then the sockets the window
    // made, then the window's entry: a window closed by quitting stays to be reopened.
    for (const Pane &pane : m_panes->panes()) {
        if (pane.ref)
            pane.ref->end();
    }
    delete m_keys; // the key monitor goes with the window's content
    m_keys = nullptr;
    // The file panels go before their browsers close: a login still under way is cancelled
    // rather than left to wake up in a browser that has gone.
    delete m_besidePanel;
    m_besidePanel = nullptr;
    if (m_fileLayer) {
        m_stack->removeWidget(m_fileLayer);
        // Deleted at once, unlike in rebuildFileLayer(): deleteLater() would leave the panels
        // alive past m_files->close() below.
        delete m_fileLayer;
        m_fileLayer = nullptr;
    }
    m_files->close();
    m_openWindows.closed(m_session.id);
    m_observers.dropAll();
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
}
