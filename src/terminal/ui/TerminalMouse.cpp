#include "terminal/ui/TerminalMouse.h"

#include "platform/Text.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

namespace {

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

} // namespace

TerminalMouse::TerminalMouse(TerminalView &view) : m_view(view) {}

bool TerminalMouse::reportsTo(Qt::KeyboardModifiers modifiers) const
{
    // Shift always selects, as in other terminals.
    if (!m_reporting || (modifiers & Qt::ShiftModifier))
        return false;
    // The program's wish as it is now, or as the screen shows it while the parser is at work
    // (a click just after the program changed its mind goes by what the user saw).
    const TerminalSession::Lock locked = m_view.session()->tryLock();
    return locked.owns_lock() ? m_view.m_emulator->mouseMode() != TerminalEmulator::MouseMode::None
                              : m_view.m_presenter.frame().mouseReported();
}

bool TerminalMouse::reportButton(const QMouseEvent *event, bool pressed)
{
    const int button = buttonNumber(event->button());
    if (!button || !reportsTo(event->modifiers()))
        return false;
    const QPoint cell = m_view.cellAt(event->position());
    m_view.session()->mouseButton(button, pressed, cell.y(), cell.x(), event->modifiers());
    return true;
}

void TerminalMouse::press(QMouseEvent *event)
{
    m_view.setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (reportButton(event, true))
        return;
    if (event->button() == Qt::MiddleButton) {
        m_view.pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const TerminalSession::Lock locked = m_view.session()->lock(); // a selection reads the buffer
    m_pressAt = at;
    const bool triple = QDateTime::currentMSecsSinceEpoch() - m_lastDoubleClick <
                        QApplication::doubleClickInterval();
    m_view.m_selection.start(m_view.pointAt(at), triple ? TerminalSelection::Mode::Line
                                                        : TerminalSelection::Mode::Character);
    m_selecting = true;
    m_view.m_presenter.redrawAll();
}

void TerminalMouse::doubleClick(QMouseEvent *event)
{
    if (reportsTo(event->modifiers()) || event->button() != Qt::LeftButton) {
        press(event);
        return;
    }
    const TerminalSession::Lock locked = m_view.session()->lock();
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    m_view.m_selection.start(m_view.pointAt(event->position()), TerminalSelection::Mode::Word);
    m_selecting = true;
    m_view.m_presenter.redrawAll();
}

void TerminalMouse::move(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsTo(event->modifiers())) {
        const QPoint cell = m_view.cellAt(at);
        m_view.session()->mouseMove(cell.y(), cell.x(), event->modifiers());
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        const TerminalSession::Lock locked = m_view.session()->lock();
        if (at.y() < 0)
            m_view.scrollBack(1);
        else if (at.y() > m_view.height())
            m_view.scrollBack(-1);
        m_view.m_selection.extend(m_view.pointAt(at));
        m_view.m_presenter.redrawAll();
        return;
    }
    // The pointer on the bar's strip brings the bar out, to be dragged.
    if (at.x() >= m_view.width() - m_view.m_scrollBar->sizeHint().width())
        m_view.revealScrollBar();
    // A pointer moving over a busy terminal leaves the link under it for its next move.
    const TerminalSession::Lock locked = m_view.session()->tryLock();
    if (locked.owns_lock())
        m_view.setCursor(m_view.m_links.armed(event->modifiers()) && m_view.m_links.at(at)
                             ? Qt::PointingHandCursor
                             : Qt::IBeamCursor);
}

void TerminalMouse::release(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportButton(event, false))
        return;
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    const bool click = m_pressAt && (at - *m_pressAt).manhattanLength() < 3;
    m_pressAt.reset();
    TerminalSelection &selection = m_view.m_selection;
    if (click && selection.isEmpty()) {
        selection.clear();
        m_view.m_presenter.redrawAll();
        if (m_view.m_links.armed(event->modifiers())) {
            if (const auto link = m_view.m_links.at(at))
                m_view.m_links.open(*link);
        }
        return;
    }
    if (!selection.isEmpty()) {
        QGuiApplication::clipboard()->setText(m_view.selectedText(), QClipboard::Selection);
        m_view.selectionChanged();
    }
}

void TerminalMouse::wheel(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 40;
    if (steps == 0)
        return;
    const QPointF at = event->position();
    if (reportsTo(event->modifiers())) {
        for (int i = 0; i < qAbs(steps); ++i) {
            const QPoint cell = m_view.cellAt(at);
            m_view.session()->mouseButton(steps > 0 ? 4 : 5, true, cell.y(), cell.x(),
                                          event->modifiers());
        }
        return;
    }
    m_view.scrollBack(steps);
}

// A link from the program shows where it really goes while the pointer rests on it.
void TerminalMouse::rest(const QHelpEvent &help)
{
    const TerminalSession::Lock locked = m_view.session()->tryLock(); // none over a busy terminal
    const auto link = !locked.owns_lock() || reportsTo(QGuiApplication::keyboardModifiers())
                          ? std::nullopt
                          : m_view.m_links.at(help.pos());
    if (link && link->fromProgram)
        QToolTip::showText(help.globalPos(), Text::literalToolTip(link->target), &m_view,
                           link->area);
    else
        QToolTip::hideText();
}
