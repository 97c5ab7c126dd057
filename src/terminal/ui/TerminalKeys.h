#pragma once

class FramePresenter;
class QKeyEvent;
class QWidget;
class TerminalRowPainter;
class TerminalSession;

// What a key does in a terminal view: the view's own keys copy, paste and scroll a page; every
// other key is encoded for the program (TerminalSession::keyPress), with Alt as Meta when
// asked, and the view follows the output again. Copying and pasting are the view's, which it
// is told of by what press returns. The view and what it hands in must outlive it; main
// thread only.
class TerminalKeys {
public:
    // What the view is to do after a key.
    enum class Outcome {
        Ignored, // neither the view's nor the program's
        Handled,
        Typed, // went to the program
        Copy,
        Paste,
    };

    TerminalKeys(QWidget &view, TerminalSession &session, FramePresenter &shown,
                 const TerminalRowPainter &cells);

    void setAltAsMeta(bool meta) { m_altAsMeta = meta; }
    bool altAsMeta() const { return m_altAsMeta; }

    Outcome press(const QKeyEvent *event);

    // Keys the terminal takes come to it before any window shortcut: plain Ctrl keys belong
    // to the program, and the view's own Ctrl+Shift keys are handled here.
    static bool takesBeforeShortcuts(const QKeyEvent *key);

private:
    QWidget &m_view;
    TerminalSession &m_session;
    FramePresenter &m_shown;
    const TerminalRowPainter &m_cells;
    bool m_altAsMeta = true;
};
