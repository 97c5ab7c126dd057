/*
 * Sorts a terminal view's key presses into outcomes. press tries copy, paste and page scrolling
 * first, and only then offers the key to the session; a key the session takes also makes the view
 * follow the output again.
 */
#include "terminal/ui/TerminalKeys.h"

#include "platform/Shortcuts.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/FramePresenter.h"
#include "terminal/ui/TerminalRowPainter.h"

#include <QKeyEvent>
#include <QWidget>

TerminalKeys::TerminalKeys(QWidget &view, TerminalSession &session, FramePresenter &shown,
                           const TerminalRowPainter &cells)
    : m_view(view), m_session(session), m_shown(shown), m_cells(cells)
{
}

TerminalKeys::Outcome TerminalKeys::press(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed = Shortcuts::pressed(event);
    if (pressed == Shortcuts::Copy)
        return Outcome::Copy;
    if (pressed == Shortcuts::Paste || pressed == Shortcuts::PasteSelection)
        return Outcome::Paste;
    if (pressed == Shortcuts::ScrollPageUp || pressed == Shortcuts::ScrollPageDown) {
        // One row less than fits, so a row stays in sight: 480 high with cells of 20 gives 24 - 1
        // = 23. At least 1 keeps a very low view scrolling.
        const int page = qMax(1, m_view.height() / m_cells.cellHeight() - 1);
        m_shown.scrollBack(pressed == Shortcuts::ScrollPageUp ? page : -page);
        return Outcome::Handled;
    }
    if (m_session.keyPress(event->key(), mods, event->text(), m_altAsMeta)) {
        m_shown.follow();
        return Outcome::Typed;
    }
    return Outcome::Ignored;
}

bool TerminalKeys::takesBeforeShortcuts(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers();
    const QKeySequence pressed = Shortcuts::pressed(key);
    // Ctrl or Alt without Shift goes to the terminal unless passesTerminal exempts it; with Shift,
    // only the keys listed below do.
    const bool programKey = (mods & (Qt::ControlModifier | Qt::AltModifier)) &&
                            !(mods & Qt::ShiftModifier) && !Shortcuts::passesTerminal(pressed);
    return programKey || Shortcuts::programKeeps(pressed) || pressed == Shortcuts::Copy ||
           pressed == Shortcuts::Paste || pressed == Shortcuts::UndoInLine ||
           pressed == Shortcuts::ClearLine;
}
