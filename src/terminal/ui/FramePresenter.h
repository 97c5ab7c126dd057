#pragma once

#include "terminal/ScreenCopy.h"

#include <QList>
#include <functional>

class QPainter;
class QRect;
class QRegion;
class TerminalView;

// How a TerminalView's screen reaches the display. The view shows a copy of the session's
// screen (ScreenCopy), made at most once a frame of the display (FrameClock) with the session's
// lock held only for the copy, or by the parser itself while it is at work; each copy is shown
// whole before the next is made. Of a new copy only the rows that changed are painted, but for
// those that show what other rows showed before (the screen scrolled), whose pixels are moved
// instead. A paint draws its rows in bands within the frame's drawing time and leaves the rest
// for the next frame. How a row looks is the view's (TerminalView::drawRows). Part of the view,
// which it reads and asks to paint; main thread only.
class FramePresenter {
public:
    explicit FramePresenter(TerminalView &view);

    // The copy shown.
    const ScreenCopy &frame() const { return m_frame; }
    // The shown copy holds all of the selection, whose rows are drawn selected.
    bool showsSelection() const { return m_frameHasSelection; }

    // Output arrived: the screen is copied and shown at the next frame of the display.
    void scheduleRepaint();
    // A frame of the display begins (FrameClock::tick).
    void tick();
    // The parser made the copy a frame asked for (TerminalSession::frameReady).
    void frameReady();
    // The next paint copies the screen anew and draws all of it.
    void redrawAll();
    // Paints region of the view (its paintEvent).
    void paint(const QRegion &region);

private:
    // Copies the screen and asks for the rows that changed to be drawn.
    void refresh();
    bool copyScreen(ScreenCopy &frame);
    void present();
    void adopt();
    void updateRows(const QList<bool> &rows);
    void leaveRows(int first, int last);
    bool canMoveRows() const;
    // Moves the pixels of rows that show what other rows showed before (the screen
    // scrolled): the rows that need drawing after it are marked in dirty.
    void moveRows(QList<bool> &dirty);
    bool draw(QPainter &painter, const QRect &area, const std::function<bool()> &enough);

    TerminalView &m_view;
    // Rows of the shown copy still to be drawn, when more changed than one paint draws.
    QList<bool> m_unpainted;
    // A frame is asked for (FrameClock): the screen is copied and drawn at its tick.
    bool m_frameWanted = false;
    // What is drawn: the screen as it was copied last, and whether that copy is still to be
    // made anew (after a change that the view made itself) before the next paint.
    ScreenCopy m_frame;
    ScreenCopy m_nextFrame;
    // m_nextFrame holds a copy the parser made, to be shown at the next tick.
    bool m_copyReady = false;
    bool m_frameStale = true;
    bool m_frameHasSelection = false;
};
