#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The main thread's frame clock for terminal views: while any view waits for a frame it ticks
// once a frame of the display (QScreen::refreshRate), never sooner after the last tick, so
// that a view never paints more often than the display shows, and every view that asked since
// the last tick takes its turn in the same pass of the event loop: the views of a window are
// painted in one pass of the window's painting, and its pixels handed over once a frame.
class FrameClock : public QObject {
    Q_OBJECT
public:
    static FrameClock &instance();

    // A tick at the next frame of a display that refreshes rate times a second.
    void request(qreal rate);

    // What is left of the time the views may draw for in the frame under way (half a frame
    // at 60 a second, shared by all views): a paint that has used it up leaves the rest of
    // its rows for the next frame, so that the main thread is never kept from keys, timers
    // and the window system for long, however much there is to draw.
    qint64 drawingLeftNs();
    void drew(qint64 ns);

    // Whether tick() is being emitted. Each tick starts with the windows' pending paints, so
    // that a view whose screen scrolled in it may move its pixels without painting its window
    // first: what is left to paint in it then is what the views of the tick asked for
    // themselves, each within its own area, and the window is painted once for all of them.
    bool inTick() const { return m_inTick; }

Q_SIGNALS:
    void tick();

private:
    explicit FrameClock(QObject *parent);
    void rollFrame();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    // The fastest rate asked for since the last tick.
    qreal m_rate = 0;
    // The frame under way, and the drawing done in it.
    QElapsedTimer m_frame;
    qint64 m_drawnNs = 0;
    bool m_inTick = false;
};
