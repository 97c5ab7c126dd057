#include "terminal/ui/PaneView.h"

#include "kit/AppearanceSettings.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "terminal/PaneState.h"
#include "terminal/TerminalRef.h"
#include "terminal/ui/BehindWindowBlur.h"
#include "terminal/ui/BroadcastBadge.h"
#include "terminal/ui/ClosedBar.h"
#include "terminal/ui/PaneController.h"
#include "terminal/ui/PasswordBar.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/ServerFrame.h"
#include "terminal/ui/TerminalFindBar.h"

#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int FramedInset = 14;
constexpr int PlainInset = 8;
constexpr int BadgeMargin = 12;
constexpr int BarMargin = 16;

} // namespace

PaneView::PaneView(std::shared_ptr<TerminalRef> ref, const Host &host,
                   const std::optional<QString> &controlPath, const Defaults &settings,
                   HostStore &store, QWidget *parent)
    : QWidget(parent), m_settings(settings),
      m_controller(new PaneController(std::move(ref), settings, this)),
      m_content(new QWidget(this)), m_layout(new QVBoxLayout(m_content)),
      m_blur(new BehindWindowBlur(this)), m_frame(new ServerFrame(this)),
      m_badge(new BroadcastBadge(this)), m_closedBar(new ClosedBar(this)),
      m_reconnectKey(new QShortcut(Shortcuts::Reconnect, this))
{
    setMinimumSize(200, 120);
    m_layout->setSpacing(0);
    m_blur->lower();
    m_badge->hide();
    m_closedBar->hide();

    PaneState *state = m_controller->state();
    // The focused pane's key: each pane has its own.
    m_reconnectKey->setContext(Qt::WidgetWithChildrenShortcut);
    m_reconnectKey->setEnabled(false);
    connect(m_reconnectKey, &QShortcut::activated, this, [this] { m_controller->reconnect(true); });
    connect(m_closedBar, &ClosedBar::reconnect, this, [this] { m_controller->reconnect(true); });
    connect(m_closedBar, &ClosedBar::stop, state, &PaneState::stopRetrying);
    connect(m_closedBar, &ClosedBar::closePane, this, &PaneView::closePane);
    connect(m_badge, &BroadcastBadge::clicked, this, &PaneView::toggleMute);

    connect(state, &PaneState::changed, this, &PaneView::updateBars);
    connect(m_controller, &PaneController::titleChanged, this, &PaneView::titleChanged);
    connect(m_controller, &PaneController::manageSnippets, this, &PaneView::manageSnippets);
    connect(m_controller, &PaneController::viewReplaced, this, &PaneView::placeTerminal);
    connect(m_controller, &PaneController::applied, this, &PaneView::updateDecorations);

    m_controller->followSettings(store, host, controlPath);
    placeTerminal(nullptr, m_controller->make());
    updateDecorations();
    updateBars();
}

PaneView::~PaneView()
{
    // The session belongs to the pane, not to this view of it: a terminal still held by the
    // pane is handed back out of this widget, so that the next view of the pane adopts it.
    // (Closing the pane ends its TerminalRef first, which lets the terminal go.)
    QuillmereTerminalView *view = m_controller->view();
    if (view && ref()->holder() == view) {
        view->hide();
        view->setParent(nullptr);
    }
}

const std::shared_ptr<TerminalRef> &PaneView::ref() const
{
    return m_controller->ref();
}

PaneState *PaneView::state() const
{
    return m_controller->state();
}

QuillmereTerminalView *PaneView::terminalView() const
{
    return m_controller->view();
}

void PaneView::placeTerminal(QuillmereTerminalView *old, QuillmereTerminalView *view)
{
    if (old) {
        m_layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_layout->addWidget(view);
    view->show();
    if (m_findBar)
        m_findBar->setTerminal(view);
}

void PaneView::performFind(FindTarget::Action action)
{
    if (!m_findBar) {
        m_findBar = new TerminalFindBar(m_content);
        m_findBar->setTerminal(m_controller->view());
        m_layout->insertWidget(0, m_findBar);
    }
    // Next and Previous with nothing to find yet ask for the text first.
    if (action == FindTarget::Action::Show || m_findBar->text().isEmpty())
        m_findBar->open();
    else
        m_findBar->find(action == FindTarget::Action::Next);
}

void PaneView::setHost(const Host &host)
{
    m_controller->setHost(host);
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

void PaneView::setTypingAlong(const TypingAlong &along)
{
    m_controller->setTypingAlong(along);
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
    m_controller->setControlPath(controlPath);
}

bool PaneView::dark() const
{
    return palette().color(QPalette::Window).lightness() < 128;
}

std::optional<QColor> PaneView::accent() const
{
    if (m_settings.get(Settings::ServerColor) != Settings::ServerColorPlace::Frame)
        return std::nullopt;
    return m_controller->host.accentColor(dark());
}

int PaneView::inset() const
{
    return accent() ? FramedInset : PlainInset;
}

QColor PaneView::background() const
{
    const Channels c = Colors::rgb(m_controller->theme.background);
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
    const PaneState *state = m_controller->state();
    const bool closed = state->closed();
    if (closed) {
        if (state->retrying())
            m_closedBar->showRetrying(state->attempts(), state->allowedAttempts());
        else
            m_closedBar->showClosed(m_canClose);
    }
    m_closedBar->setVisible(closed);
    m_reconnectKey->setEnabled(closed && !state->retrying());

    const bool asking = state->asking() && !closed;
    if (asking && !m_passwordBar) {
        auto *bar = new PasswordBar(m_passwords, this);
        connect(bar, &PasswordBar::passwordChosen, this, &PaneView::passwordChosen);
        connect(bar, &PasswordBar::autofillRequested, this, &PaneView::autofillRequested);
        connect(bar, &PasswordBar::notNow, state, &PaneState::dismiss);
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
