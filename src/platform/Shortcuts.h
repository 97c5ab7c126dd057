#pragma once

#include <QKeyEvent>
#include <QKeySequence>

// Every keyboard shortcut of the application, in one place so that clashes show. Plain Ctrl
// keys belong to the program in the terminal; the application's own keys use Ctrl+Shift.
namespace Shortcuts {
inline const QKeySequence Copy{Qt::CTRL | Qt::SHIFT | Qt::Key_C};
inline const QKeySequence Paste{Qt::CTRL | Qt::SHIFT | Qt::Key_V};
inline const QKeySequence PasteSelection{Qt::SHIFT | Qt::Key_Insert};
inline const QKeySequence ScrollPageUp{Qt::SHIFT | Qt::Key_PageUp};
inline const QKeySequence ScrollPageDown{Qt::SHIFT | Qt::Key_PageDown};
// Sent to the terminal as control characters (with the "macShortcuts" setting): undo
// (0x1F) and clear the command line (0x15).
inline const QKeySequence UndoInLine{Qt::CTRL | Qt::SHIFT | Qt::Key_Z};
inline const QKeySequence ClearLine{Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace};

// A key event's combination, to compare with the shortcuts above (the keypad makes no
// difference).
inline QKeySequence pressed(const QKeyEvent *event)
{
    return QKeySequence(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
}
} // namespace Shortcuts
