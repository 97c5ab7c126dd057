#pragma once

#include "QueuedEvents.h"
#include "terminal/ui/FrameClock.h"
#include "terminal/ui/TerminalView.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidget>
#include <algorithm>

// What terminal view tests read of the pixels a view draws: the paints it gets, what its
// window shows of it, and what a paint of all of it shows.

// The areas of the paint events a widget gets: their bounding rectangles, and all they hold.
class PaintedAreas : public QObject {
public:
    explicit PaintedAreas(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> areas;
    QRegion region;

    // Waits, for at most limitMs, until a frame of the views' clock passes without a paint of
    // the widget: a view draws what it has to at each frame (a large screen drawn anew takes
    // several, spread over frames), so all it had to draw is drawn then.
    bool settle(int limitMs = 30000)
    {
        const QDeadlineTimer limit(limitMs);
        while (!limit.hasExpired()) {
            areas.clear();
            QSignalSpy ticked(&FrameClock::instance(), &FrameClock::tick);
            FrameClock::instance().request(60);
            if (!ticked.wait(int(std::max<qint64>(1, limit.remainingTime()))))
                return false;
            // The paints the views asked for in the frame.
            runQueuedEvents();
            if (areas.isEmpty())
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            areas << static_cast<QPaintEvent *>(event)->rect();
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// What the window shows of a view, not a paint of its own as QWidget::grab makes.
inline QImage shownPixels(QWidget &view)
{
    return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole view drawn at once, as it is now: as much of it as the window shows (the screen may
// be smaller than the window).
inline QImage wholePaint(QWidget &view)
{
    const QImage shown = shownPixels(view);
    return view.grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(QPoint(), shown.size()));
}

// A shown view of rows x columns cells, with a steady cursor (which a blink would change).
inline void showSized(TerminalView &view, int rows, int columns)
{
    view.setCursorStyle(TerminalPrefs::CursorShape::Block, false);
    const QSize cell = view.cellSize();
    view.resize(cell.width() * columns + view.findChild<QScrollBar *>()->sizeHint().width(),
                cell.height() * rows);
    view.show();
}
