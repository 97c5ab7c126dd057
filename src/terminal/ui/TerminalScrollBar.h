#pragma once

class QScrollBar;
class QTimer;
class QWidget;
class ScreenCopy;

// A terminal view's scroll bar, which shows only while the view scrolls (and while the pointer
// is on it or drags it): the rest of the time the view's own background fills the bar's strip
// at its right edge, and a pane costs no scroll bar to draw. Its range is the shown copy's of
// the screen. Made on the view, whose child it is; main thread only.
class TerminalScrollBar {
public:
    explicit TerminalScrollBar(QWidget &view);

    QScrollBar *bar() const { return m_bar; }
    // The strip the bar takes at the view's right edge.
    int stripWidth() const;
    // Where the view's own pixels end: a bar that shows draws its strip itself.
    int drawnWidth() const;
    // Places the bar in its strip, after the view's size changed.
    void place();
    // As frame, the copy the view shows, has the lines.
    void follow(const ScreenCopy &frame);
    // Shows the bar until a moment after the view last scrolled.
    void reveal();

private:
    QWidget &m_view;
    QScrollBar *m_bar;
    QTimer *m_hide;
};
