#include "terminal/ui/PaneController.h"

#include "kit/AppearanceSettings.h"
#include "kit/ui/ChosenFont.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/TildePath.h"
#include "terminal/PaneState.h"
#include "terminal/SessionLogs.h"
#include "terminal/SshStart.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/Notifier.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/Typing.h"

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QMenu>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

QColor color(const QString &hex)
{
    const Channels c = Colors::rgb(hex);
    return QColor(c.red, c.green, c.blue);
}

} // namespace

PaneController::PaneController(std::shared_ptr<TerminalRef> ref, const Defaults &settings,
                               QObject *parent)
    : QObject(parent), m_ref(std::move(ref)), m_settings(settings),
      m_state(new PaneState(settings, {}, this))
{
    connect(m_state, &PaneState::restart, this, &PaneController::restartSession);
    connect(
        m_state, &PaneState::notification, this,
        [this](const QString &title, const QString &body) { Notifier::post(title, body, m_view); });
    connect(this, &PaneController::closed, m_state, &PaneState::connectionClosed);
    connect(this, &PaneController::alert, this, &PaneController::notify);
    connect(this, &PaneController::output, this, &PaneController::watchOutput);
}

void PaneController::followSettings(HostStore &store, const Host &host,
                                    const std::optional<QString> &controlPath)
{
    const bool first = !m_store;
    m_store = &store;
    this->host = host;
    m_state->setHost(host);
    m_controlPath = controlPath;
    refill();
    if (!first)
        return;
    // The settings a terminal is built from: a change of one applies it again.
    m_settings.onChange({Settings::Theme, Settings::FontFamily, Settings::FontSize,
                         Settings::KeepAlive, Settings::CursorStyle, Settings::Scrollback,
                         Settings::OptionAsMeta, Settings::MouseReporting, Settings::Links,
                         Settings::BellStyle, Settings::LogSessions, Settings::LogDirectory,
                         Settings::Opacity, Settings::LineSpacing, Settings::Blur,
                         Settings::ServerColor, Settings::CustomThemes},
                        this, [this] {
                            refill();
                            update();
                            Q_EMIT applied();
                        });
    connect(&store, &HostStore::snippetsChanged, this, [this] { snippets = m_store->snippets(); });
}

void PaneController::refill()
{
    if (!m_store)
        return;
    theme = Theme::named(host.theme.isEmpty() ? m_settings.get(Settings::Theme) : host.theme,
                         Theme::custom(m_settings));
    font = ChosenFont::of(m_settings);
    prefs = TerminalPrefs::fromSettings(m_settings, m_controlPath);
    snippets = m_store->snippets();
}

void PaneController::setHost(const Host &host)
{
    if (host == this->host)
        return;
    this->host = host;
    m_state->setHost(host);
    refill();
    update();
    Q_EMIT applied();
}

void PaneController::setControlPath(const std::optional<QString> &controlPath)
{
    m_controlPath = controlPath;
    prefs.controlPath = controlPath;
}

void PaneController::setTypingAlong(const TypingAlong &along)
{
    typingAlong = along;
    update();
}

void PaneController::reconnect(bool resetAttempts)
{
    m_state->reconnect(resetAttempts);
}

void PaneController::restartSession()
{
    // A pane whose TerminalRef was ended (the pane or its window is closing) starts nothing
    // again, even when a reconnection was waiting.
    if (!m_ref->session()) {
        m_state->stopRetrying();
        return;
    }
    // The old session ends quietly; its view leaves with it.
    QuillmereTerminalView *old = m_view;
    m_ref->end();
    Q_EMIT titleChanged(QString());
    QuillmereTerminalView *view = make();
    Q_EMIT viewReplaced(old, view);
    watchOutput();
}

void PaneController::notify(const QString &text, bool isBell)
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    // A pane in a background tab, or behind the file panel, is out of sight: away.
    const bool watched = QGuiApplication::applicationState() == Qt::ApplicationActive && window &&
                         window == QApplication::activeWindow() && m_view->isVisible();
    m_state->notify(text, isBell, watched);
}

void PaneController::watchOutput()
{
    // One row, the cursor's, per burst of output: a flood costs nothing more here.
    bool atPrompt = false;
    if (m_view)
        atPrompt = m_view->session()->atPasswordPrompt(false);
    m_state->outputArrived(atPrompt);
}

