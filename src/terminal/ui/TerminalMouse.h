#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>

class ClickableLinks;
class FramePresenter;
class QHelpEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;
class TerminalEmulator;
class TerminalScrollBar;
class TerminalSelection;
class TerminalSession;

// What the mouse does in a terminal view. A drag selects (a double click a word, a triple one
// a line), scrolling while it is beyond the view's top or bottom; the wheel scrolls; a click
// opens the link under it when the links are armed (ClickableLinks), and a link from the
// program shows where it goes while the pointer rests on it. While the program asks for the
// mouse, reporting is on and Shift is not held, clicks, moves and the wheel go to the program
// instead. What the view does itself (pasting, taking a selection) it is told of by what press
// and release return. The view and what it hands in must outlive it; main thread only.
class TerminalMouse {
public:
    // What the view is to do after a button.
    enum class Outcome {
        Nothing,
        PasteSelection, // a middle click: paste the primary selection
        Selected,       // a selection was made: it becomes the primary selection
    };

    TerminalMouse(QWidget &view, TerminalSession &session, TerminalSelection &selection,
                  FramePresenter &shown, ClickableLinks &links, TerminalScrollBar &scrollBar);

    void setReporting(bool on) { m_reporting = on; }
    bool reporting() const { return m_reporting; }
    // Whether the mouse, with modifiers held, goes to the program.
    bool reportsTo(Qt::KeyboardModifiers modifiers) const;

    Outcome press(QMouseEvent *event);
    Outcome doubleClick(QMouseEvent *event);
    void move(QMouseEvent *event);
    Outcome release(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    // The pointer rests at help's position.
    void rest(const QHelpEvent &help);

private:
    // Reports a press or release of event's button to the program when the mouse goes there.
    bool reportButton(const QMouseEvent *event, bool pressed);

    QWidget &m_view;
    TerminalSession &m_session;
    const TerminalEmulator &m_emulator; // read under the session's lock
    TerminalSelection &m_selection;
    FramePresenter &m_shown;
    ClickableLinks &m_links;
    TerminalScrollBar &m_scrollBar;
    bool m_reporting = true;
    bool m_selecting = false;
    qint64 m_lastDoubleClick = 0;
    std::optional<QPointF> m_pressAt;
};
