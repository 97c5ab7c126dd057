#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <iterator>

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
// Starts a closed pane's session again (the focused pane's).
inline const QKeySequence Reconnect{Qt::CTRL | Qt::SHIFT | Qt::Key_R};

// The application's own commands (the menu bar and the kit's menu items).
inline const QKeySequence Settings{Qt::CTRL | Qt::SHIFT | Qt::Key_Comma};
inline const QKeySequence Quit{Qt::CTRL | Qt::SHIFT | Qt::Key_Q};
inline const QKeySequence Minimize{Qt::CTRL | Qt::SHIFT | Qt::Key_M};
inline const QKeySequence CloseWindow{Qt::CTRL | Qt::SHIFT | Qt::Key_W};
// The Quick Open window, for connecting without the server list.
inline const QKeySequence QuickOpen{Qt::CTRL | Qt::SHIFT | Qt::Key_K};
// The previous and next tab of a terminal window (the terminal leaves them to the window).
inline const QKeySequence PreviousTab{Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp};
inline const QKeySequence NextTab{Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown};
// Typing into all panes of a terminal window, on and off.
inline const QKeySequence TypeInAllPanes{Qt::CTRL | Qt::ALT | Qt::Key_I};
// Editing keys are the platform's own; they act on the focused field, list or editor. (Spelled
// out: the standard-key lookup needs the running application's theme.)
inline const QKeySequence Undo{Qt::CTRL | Qt::Key_Z};
inline const QKeySequence Redo{Qt::CTRL | Qt::SHIFT | Qt::Key_Z};
inline const QKeySequence Cut{Qt::CTRL | Qt::Key_X};
inline const QKeySequence EditCopy{Qt::CTRL | Qt::Key_C};
inline const QKeySequence EditPaste{Qt::CTRL | Qt::Key_V};
inline const QKeySequence SelectAll{Qt::CTRL | Qt::Key_A};

// Whether keys is one of the shortcuts above (every one of them is listed here).
inline bool isShortcut(const QKeySequence &keys)
{
    static const QKeySequence all[] = {
        Copy,        Paste,     PasteSelection, ScrollPageUp, ScrollPageDown, UndoInLine,
        ClearLine,   Reconnect, Settings,       Quit,         Minimize,       CloseWindow,
        PreviousTab, NextTab,   TypeInAllPanes, Undo,         Redo,           Cut,
        EditCopy,    EditPaste, SelectAll,      QuickOpen};
    return std::find(std::begin(all), std::end(all), keys) != std::end(all);
}

// A key event's combination, to compare with the shortcuts above (the keypad makes no
// difference).
inline QKeySequence pressed(const QKeyEvent *event)
{
    return QKeySequence(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
}
} // namespace Shortcuts
