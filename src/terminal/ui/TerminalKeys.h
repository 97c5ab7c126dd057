#pragma once

class QInputMethodEvent;
class QKeyEvent;
class TerminalView;

// What the keyboard does in a TerminalView: the view's own keys copy, paste and scroll a page;
// every other key is encoded for the program (TerminalSession::keyPress), with Alt as Meta
// when asked, and so is the text an input method commits; typing follows the output again.
// Part of the view, which it reads and changes; main thread only.
class TerminalKeys {
public:
    explicit TerminalKeys(TerminalView &view);

    void setAltAsMeta(bool meta) { m_altAsMeta = meta; }
    bool altAsMeta() const { return m_altAsMeta; }

    // false: a key neither the view nor the program takes.
    bool press(QKeyEvent *event);
    void inputMethod(QInputMethodEvent *event);

    // Keys the terminal takes come to it before any window shortcut: plain Ctrl keys belong
    // to the program, and the view's own Ctrl+Shift keys are handled here.
    static bool takesBeforeShortcuts(const QKeyEvent *key);

private:
    TerminalView &m_view;
    bool m_altAsMeta = true;
};