void PaneController::typeSnippet(const QString &command)
{
    if (!m_view)
        return;
    QList<QuillmereTerminalView *> targets = typingAlong.views(m_view->session());
    if (targets.isEmpty())
        targets << m_view;
    Typing::insert(command, targets, m_settings.get(Settings::SnippetEnter));
}

namespace {

const QEvent::Type StartEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

PaneController::~PaneController() = default;

void PaneController::customEvent(QEvent *event)
{
    if (event->type() == StartEvent)
        startPending();
}

void PaneController::startPending()
{
    QPointer<QuillmereTerminalView> view = m_startView;
    m_startView = nullptr;
    TerminalSession *session = m_ref->session();
    if (view && session && view->session() == session && !session->started())
        start(session);
}

QStringList PaneController::sshEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    return environment.toStringList();
}

QuillmereTerminalView *PaneController::make()
{
    TerminalRef &ref = *m_ref;
    TerminalSession *session = ref.openSession();
    // A session whose view went (its window closed) gets a new one and goes on.
    auto *view = qobject_cast<QuillmereTerminalView *>(ref.holder());
    if (!view) {
        view = new QuillmereTerminalView(session, m_settings);
        ref.holdWhile(view);
        // A view in a window goes with the interface; one that is nowhere goes with the
        // session.
        connect(
            &ref, &TerminalRef::ended, view,
            [view] {
                if (!view->parentWidget())
                    view->deleteLater();
            },
            Qt::SingleShotConnection);
    }

    // This pane relays from now on. The last one may be the caller (a rebuild from one of its
    // signals): it is only cut off.
    ref.takeRelay();
    m_view = view;
    wire(session, view);
    apply(view);
    // The program starts once the window has drawn the new pane: the split shows at once,
    // and ssh starts on the terminal's laid-out size instead of being told of it after.
    // (Posted below the window's own repaint, which goes before it.) A pane rebuilt before
    // then starts it in its stead.
    if (!session->started()) {
        m_startView = view;
        QCoreApplication::postEvent(this, new QEvent(StartEvent), Qt::LowEventPriority - 1);
        view->setHiddenBehindFiles(m_ref->hiddenBehindFiles());
        QTimer::singleShot(0, view, [view, ref = m_ref] {
            if (!ref->hiddenBehindFiles() && view->window()->isVisible())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    return view;
}

void PaneController::start(TerminalSession *session)
{
    std::optional<QString> folder;
    if (prefs.logDirectory) {
        const QString directory = TildePath::expand(*prefs.logDirectory);
        folder = SessionLogs::newLogFolder(
            directory, SessionLogs::folderName(host, QDateTime::currentDateTime()));
        if (!folder) // one line in the pane; the session runs without a log
            session->printText(tr("[No session log: can't make a folder in %1]").arg(directory) +
                               QStringLiteral("\r\n"));
    }
    m_ref->setLogFolder(folder);
    startSsh(session, m_ref, host, prefs.keepAlive, prefs.controlPath);
}

QCoro::Task<void> PaneController::startSsh(QPointer<TerminalSession> session,
                                           std::weak_ptr<TerminalRef> handle, Host host,
                                           int keepAlive, std::optional<QString> controlPath)
{
    // Perhaps after a wait for the window's shared connection, which this pane need not
    // outlive: whichever pane relays then, the session starts.
    const bool started =
        co_await SshStart::start(session, host, keepAlive, controlPath, sshEnvironment());
    const std::shared_ptr<TerminalRef> ref = handle.lock();
    if (!started && ref && session && ref->session() == session)
        ref->joinLog();
}

void PaneController::update()
{
    // Only while the pane's session is still the one drawn there.
    if (m_view && m_ref->holder() == m_view)
        apply(m_view);
}

void PaneController::detach()
{
    disconnect(m_ref.get(), &TerminalRef::relayTaken, this, &PaneController::detach);
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    if (m_menu)
        disconnect(m_menu, nullptr, this, nullptr);
    m_session = nullptr;
    m_menu = nullptr;
    // A pane cut off starts nothing either: the pane that relays now starts the session.
    m_startView = nullptr;
}

void PaneController::wire(TerminalSession *session, QuillmereTerminalView *view)
{
    detach(); // a second make() of the same pane wires once
    // Until another pane takes the relay, or the session ends.
    connect(m_ref.get(), &TerminalRef::relayTaken, this, &PaneController::detach);
    m_session = session;
    connect(session, &TerminalSession::titleChanged, this, &PaneController::titleChanged);
    // The handle has joined the log already (its connection came first).
    connect(session, &TerminalSession::closed, this, [this, session](std::optional<int> code) {
        // Legible whatever the program left behind: an unfinished sequence is cancelled, the
        // character set and the pen are the plain ones.
        session->printText(QStringLiteral("\x18\x1b(B\x0f\x1b[m\r\n") + tr("[Connection closed]") +
                           QStringLiteral("\r\n"));
        Q_EMIT closed(code);
    });
    connect(session, &TerminalSession::logFailed, this, [session](const QString &error) {
        session->printText(QStringLiteral("\r\n") + tr("[Session log stopped: %1]").arg(error) +
                           QStringLiteral("\r\n"));
    });
    // After the output is parsed, and only while this pane still relays.
    connect(
        session, &TerminalSession::bell, this,
        [this] {
            if (m_session)
                Q_EMIT alert(tr("Bell"), true);
        },
        Qt::QueuedConnection);
    connect(session, &TerminalSession::notification, this,
            [this](const QString &text) { Q_EMIT alert(text, false); });
    connect(session, &TerminalSession::outputArrived, this, &PaneController::output);

    // One menu per view, rebuilt by the pane that relays when it opens.
    QMenu *menu = view->contextMenu();
    if (!menu) {
        menu = new QMenu(view);
        view->setContextMenu(menu);
    }
    m_menu = menu;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { buildMenu(menu); });
}

void PaneController::buildMenu(QMenu *menu)
{
    menu->clear();
    QuillmereTerminalView *view = m_view;
    menu->addAction(tr("Copy"), view, &TerminalView::copy);
    menu->addAction(tr("Paste"), view, &TerminalView::paste);
    menu->addSeparator();
    menu->addSection(tr("Snippets"));
    bool any = false;
    for (const Snippet &snippet : snippets) {
        if (snippet.command.isEmpty())
            continue;
        any = true;
        menu->addAction(snippet.title(), this,
                        [this, command = snippet.command] { typeSnippet(command); });
    }
    if (!any)
        menu->addAction(tr("No Snippets Yet"))->setEnabled(false);
    menu->addAction(tr("Manage Snippets…"), this, [this] { Q_EMIT manageSnippets(); });
}

void PaneController::apply(QuillmereTerminalView *view) const
{
    view->setTypingAlong(
        [along = typingAlong](const TerminalSession *source) { return along.views(source); });
    if (view->terminalFont() != font)
        view->setTerminalFont(font);
    const QColor background =
        prefs.opacity < 1.0 ? QColor(Qt::transparent) : color(theme.background);
    const QColor foreground = color(theme.foreground);
    view->setColors(foreground, background, foreground);
    if (view->lineSpacing() != prefs.lineSpacing)
        view->setLineSpacing(prefs.lineSpacing);
    QList<QColor> palette;
    for (const QString &entry : theme.ansi.mid(0, 16))
        palette << color(entry);
    view->setAnsiColors(palette);
    view->setAltAsMeta(prefs.optionAsMeta);
    view->setMouseReporting(prefs.mouseReporting);
    const TerminalPrefs::CursorStyle cursor = TerminalPrefs::cursorStyleFor(prefs.cursorStyle);
    view->setCursorStyle(cursor.shape, cursor.blink);
    const TerminalPrefs::BellStyle bell = TerminalPrefs::bellStyleFor(prefs.bellStyle);
    view->setBellStyle(bell.sound, bell.flash);
    using Settings::LinkClick;
    view->setLinkMode(prefs.links == LinkClick::Off ? TerminalView::LinkMode::Off
                                                    : TerminalView::LinkMode::Detect);
    view->setLinkHighlight(prefs.links == LinkClick::Hover ? TerminalView::LinkHighlight::Hover
                                                           : TerminalView::LinkHighlight::Modifier);
    // Resizing the scrollback is costly: only when the view's differs from the setting.
    if (view->emulator()->scrollbackLimit() != prefs.scrollback) {
        view->setScrollback(prefs.scrollback);
    }
}
