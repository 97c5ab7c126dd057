#include "terminal/ui/TerminalKeys.h"

#include "platform/Shortcuts.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

TerminalKeys::TerminalKeys(TerminalView &view) : m_view(view) {}

bool TerminalKeys::press(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const QKeySequence pressed = Shortcuts::pressed(event);
    if (pressed == Shortcuts::Copy) {
        m_view.copy();
        return true;
    }
    if (pressed == Shortcuts::Paste || pressed == Shortcuts::PasteSelection) {
        m_view.paste();
        return true;
    }
    if (pressed == Shortcuts::ScrollPageUp || pressed == Shortcuts::ScrollPageDown) {
        const int page = qMax(1, m_view.height() / m_view.cellSize().height() - 1);
        m_view.scrollBack(pressed == Shortcuts::ScrollPageUp ? page : -page);
        return true;
    }
    if (m_view.session()->keyPress(key, mods, event->text(), m_altAsMeta)) {
        m_view.m_pinnedTop.reset();
        m_view.m_blinkOn = true;
        return true;
    }
    return false;
}

void TerminalKeys::inputMethod(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        m_view.send(event->commitString());
    event->accept();
}

bool TerminalKeys::takesBeforeShortcuts(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers();
    const QKeySequence pressed = Shortcuts::pressed(key);
    const bool programKey = (mods & (Qt::ControlModifier | Qt::AltModifier)) &&
                            !(mods & Qt::ShiftModifier) && !Shortcuts::passesTerminal(pressed);
    return programKey || Shortcuts::programKeeps(pressed) || pressed == Shortcuts::Copy ||
           pressed == Shortcuts::Paste || pressed == Shortcuts::UndoInLine ||
           pressed == Shortcuts::ClearLine;
}
