/*
 * Sorts each mouse event in a terminal view: reportsTo decides whether it goes to the program as a
 * cell position, or stays here for selecting, scrolling and links. A left press or double click
 * starts a selection and sets m_selecting, moves with the button held extend it, and release ends
 * it and tells the caller whether there is anything to take. Starting and extending a selection
 * happen under the session's lock, while pointer moves and tooltips only try for it, so they don't
 * wait for a busy session.
 */
#include "terminal/ui/TerminalMouse.h"

#include "platform/Text.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/ClickableLinks.h"
#include "terminal/ui/FramePresenter.h"
#include "terminal/ui/TerminalScrollBar.h"
#include "vt/TerminalEmulator.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// Zero stands for a button that is not reported, which reportButton takes as its sign to leave the
// event to the view. Numbers 4 and 5 are used by wheel.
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

// m_emulator is bound here, once, to the emulator the session holds at this moment, so the session
// must already have one.
TerminalMouse::TerminalMouse(QWidget &view, TerminalSession &session, TerminalSelection &selection,
                             FramePresenter &shown, ClickableLinks &links,
                             TerminalScrollBar &scrollBar)
    : m_view(view), m_session(session), m_emulator(*session.emulator().get()),
      m_selection(selection), m_shown(shown), m_links(links), m_scrollBar(scrollBar)
{
}

bool TerminalMouse::reportsTo(Qt::KeyboardModifiers modifiers) const
{
    // Shift always selects, as in other terminals.
    if (!m_reporting || (modifiers & Qt::ShiftModifier))
        return false;
    // The program's wish as it is now, or as the screen shows it while the parser is at work
    // (a click just after the program changed its mind goes by what the user saw).
    const TerminalSession::Lock locked = m_session.tryLock();
    return locked.owns_lock() ? m_emulator.mouseMode() != TerminalEmulator::MouseMode::None
                              : m_shown.frame().mouseReported();
}

// True means the program has the event and the caller must do nothing more with it. The cell's y
// is passed before its x.
bool TerminalMouse::reportButton(const QMouseEvent *event, bool pressed)
{
    const int button = buttonNumber(event->button());
    if (!button || !reportsTo(event->modifiers()))
        return false;
    const QPoint cell = m_shown.cellAt(event->position());
    m_session.mouseButton(button, pressed, cell.y(), cell.x(), event->modifiers());
    return true;
}

TerminalMouse::Outcome TerminalMouse::press(QMouseEvent *event)
{
    // Focus is taken before anything else, so a click that goes to the program also brings the
    // keyboard here.
    m_view.setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (reportButton(event, true))
        return Outcome::Nothing;
    if (event->button() == Qt::MiddleButton)
        return Outcome::PasteSelection;
    if (event->button() != Qt::LeftButton)
        return Outcome::Nothing;
    const TerminalSession::Lock locked = m_session.lock(); // a selection reads the buffer
    m_pressAt = at;
    // Qt delivers the third click as an ordinary press, so it is told by its time: with an
    // interval of 400 ms, a press 300 ms after the double click selects a line, one after 500 ms
    // starts a character selection.
    const bool triple = QDateTime::currentMSecsSinceEpoch() - m_lastDoubleClick <
                        QApplication::doubleClickInterval();
    m_selection.start(m_shown.pointAt(at),
                      triple ? TerminalSelection::Mode::Line : TerminalSelection::Mode::Character);
    m_selecting = true;
    m_shown.redrawAll();
    return Outcome::Nothing;
}

TerminalMouse::Outcome TerminalMouse::doubleClick(QMouseEvent *event)
{
    // Qt sends a double click in place of the second press, so it is passed on as a press here;
    // otherwise the program would miss that press.
    if (reportsTo(event->modifiers()) || event->button() != Qt::LeftButton)
        return press(event);
    const TerminalSession::Lock locked = m_session.lock();
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    m_selection.start(m_shown.pointAt(event->position()), TerminalSelection::Mode::Word);
    m_selecting = true;
    m_shown.redrawAll();
    return Outcome::Nothing;
}

void TerminalMouse::move(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsTo(event->modifiers())) {
        const QPoint cell = m_shown.cellAt(at);
        m_session.mouseMove(cell.y(), cell.x(), event->modifiers());
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        const TerminalSession::Lock locked = m_session.lock();
        // Scrolling comes before pointAt, so the selection is extended to what the pointer is over
        // after the scroll. Each move event scrolls by one.
        if (at.y() < 0)
            m_shown.scrollBack(1);
        else if (at.y() > m_view.height())
            m_shown.scrollBack(-1);
        m_selection.extend(m_shown.pointAt(at));
        m_shown.redrawAll();
        return;
    }
    // The pointer on the bar's strip brings the bar out, to be dragged.
    if (at.x() >= m_view.width() - m_scrollBar.stripWidth())
        m_shown.revealScrollBar();
    // A pointer moving over a busy terminal leaves the link under it for its next move.
    const TerminalSession::Lock locked = m_session.tryLock();
    if (locked.owns_lock())
        m_view.setCursor(m_links.armed(event->modifiers()) && m_links.at(at)
                             ? Qt::PointingHandCursor
                             : Qt::IBeamCursor);
}

TerminalMouse::Outcome TerminalMouse::release(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportButton(event, false))
        return Outcome::Nothing;
    if (event->button() != Qt::LeftButton || !m_selecting)
        return Outcome::Nothing;
    m_selecting = false;
    // Distance is horizontal plus vertical: a shift of (1, 1) adds up to 2 and is still a click,
    // (2, 1) adds up to 3 and is a drag. doubleClick doesn't set m_pressAt, so its release doesn't
    // count as a click on a link.
    const bool click = m_pressAt && (at - *m_pressAt).manhattanLength() < 3;
    m_pressAt.reset();
    if (click && m_selection.isEmpty()) {
        m_selection.clear();
        m_shown.redrawAll();
        if (m_links.armed(event->modifiers())) {
            if (const auto link = m_links.at(at))
                m_links.open(*link);
        }
        return Outcome::Nothing;
    }
    return m_selection.isEmpty() ? Outcome::Nothing : Outcome::Selected;
}

void TerminalMouse::wheel(QWheelEvent *event)
{
    // An ordinary wheel notch is 120, which gives 3 steps, or -3 the other way. The division drops
    // the remainder, so a delta of 30 gives 0 and is ignored.
    const int steps = event->angleDelta().y() / 40;
    if (steps == 0)
        return;
    const QPointF at = event->position();
    if (reportsTo(event->modifiers())) {
        // The program gets one press for each step, with no release after it.
        for (int i = 0; i < qAbs(steps); ++i) {
            const QPoint cell = m_shown.cellAt(at);
            m_session.mouseButton(steps > 0 ? 4 : 5, true, cell.y(), cell.x(), event->modifiers());
        }
        return;
    }
    m_shown.scrollBack(steps);
}

// A link from the program shows where it really goes while the pointer rests on it.
void TerminalMouse::rest(const QHelpEvent &help)
{
    const TerminalSession::Lock locked = m_session.tryLock(); // none over a busy terminal
    // A help event carries no modifiers, so the keyboard's present ones are asked for.
    const auto link = !locked.owns_lock() || reportsTo(QGuiApplication::keyboardModifiers())
                          ? std::nullopt
                          : m_links.at(help.pos());
    if (link && link->fromProgram)
        QToolTip::showText(help.globalPos(), Text::literalToolTip(link->target), &m_view,
                           link->area);
    else
        QToolTip::hideText();
}
