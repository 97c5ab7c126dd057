#include "terminal/ui/PaneView.h"

#include "model/HostStore.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "platform/Shortcuts.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/PaneState.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/TerminalRef.h"
#include "terminal/ui/BehindWindowBlur.h"
#include "terminal/ui/BroadcastBadge.h"
#include "terminal/ui/ClosedBar.h"
#include "terminal/ui/Notifier.h"
#include "terminal/ui/PasswordBar.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/ServerFrame.h"
#include "terminal/ui/TerminalFindBar.h"
#include "terminal/ui/TerminalPane.h"
#include "terminal/ui/Typing.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int FramedInset = 14;
constexpr int PlainInset = 8;
constexpr int BadgeMargin = 12;
constexpr int BarMargin = 16;
// A hand-edited font size outside this range is used at its nearest end.
constexpr double SmallestFont = 9;
constexpr double LargestFont = 28;

QFont terminalFont(const Defaults &settings)
{
    const double size = std::clamp(settings.get(Settings::FontSize), SmallestFont, LargestFont);
    const QString family = settings.get(Settings::FontFamily);
    QFont font = !family.isEmpty() && QFontDatabase::hasFamily(family)
                     ? QFont(family)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setPointSizeF(size);
    return font;
}

} // namespace

PaneView::PaneView(std::shared_ptr<TerminalRef> ref, const Host &host,
                   const std::optional<QString> &controlPath, const Defaults &settings,
                   HostStore &store, QWidget *parent)
    : QWidget(parent), m_ref(std::move(ref)), m_host(host), m_settings(settings), m_store(store),
      m_state(new PaneState(settings, {}, this)), m_content(new QWidget(this)),
      m_layout(new QVBoxLayout(m_content)), m_blur(new BehindWindowBlur(this)),
      m_frame(new ServerFrame(this)), m_badge(new BroadcastBadge(this)),
      m_closedBar(new ClosedBar(this)), m_reconnectKey(new QShortcut(Shortcuts::Reconnect, this)),
      m_controlPath(controlPath)
{
    setMinimumSize(200, 120);
    m_state->setHost(m_host);
    m_layout->setSpacing(0);
    m_blur->lower();
    m_badge->hide();
    m_closedBar->hide();

    // The focused pane's key: each pane has its own.
    m_reconnectKey->setContext(Qt::WidgetWithChildrenShortcut);
    m_reconnectKey->setEnabled(false);
    connect(m_reconnectKey, &QShortcut::activated, this, [this] { reconnect(true); });
    connect(m_closedBar, &ClosedBar::reconnect, this, [this] { reconnect(true); });
    connect(m_closedBar, &ClosedBar::stop, m_state, &PaneState::stopRetrying);
    connect(m_closedBar, &ClosedBar::closePane, this, &PaneView::closePane);
    connect(m_badge, &BroadcastBadge::clicked, this, &PaneView::toggleMute);

    connect(m_state, &PaneState::changed, this, &PaneView::updateBars);
    connect(m_state, &PaneState::restart, this, &PaneView::restartSession);
    connect(
        m_state, &PaneState::notification, this,
        [this](const QString &title, const QString &body) { Notifier::post(title, body, m_view); });
    // The settings a terminal is built from: a change of one applies it again.
    m_settings.onChange({Settings::Theme, Settings::FontFamily, Settings::FontSize,
                         Settings::KeepAlive, Settings::CursorStyle, Settings::Scrollback,
                         Settings::OptionAsMeta, Settings::MouseReporting, Settings::Links,
                         Settings::BellStyle, Settings::LogSessions, Settings::LogDirectory,
                         Settings::Opacity, Settings::LineSpacing, Settings::Blur,
                         Settings::ServerColor, Settings::CustomThemes},
                        this, [this] { terminalSettingChanged(); });
    connect(&m_store, &HostStore::snippetsChanged, this, [this] {
        if (m_pane)
            m_pane->snippets = m_store.snippets();
    });

    buildTerminal();
    updateDecorations();
    updateBars();
}

