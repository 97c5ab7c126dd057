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
// The menu bar's commands. Save Output is also Save for the windows that save.
inline const QKeySequence SaveOutput{Qt::CTRL | Qt::SHIFT | Qt::Key_S};
// Save in an editor window, which has no terminal to keep Ctrl+S for (QKeySequence::Save).
inline const QKeySequence Save{Qt::CTRL | Qt::Key_S};
inline const QKeySequence SplitSideBySide{Qt::CTRL | Qt::SHIFT | Qt::Key_D};
inline const QKeySequence SplitTopAndBottom{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D};
inline const QKeySequence ClosePane{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_W};
inline const QKeySequence ShowFiles{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F};
inline const QKeySequence ShowTerminalAndFiles{Qt::CTRL | Qt::ALT | Qt::Key_F};
inline const QKeySequence CompareFolders{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_C};
inline const QKeySequence BrowseTogether{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_B};
// The Servers menu's first nine servers: Ctrl+Shift and the digit.
inline QKeySequence server(int digit)
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + digit));
}
// The terminal's own forms of the editing keys it keeps for its program (Ctrl+A, Ctrl+F, F3,
// Shift+F3), shown by a terminal window's menu (with Copy and Paste above).
inline const QKeySequence TerminalSelectAll{Qt::CTRL | Qt::SHIFT | Qt::Key_A};
inline const QKeySequence TerminalFind{Qt::CTRL | Qt::SHIFT | Qt::Key_F};
inline const QKeySequence TerminalFindNext{Qt::CTRL | Qt::SHIFT | Qt::Key_G};
inline const QKeySequence TerminalFindPrevious{Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_G};
// Editing keys are the platform's own; they act on the focused field, list or editor. (Spelled
// out: the standard-key lookup needs the running application's theme.)
inline const QKeySequence Undo{Qt::CTRL | Qt::Key_Z};
inline const QKeySequence Redo{Qt::CTRL | Qt::SHIFT | Qt::Key_Z};
inline const QKeySequence Cut{Qt::CTRL | Qt::Key_X};
inline const QKeySequence EditCopy{Qt::CTRL | Qt::Key_C};
inline const QKeySequence EditPaste{Qt::CTRL | Qt::Key_V};
inline const QKeySequence SelectAll{Qt::CTRL | Qt::Key_A};
inline const QKeySequence Delete{Qt::Key_Delete};
inline const QKeySequence Find{Qt::CTRL | Qt::Key_F};
inline const QKeySequence FindNext{Qt::Key_F3};
inline const QKeySequence FindPrevious{Qt::SHIFT | Qt::Key_F3};
// Back and forward in a file list's folder history (QKeySequence::Back and Forward here).
inline const QKeySequence Back{Qt::ALT | Qt::Key_Left};
inline const QKeySequence Forward{Qt::ALT | Qt::Key_Right};
// A file list's folder listed again (QKeySequence::Refresh here), and the desktop's key for
// renaming the selected item, beside the naming sheet's own way in.
inline const QKeySequence Refresh{Qt::Key_F5};
inline const QKeySequence Rename{Qt::Key_F2};

// Whether keys is one of the shortcuts above (every one of them is listed here).
inline bool isShortcut(const QKeySequence &keys)
{
    static const QKeySequence all[] = {Copy,
                                       Paste,
                                       PasteSelection,
                                       ScrollPageUp,
                                       ScrollPageDown,
                                       UndoInLine,
                                       ClearLine,
                                       Reconnect,
                                       Settings,
                                       Quit,
                                       Minimize,
                                       CloseWindow,
                                       PreviousTab,
                                       NextTab,
                                       TypeInAllPanes,
                                       Undo,
                                       Redo,
                                       Cut,
                                       EditCopy,
                                       EditPaste,
                                       SelectAll,
                                       QuickOpen,
                                       SaveOutput,
                                       Save,
                                       SplitSideBySide,
                                       SplitTopAndBottom,
                                       ClosePane,
                                       ShowFiles,
                                       ShowTerminalAndFiles,
                                       CompareFolders,
                                       BrowseTogether,
                                       Back,
                                       Forward,
                                       Refresh,
                                       Rename,
                                       TerminalSelectAll,
                                       TerminalFind,
                                       TerminalFindNext,
                                       TerminalFindPrevious,
                                       Delete,
                                       Find,
                                       FindNext,
                                       FindPrevious};
    if (std::find(std::begin(all), std::end(all), keys) != std::end(all))
        return true;
    for (int digit = 1; digit <= 9; ++digit) {
        if (keys == server(digit))
            return true;
    }
    return false;
}

// Keys without Ctrl that a focused terminal keeps for its program, like its plain Ctrl keys:
// the editing keys and the file lists' function keys (programs in a terminal use them too).
inline bool programKeeps(const QKeySequence &keys)
{
    return keys == Delete || keys == FindNext || keys == FindPrevious || keys == Refresh ||
           keys == Rename;
}

// The Ctrl+Alt commands that reach the window also from a focused terminal (its other
// Ctrl+Alt keys go to the program).
inline bool passesTerminal(const QKeySequence &keys)
{
    return keys == TypeInAllPanes || keys == ShowTerminalAndFiles;
}

// A key event's combination, to compare with the shortcuts above (the keypad makes no
// difference).
inline QKeySequence pressed(const QKeyEvent *event)
{
    return QKeySequence(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
}
} // namespace Shortcuts
