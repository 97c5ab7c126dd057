#pragma once

#include "terminal/ScreenCopy.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/ui/TerminalRowPainter.h"
#include "vt/TerminalSelection.h"

#include <QList>
#include <QPoint>
#include <functional>
#include <optional>
#include <utility>

class QColor;
class QPainter;
class QPointF;
class QRect;
class QRegion;
class QWidget;
class TerminalColors;
class TerminalEmulator;
class TerminalScrollBar;
class TerminalSession;

// What a terminal view shows of its session, and how it reaches the display. The view shows
// the live screen, or lines it is scrolled back to, as a copy of the session's screen
// (ScreenCopy) made at most once a frame of the display (FrameClock) with the session's lock
// held only for the copy, or by the parser itself while it is at work; each copy is shown
// whole before the next is made. Of a new copy only the rows that changed are painted, but for
// those that show what other rows showed before (the screen scrolled), whose pixels are moved
// instead. A paint draws its rows in bands within the frame's drawing time and leaves the rest
// for the next frame. The view, its session, selection, cells and colours must outlive it;
// main thread only.
class FramePresenter {
public:
    // How a paint draws the cursor.
    struct Cursor {
        TerminalPrefs::CursorStyle style; // the user's, which the program may override
        bool blinkOn = true;              // in the shown half of a blink
        bool focused = false;             // else an outline
    };

    FramePresenter(QWidget &view, TerminalSession &session, const TerminalSelection &selection,
                   TerminalRowPainter &cells, const TerminalColors &colors,
                   TerminalScrollBar &scrollBar);

    // The copy shown.
    const ScreenCopy &frame() const { return m_frame; }
    // The cursor's style as the copy shown has it: the program's choice (DECSCUSR 1-6: block,
    // underline, bar, each blinking or steady), else the user's.
    TerminalPrefs::CursorStyle shownCursor(const TerminalPrefs::CursorStyle &user) const;

    // --- the lines shown
    // Follows the output again.
    void follow() { m_pinnedTop.reset(); }
    // Shows the buffer from line top on; follows the output again when top is the live
    // screen's first line (live) or later.
    void pinTop(qint64 top, qint64 live);
    // The first line shown; reads the emulator, so its callers hold the session's lock.
    qint64 topLine() const;
    // Lines scrolled back from the live screen (0: following the output).
    int scrolledBack() const;
    void scrollBack(int lines);
    // After the screen was rewrapped to another width (which renumbers the lines), a view
    // scrolled back stays back lines back; its callers hold the session's lock.
    void stayBack(int back);
    // Shows the scroll bar, when there is anything to scroll to, until a moment after the
    // view last scrolled.
    void revealScrollBar();
    // The cell under a point of the view, as (column, row); rows and columns past the screen
    // are left for the emulator to clamp.
    QPoint cellAt(const QPointF &position) const;
    // The line and column under a point of the view; reads the emulator, so its callers hold
    // the session's lock.
    TerminalPoint pointAt(const QPointF &position) const;

    // --- the drawing
    // The bell flashes the screen for ms.
    void flash(int ms);
    // Output arrived: the screen is copied and shown at the next frame of the display.
    void scheduleRepaint();
    // A frame of the display begins (FrameClock::tick).
    void tick();
    // The parser made the copy a frame asked for (TerminalSession::frameReady).
    void frameReady();
    // The next paint copies the screen anew and draws all of it.
    void redrawAll();
    // Paints region of the view (its paintEvent).
    void paint(const QRegion &region, const Cursor &cursor);

private:
    std::pair<qint64, qint64> scrollRange() const;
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
    bool draw(QPainter &painter, const QRect &area, const Cursor &cursor,
              const std::function<bool()> &enough, bool paced);
    // After a paint of region in the window: the rows beside those drawn that their glyphs
    // reach into, now or as they were drawn before, are drawn too.
    void drawReachedRows(const QRegion &region);
    QColor background() const;
    std::pair<int, int> selectedColumns(int row) const;
    void drawCursor(QPainter &painter, const Cursor &cursor);

    QWidget &m_view;
    TerminalSession &m_session;
    const TerminalEmulator &m_emulator; // read under the session's lock
    const TerminalSelection &m_selection;
    TerminalRowPainter &m_cells;
    const TerminalColors &m_colors;
    TerminalScrollBar &m_scrollBar;
    std::optional<qint64> m_pinnedTop; // scrolled back: the line shown at the top
    qint64 m_flashUntil = 0;
    // Rows of the shown copy still to be drawn, when more changed than one paint draws.
    QList<bool> m_unpainted;
    // The window's rows as drawn in it (their look, and where their glyphs reach out of
    // them), and the rows beside the ones the last paint drew anew whose pixels those glyphs
    // reach into.
    QList<TerminalRowPainter::Drawn> m_drawn;
    QList<bool> m_reached;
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