PaneView::~PaneView()
{
    // The session belongs to the pane, not to this view of it: a terminal still held by the
    // pane is handed back out of this widget, so that the next view of the pane adopts it.
    // (Closing the pane ends its TerminalRef first, which lets the terminal go.)
    if (m_view && QuillmereTerminalView::of(m_ref->session()) == m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
}

QuillmereTerminalView *PaneView::terminalView() const
{
    return m_view;
}

void PaneView::buildTerminal()
{
    m_pane = new TerminalPane(m_ref, m_settings, this);
    fillArguments(*m_pane);
    connect(m_pane, &TerminalPane::closed, this, &PaneView::connectionClosed);
    connect(m_pane, &TerminalPane::titleChanged, this, &PaneView::titleChanged);
    connect(m_pane, &TerminalPane::alert, this, &PaneView::notify);
    connect(m_pane, &TerminalPane::output, this, &PaneView::watchOutput);
    connect(m_pane, &TerminalPane::snippetChosen, this, &PaneView::typeSnippet);
    connect(m_pane, &TerminalPane::manageSnippets, this, &PaneView::manageSnippets);
    QuillmereTerminalView *view = m_pane->make();
    m_view = view;
    m_layout->addWidget(view);
    view->show();
    if (m_findBar)
        m_findBar->setTerminal(view);
}

void PaneView::performFind(FindTarget::Action action)
{
    if (!m_findBar) {
        m_findBar = new TerminalFindBar(m_content);
        m_findBar->setTerminal(m_view);
        m_layout->insertWidget(0, m_findBar);
    }
    // Next and Previous with nothing to find yet ask for the text first.
    if (action == FindTarget::Action::Show || m_findBar->text().isEmpty())
        m_findBar->open();
    else
        m_findBar->find(action == FindTarget::Action::Next);
}

void PaneView::restartSession()
{
    // A pane whose TerminalRef was ended (the pane or its window is closing) starts nothing
    // again, even when a reconnection was waiting.
    if (!m_ref->session()) {
        m_state->stopRetrying();
        return;
    }
    // The old session ends quietly; its terminal leaves with it.
    m_ref->end();
    if (QuillmereTerminalView *old = m_view) {
        m_layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    delete m_pane;
    m_pane = nullptr;
    Q_EMIT titleChanged(QString());
    buildTerminal();
    watchOutput();
}

void PaneView::fillArguments(TerminalPane &pane) const
{
    pane.host = m_host;
    pane.theme =
        Theme::named(m_host.theme.isEmpty() ? m_settings.get(Settings::Theme) : m_host.theme,
                     Theme::custom(m_settings));
    pane.font = terminalFont(m_settings);
    pane.prefs = TerminalPrefs::fromSettings(m_settings, m_controlPath);
    pane.snippets = m_store.snippets();
    pane.broadcastGroup = m_group;
}

void PaneView::terminalSettingChanged()
{
    if (m_pane) {
        fillArguments(*m_pane);
        m_pane->update();
    }
    updateDecorations();
}

void PaneView::setHost(const Host &host)
{
    if (host == m_host)
        return;
    m_host = host;
    m_state->setHost(host);
    if (m_pane) {
        fillArguments(*m_pane);
        m_pane->update();
    }
    updateDecorations();
}

// The window hands every pane its facts again after each edit of the tree: what has not
// changed is left alone, as the frame, the badge and the bars each repaint the pane.
void PaneView::setBottomCorners(qreal leading, qreal trailing)
{
    if (qMax<qreal>(0, leading) == m_frame->leadingCorner() &&
        qMax<qreal>(0, trailing) == m_frame->trailingCorner())
        return;
    m_frame->setBottomCorners(leading, trailing);
}

void PaneView::setBroadcasting(bool broadcasting)
{
    if (broadcasting == m_badge->isVisibleTo(this))
        return;
    m_badge->setVisible(broadcasting);
    placeOverlays();
}

void PaneView::setMuted(bool muted)
{
    if (muted == m_badge->muted())
        return;
    m_badge->setMuted(muted);
    placeOverlays();
}

void PaneView::setCanClose(bool canClose)
{
    if (canClose == m_canClose)
        return;
    m_canClose = canClose;
    updateBars();
}

void PaneView::setBroadcastGroup(BroadcastGroup *group)
{
    m_group = group;
    if (m_pane) {
        m_pane->broadcastGroup = group;
        m_pane->update();
    }
}

void PaneView::setPasswords(const QList<Host::Password> &passwords)
{
    if (passwords == m_passwords)
        return;
    m_passwords = passwords;
    // A bar on show offers the new list.
    delete m_passwordBar;
    updateBars();
}

void PaneView::setControlPath(const std::optional<QString> &controlPath)
{
    m_controlPath = controlPath;
    if (m_pane)
        m_pane->prefs.controlPath = controlPath;
}

void PaneView::connectionClosed(std::optional<int> exitStatus)
{
    m_state->connectionClosed(exitStatus);
}

void PaneView::reconnect(bool resetAttempts)
{
    m_state->reconnect(resetAttempts);
}

void PaneView::notify(const QString &text, bool isBell)
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    // A pane in a background tab, or behind the file panel, is out of sight: away.
    const bool watched = QGuiApplication::applicationState() == Qt::ApplicationActive && window &&
                         window == QApplication::activeWindow() && m_view->isVisible();
    m_state->notify(text, isBell, watched);
}

void PaneView::watchOutput()
{
    // One row, the cursor's, per burst of output: a flood costs nothing more here.
    bool atPrompt = false;
    if (m_view)
        atPrompt = PasswordPrompt::isAtPasswordPrompt(m_view->emulator().get(), false);
    m_state->outputArrived(atPrompt);
}

void PaneView::typeSnippet(const QString &command)
{
    if (!m_view)
        return;
    // Into the panes that typing goes to, else only here.
    QList<QuillmereTerminalView *> targets;
    if (m_group) {
        for (TerminalSession *session : m_group->alongWith(m_view->session())) {
            if (QuillmereTerminalView *view = QuillmereTerminalView::of(session))
                targets << view;
        }
    }
    if (targets.isEmpty())
        targets << m_view;
    Typing::insert(command, targets, m_settings.get(Settings::SnippetEnter));
}

bool PaneView::dark() const
{
    return palette().color(QPalette::Window).lightness() < 128;
}

std::optional<QColor> PaneView::accent() const
{
    if (m_settings.get(Settings::ServerColor) != Settings::ServerColorPlace::Frame)
        return std::nullopt;
    return m_host.accentColor(dark());
}

int PaneView::inset() const
{
    return accent() ? FramedInset : PlainInset;
}

QColor PaneView::background() const
{
    const Theme theme = m_pane ? m_pane->theme : Theme::named(m_settings.get(Settings::Theme));
    const Channels c = Colors::rgb(theme.background);
    QColor color(c.red, c.green, c.blue);
    color.setAlphaF(std::clamp(m_settings.get(Settings::Opacity), 0.0, 1.0));
    return color;
}

void PaneView::updateDecorations()
{
    const int margin = inset();
    m_layout->setContentsMargins(margin, margin, margin, margin);
    const std::optional<QColor> color = accent();
    m_frame->setVisible(color.has_value());
    if (color)
        m_frame->setColor(*color);
    m_blur->setVisible(m_settings.get(Settings::Opacity) < 1.0 && m_settings.get(Settings::Blur));
    placeOverlays();
    update();
}

void PaneView::updateBars()
{
    const bool closed = m_state->closed();
    if (closed) {
        if (m_state->retrying())
            m_closedBar->showRetrying(m_state->attempts(), m_state->allowedAttempts());
        else
            m_closedBar->showClosed(m_canClose);
    }
    m_closedBar->setVisible(closed);
    m_reconnectKey->setEnabled(closed && !m_state->retrying());

    const bool asking = m_state->asking() && !closed;
    if (asking && !m_passwordBar) {
        auto *bar = new PasswordBar(m_passwords, this);
        connect(bar, &PasswordBar::passwordChosen, this, &PaneView::passwordChosen);
        connect(bar, &PasswordBar::autofillRequested, this, &PaneView::autofillRequested);
        connect(bar, &PasswordBar::notNow, m_state, &PaneState::dismiss);
        m_passwordBar = bar;
    }
    if (m_passwordBar)
        m_passwordBar->setVisible(asking);
    placeOverlays();
}

void PaneView::placeOverlays()
{
    const QRect area = rect();
    m_content->setGeometry(area);
    m_blur->setGeometry(area);
    m_frame->setGeometry(area);
    stackOverlays();
    if (m_badge->isVisibleTo(this)) {
        const QSize size = m_badge->sizeHint();
        m_badge->setGeometry(area.right() - BadgeMargin - size.width() + 1,
                             area.top() + BadgeMargin, size.width(), size.height());
    }
    // The closed bar sits at the bottom, centred, no wider than the pane allows.
    if (m_closedBar->isVisibleTo(this)) {
        const int widest = std::max(0, area.width() - 2 * BarMargin);
        const QSize size = m_closedBar->sizeHint().boundedTo(QSize(widest, area.height()));
        m_closedBar->setGeometry(area.left() + (area.width() - size.width()) / 2,
                                 area.bottom() - BarMargin - size.height() + 1, size.width(),
                                 size.height());
    }
    // The password bar spans the bottom and keeps its own margins.
    if (m_passwordBar && m_passwordBar->isVisibleTo(this)) {
        const int height = std::min(m_passwordBar->sizeHint().height(), area.height());
        m_passwordBar->setGeometry(area.left(), area.bottom() - height + 1, area.width(), height);
    }
}

// From the bottom: the blur, the terminal, the server's frame, then the badge and the bars
// that are on show. A widget raised repaints all it covers (the frame: the whole pane), so
// they are restacked only when they are out of this order.
void PaneView::stackOverlays()
{
    QList<QWidget *> order{m_blur, m_content, m_frame};
    const QList<QWidget *> overlays{m_badge, m_closedBar, m_passwordBar.data()};
    for (QWidget *overlay : overlays) {
        if (overlay && overlay->isVisibleTo(this))
            order.append(overlay);
    }
    const QObjectList &stack = children();
    qsizetype below = -1;
    bool inOrder = true;
    for (QWidget *widget : std::as_const(order)) {
        const qsizetype at = stack.indexOf(widget);
        inOrder = inOrder && at > below;
        below = at;
    }
    // The blur lies under everything else.
    for (const QObject *child : stack) {
        if (child->isWidgetType()) {
            inOrder = inOrder && child == m_blur;
            break;
        }
    }
    if (inOrder)
        return;
    m_blur->lower();
    for (QWidget *widget : order.mid(1))
        widget->raise();
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void PaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), background());
}

void PaneView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The server colour's shade follows the appearance.
    if (event->type() == QEvent::PaletteChange)
        updateDecorations();
}
