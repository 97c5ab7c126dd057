#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>

class QHelpEvent;
class QMouseEvent;
class QWheelEvent;
class TerminalView;

// What the mouse does in a TerminalView. A drag selects (a double click a word, a triple one a
// line), scrolling while it is beyond the view's top or bottom, and the selection goes to the
// primary selection; a middle click pastes that; the wheel scrolls; a click opens the link
// under it when the links are armed (ClickableLinks), and the pointer rests on a link from the
// program shows where it goes. While the program asks for the mouse, reporting is on and Shift
// is not held, clicks, moves and the wheel go to the program instead. Part of the view, which
// it reads and changes; main thread only.
class TerminalMouse {
public:
    explicit TerminalMouse(TerminalView &view);

    void setReporting(bool on) { m_reporting = on; }
    bool reporting() const { return m_reporting; }
    // Whether the mouse, with modifiers held, goes to the program.
    bool reportsTo(Qt::KeyboardModifiers modifiers) const;

    void press(QMouseEvent *event);
    void doubleClick(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    // The pointer rests at help's position.
    void rest(const QHelpEvent &help);

private:
    // Reports a press or release of event's button to the program when the mouse goes there.
    bool reportButton(const QMouseEvent *event, bool pressed);

    TerminalView &m_view;
    bool m_reporting = true;
    bool m_selecting = false;
    qint64 m_lastDoubleClick = 0;
    std::optional<QPointF> m_pressAt;
};
