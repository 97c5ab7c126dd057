#include "terminal/ui/FramePresenter.h"

#include "terminal/ScreenMove.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/FrameClock.h"
#include "terminal/ui/ShapedRows.h"
#include "terminal/ui/TerminalColors.h"
#include "terminal/ui/TerminalRowPainter.h"
#include "terminal/ui/TerminalScrollBar.h"
#include "vt/TerminalEmulator.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <limits>

namespace {

// A paint draws its rows in bands of about this many cells (a fraction of a millisecond),
// and stops between two when the frame's drawing time is used up (FrameClock).
constexpr int CellsPerBand = 3000;

} // namespace

FramePresenter::FramePresenter(QWidget &view, TerminalSession &session,
                               const TerminalSelection &selection, TerminalRowPainter &cells,
                               const TerminalColors &colors, TerminalScrollBar &scrollBar)
    : m_view(view), m_session(session), m_emulator(*session.emulator().get()),
      m_selection(selection), m_cells(cells), m_colors(colors), m_scrollBar(scrollBar)
{
}

// --- the lines shown ----------------------------------------------------------------------

void FramePresenter::pinTop(qint64 top, qint64 live)
{
    if (top >= live)
        m_pinnedTop.reset();
    else
        m_pinnedTop = top;
}

qint64 FramePresenter::topLine() const
{
    const qint64 live = m_emulator.screenTop();
    if (!m_pinnedTop)
        return live;
    return qBound(m_emulator.firstLine(), *m_pinnedTop, live);
}

int FramePresenter::scrolledBack() const
{
    const TerminalSession::Lock locked = m_session.lock();
    return int(m_emulator.screenTop() - topLine());
}

// The lines the view can show, from the scrollback's first to the live screen's: as they are
// now when the parser is not at work, else as the shown copy has them (scrolling never waits
// for the parser).
std::pair<qint64, qint64> FramePresenter::scrollRange() const
{
    const TerminalSession::Lock locked = m_session.tryLock();
    if (locked.owns_lock())
        return {m_emulator.firstLine(), m_emulator.screenTop()};
    return {m_frame.firstLine(), m_frame.screenTop()};
}

void FramePresenter::scrollBack(int lines)
{
    const auto [first, live] = scrollRange();
    const qint64 top = m_pinnedTop ? qBound(first, *m_pinnedTop, live) : live;
    pinTop(qBound(first, top - lines, live), live);
    revealScrollBar();
    redrawAll();
}

void FramePresenter::stayBack(int back)
{
    if (m_pinnedTop)
        m_pinnedTop = qMax(m_emulator.firstLine(), m_emulator.screenTop() - back);
}

void FramePresenter::revealScrollBar()
{
    if (const auto [first, live] = scrollRange(); first >= live)
        return;
    m_scrollBar.reveal();
}

QPoint FramePresenter::cellAt(const QPointF &position) const
{
    return {int(position.x()) / m_cells.cellWidth(), int(position.y()) / m_cells.cellHeight()};
}

TerminalPoint FramePresenter::pointAt(const QPointF &position) const
{
    const int row = qBound(0, int(position.y()) / m_cells.cellHeight(), m_emulator.rows() - 1);
    const int column = qBound(0, int(position.x()) / m_cells.cellWidth(), m_emulator.columns());
    return {topLine() + row, column};
}

// --- frames -----------------------------------------------------------------------------------

void FramePresenter::flash(int ms)
{
    m_flashUntil = QDateTime::currentMSecsSinceEpoch() + ms;
}

// The screen is drawn at the display's frames, however often output comes.
void FramePresenter::scheduleRepaint()
{
    if (std::exchange(m_frameWanted, true))
        return;
    FrameClock::instance().request(m_view.screen() ? m_view.screen()->refreshRate() : 0);
}

void FramePresenter::tick()
{
    if (std::exchange(m_frameWanted, false))
        refresh();
}

void FramePresenter::refresh()
{
    if (m_frameStale) {
        m_copyReady = false; // made before the view changed: no longer what it shows
        m_view.update();     // the whole screen is copied and drawn anyway
        return;
    }
    // The last copy is shown whole before the next is made: first what the last paint left.
    if (!m_unpainted.isEmpty()) {
        updateRows(std::exchange(m_unpainted, {}));
        scheduleRepaint();
        return;
    }
    // The parser's copy, made since the last tick (a paint of the whole view may have copied
    // the screen anew meanwhile: the older copy is dropped).
    const bool presented =
        std::exchange(m_copyReady, false) && m_nextFrame.generation() > m_frame.generation();
    if (presented)
        present();
    if (m_session.generation() == m_frame.generation())
        return;
    if (!copyScreen(m_nextFrame))
        return; // the parser makes it (frameReady)
    // One copy shown a tick: its rows are painted before the next moves them.
    if (!presented) {
        present();
    } else {
        m_copyReady = true;
        scheduleRepaint();
    }
}

void FramePresenter::frameReady()
{
    if (!m_session.takeFrame(m_nextFrame))
        return;
    const ScreenCopy *made = &m_nextFrame;
    if (!m_frameStale) {
        // Shown at the next tick, with the other views' copies: the window is painted once
        // for all of them, within the frame's drawing time, rather than once for each copy
        // as it comes (output that floods several views would keep the main thread at it).
        m_copyReady = true;
        scheduleRepaint();
    } else {
        std::swap(m_frame, m_nextFrame);
        adopt();
        m_view.update();
        made = &m_frame;
    }
    // Made for where the view was before it scrolled again: once more from where it is.
    const qint64 wanted = m_pinnedTop ? qBound(made->firstLine(), *m_pinnedTop, made->screenTop())
                                      : made->screenTop();
    if (made->top() != wanted)
        redrawAll();
}

// Shows the copy in m_nextFrame: the rows that differ from the last are drawn again, but for
// those that show what other rows showed before (the screen scrolled), whose pixels move.
void FramePresenter::present()
{
    bool mayMove = canMoveRows();
    if (mayMove) {
        // Pixels are moved only when every one shows the last copy: what is still to be
        // painted is painted first (Qt moves what the view itself asked to be painted along
        // with the pixels, but not what another widget left behind). In a tick of the frame
        // clock that was done as it began, and the views before this one asked only for their
        // own areas: the window is painted once for all its views, not once for each.
        if (!FrameClock::instance().inTick())
            QCoreApplication::sendPostedEvents(m_view.window(), QEvent::UpdateRequest);
        // A paint of the whole view may have copied the screen anew meanwhile.
        if (m_frame.generation() >= m_nextFrame.generation())
            return;
        // Nor when that paint left rows for the next frame.
        mayMove = m_unpainted.isEmpty();
    }
    const bool hadSelection = m_frameHasSelection;
    std::swap(m_frame, m_nextFrame);
    adopt();
    if (hadSelection != m_frameHasSelection) {
        m_view.update();
        return;
    }
    QList<bool> dirty(m_frame.rows(), false);
    for (const int row : m_frame.changedRows(m_nextFrame))
        dirty[row] = true;
    if (mayMove)
        moveRows(dirty);
    // Rows of the last copy not drawn yet are drawn from this one.
    for (int row = 0; row < int(m_unpainted.size()) && row < int(dirty.size()); ++row)
        dirty[row] = dirty[row] || m_unpainted[row];
    updateRows(dirty);
}

// Asks for the rows marked in rows to be drawn.
void FramePresenter::updateRows(const QList<bool> &rows)
{
    m_unpainted.clear();
    const int cellHeight = m_cells.cellHeight();
    // Neighbouring rows go as one rectangle.
    for (int i = 0; i < int(rows.size());) {
        if (!rows[i]) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < int(rows.size()) && rows[j])
            ++j;
        // The last row reaches down to the bottom edge, which no row covers otherwise.
        const int bottom = j == m_frame.rows() ? m_view.height() : j * cellHeight;
        m_view.update(0, i * cellHeight, m_view.width(), bottom - i * cellHeight);
        i = j;
    }
}

// Pixels can only be moved where the view paints every one of them itself: not through a
// translucent background, nor while the bell flashes.
bool FramePresenter::canMoveRows() const
{
    return m_view.isVisible() && m_view.updatesEnabled() && m_unpainted.isEmpty() &&
           m_colors.background().alpha() == 255 && m_colors.foreground().alpha() == 255 &&
           QDateTime::currentMSecsSinceEpoch() >= m_flashUntil + 20 &&
           m_nextFrame.rows() == m_frame.rows() &&
           m_frame.rows() * m_cells.cellHeight() <= m_view.height();
}

void FramePresenter::moveRows(QList<bool> &dirty)
{
    std::optional<std::pair<qint64, qint64>> selected;
    if (!m_selection.isEmpty())
        selected = std::pair(m_selection.start().line, m_selection.end().line);
    const ScreenMove move = ScreenMove::find(m_nextFrame, m_frame, selected);
    if (move.isEmpty())
        return;
    const int cellHeight = m_cells.cellHeight();
    const int top = qMin(move.first, move.first + move.shift);
    const int bottom = qMax(move.last, move.last + move.shift) + 1;
    m_view.scroll(
        0, -move.shift * cellHeight,
        QRect(0, top * cellHeight, m_scrollBar.drawnWidth(), (bottom - top) * cellHeight));
    // What they look like, and where their glyphs reach, moves with them.
    if (m_drawn.size() == m_frame.rows()) {
        const QList<TerminalRowPainter::Drawn> before = m_drawn;
        for (int row = move.first; row <= move.last; ++row)
            m_drawn[row] = before[row + move.shift];
    }
    // The moved rows keep their pixels, but for the outermost two: what the rows beside them
    // show may reach into them. The rows the move uncovers are drawn anew.
    for (int row = move.first + 1; row < move.last; ++row)
        dirty[row] = false;
    dirty[move.first] = dirty[move.last] = true;
    for (int row = top; row < bottom; ++row) {
        if (row < move.first || row > move.last)
            dirty[row] = true;
    }
    // Nor do the rows just outside the moved area keep theirs: what reaches into them from
    // the rows at its edges (drawn anew, or moved) is no longer what they show.
    if (top > 0)
        dirty[top - 1] = true;
    if (bottom < int(dirty.size()))
        dirty[bottom] = true;
}

void FramePresenter::redrawAll()
{
    m_frameStale = true;
    m_view.update();
}

// Copies what the view shows into frame: the live screen, or the lines it is scrolled back
// to. While the parser is at work it makes the copy, so a frame never waits for it: false,
// and frameReady brings the copy.
bool FramePresenter::copyScreen(ScreenCopy &frame)
{
    return m_session.copyScreen(frame, m_pinnedTop);
}

// What goes with a new copy: the selection's look and the scroll bar follow it.
void FramePresenter::adopt()
{
    m_frameStale = false;
    m_frameHasSelection = !m_selection.isEmpty() &&
                          m_selection.start().line >= m_frame.firstLine() &&
                          m_selection.end().line <= m_frame.endLine();
    m_scrollBar.follow(m_frame);
}

// --- painting ---------------------------------------------------------------------------------

void FramePresenter::paint(const QRegion &region, const Cursor &cursor)
{
    // A paint of the whole view shows the screen as it is now (a grab, a new window), or the
    // last copy until the parser's comes; one of some rows shows the copy those rows were
    // found changed in, so every row on the screen comes from one copy.
    // Whole by its region, not its bounding rectangle: Qt gathers the rows asked for in one
    // paint, and rows far apart (the top and the bottom one) span the view with the rows
    // between them left out.
    const bool whole =
        (QRegion(0, 0, m_scrollBar.drawnWidth(), m_view.height()) - region).isEmpty();
    const bool copied =
        (m_frameStale || (whole && m_session.generation() != m_frame.generation())) &&
        copyScreen(m_frame);
    if (copied)
        adopt();
    QPainter painter(&m_view);
    // A grab or a print is drawn whole; the window's own pixels within the frame's drawing
    // time, and what is left of them at the next frame.
    FrameClock &clock = FrameClock::instance();
    QBackingStore *store = m_view.backingStore();
    const bool paced = store && painter.paintEngine() &&
                       painter.paintEngine()->paintDevice() == store->paintDevice();
    // The window still shows the copy before a grab's: it is drawn from the new one too.
    if (copied && !paced)
        m_view.update();
    // Nothing is left to draw of the copy after a paint of all of it (in the window: a grab
    // leaves the window as it was).
    if (paced && whole)
        m_unpainted.clear();
    QElapsedTimer drawing;
    drawing.start();
    const qint64 budget = paced ? clock.drawingLeftNs() : 0;
    // Rows far apart (a scroll's new rows and the edges of the moved ones) are drawn on their
    // own, not with every row between them.
    bool finished = true;
    const auto enough = [&] { return paced && drawing.nsecsElapsed() >= budget; };
    const int cellHeight = m_cells.cellHeight();
    bool first = true;
    for (const QRect &area : region) {
        // The first area gets a band at least; the others only while there is time left.
        if (!finished || (!first && enough())) {
            finished = false;
            leaveRows(area.top() / cellHeight, area.bottom() / cellHeight);
            continue;
        }
        first = false;
        painter.setClipRect(area);
        finished = draw(painter, area, cursor, enough, paced);
    }
    if (paced)
        drawReachedRows(region);
    if (paced)
        clock.drew(drawing.nsecsElapsed());
    if (!m_unpainted.isEmpty())
        scheduleRepaint();
}

void FramePresenter::drawReachedRows(const QRegion &region)
{
    const int cellHeight = m_cells.cellHeight();
    for (int row = 0; row < int(m_reached.size()); ++row) {
        if (!std::exchange(m_reached[row], false))
            continue;
        // A row of the paint was drawn with the rows beside it, or is left for the next frame.
        const QRect pixels(0, row * cellHeight, m_view.width(),
                           row + 1 == m_frame.rows() ? m_view.height() - row * cellHeight
                                                     : cellHeight);
        if (!region.intersects(pixels))
            m_view.update(pixels);
    }
}

// Rows from first to last (of the shown copy) were left for the next frame.
void FramePresenter::leaveRows(int first, int last)
{
    if (m_unpainted.size() != m_frame.rows())
        m_unpainted = QList<bool>(m_frame.rows(), false);
    for (int row = qMax(0, first); row <= last && row < m_frame.rows(); ++row)
        m_unpainted[row] = true;
}

// The screen's background as drawn now: the bell's flash and a reverse-video screen swap it
// with the foreground.
QColor FramePresenter::background() const
{
    const bool flash = QDateTime::currentMSecsSinceEpoch() < m_flashUntil;
    return flash != m_frame.reverseVideo() ? m_colors.foreground() : m_colors.background();
}

// Draws area band by band, each as a paint of its own rows, and stops after a band when enough
// is drawn for now (enough()): the rows left keep their pixels until the next frame, which draws
// them (they are marked unpainted), and false is returned.
bool FramePresenter::draw(QPainter &painter, const QRect &area, const Cursor &cursor,
                          const std::function<bool()> &enough, bool paced)
{
    if (paced && m_drawn.size() != m_frame.rows()) {
        m_drawn = QList<TerminalRowPainter::Drawn>(m_frame.rows());
        m_reached = QList<bool>(m_frame.rows(), false);
    }
    const QColor background = this->background();
    const QColor selectionColor = m_view.palette().color(QPalette::Highlight);
    const int cellHeight = m_cells.cellHeight();
    const int columns = m_frame.rows() > 0 ? int(m_frame.line(0).cells.size()) : 1;
    // At most half the screen: every view of a window gets a band in each frame, and a small
    // view drawn whole in one would keep a window of many past the frame's drawing time.
    const int bandRows = qMax(1, qMin(CellsPerBand / qMax(1, columns), (m_frame.rows() + 1) / 2));
    // The area's rows; the last one takes the strip below the last row too.
    const int top = area.top() / cellHeight;
    const int bottom = qMin(area.bottom() / cellHeight, qMax(0, m_frame.rows() - 1));
    for (int from = top;; from += bandRows) {
        const int next = from + bandRows;
        const QRect band(area.left(), qMax(area.top(), from * cellHeight), area.width(),
                         (next > bottom ? area.bottom() + 1 : next * cellHeight) -
                             qMax(area.top(), from * cellHeight));
        painter.setClipRect(band);
        // Replaces what the last frame left, also with a translucent background.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(band, background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The rows beside the band too, in the order a whole screen is drawn in: a glyph
        // taller than its cell (a tight line spacing, a fallback font) reaches into them, and
        // the painter keeps to the band.
        const int last = qMin(m_frame.rows() - 1, qMin(next, bottom + 1));
        const int lastInBand = qMin(next - 1, bottom);
        for (int row = qMax(0, from - 1); row <= last; ++row) {
            const auto [selectedFrom, selectedTo] = selectedColumns(row);
            const TerminalRowPainter::Drawn drawn =
                m_cells.drawRow(painter, m_frame, row, row * cellHeight, m_colors, background,
                                selectionColor, selectedFrom, selectedTo);
            if (!paced || row < from || row > lastInBand)
                continue;
            // Drawn as it was: the rows beside it show what it reaches into already.
            const TerminalRowPainter::Drawn before = std::exchange(m_drawn[row], drawn);
            if (before.look == drawn.look)
                continue;
            const quint8 reached = before.reach | drawn.reach;
            if ((reached & ShapedRow::Above) && row > 0)
                m_reached[row - 1] = true;
            if ((reached & ShapedRow::Below) && row + 1 < m_frame.rows())
                m_reached[row + 1] = true;
        }
        const int cursorRow = m_frame.cursorRow();
        if (cursorRow >= from - 1 && cursorRow <= last)
            drawCursor(painter, cursor);
        if (next > bottom)
            return true;
        if (enough()) {
            leaveRows(next, bottom);
            return false;
        }
    }
}

// The columns of the selection on a row of the shown copy, from (inclusive) to (exclusive);
// none: (0, 0).
std::pair<int, int> FramePresenter::selectedColumns(int row) const
{
    const qint64 lineNumber = m_frame.top() + row;
    if (!m_frameHasSelection || lineNumber < m_selection.start().line ||
        lineNumber > m_selection.end().line)
        return {0, 0};
    const int from = lineNumber == m_selection.start().line ? m_selection.start().column : 0;
    const int to = lineNumber == m_selection.end().line ? m_selection.end().column
                                                        : std::numeric_limits<int>::max();
    return to <= from ? std::pair(0, 0) : std::pair(from, to);
}

TerminalPrefs::CursorStyle FramePresenter::shownCursor(const TerminalPrefs::CursorStyle &user) const
{
    using CursorShape = TerminalPrefs::CursorShape;
    const int requested = m_frame.cursorStyleRequest();
    if (requested == 0)
        return user;
    const CursorShape shape = requested <= 2   ? CursorShape::Block
                              : requested <= 4 ? CursorShape::Underline
                                               : CursorShape::Bar;
    return {shape, requested % 2 == 1};
}

// The cursor, on the live screen only.
void FramePresenter::drawCursor(QPainter &painter, const Cursor &cursor)
{
    const int row = m_frame.cursorRow();
    const TerminalPosition at = m_frame.cursor();
    using CursorShape = TerminalPrefs::CursorShape;
    const TerminalPrefs::CursorStyle style = shownCursor(cursor.style);
    if (!m_frame.cursorVisible() || row < 0 || (style.blink && !cursor.blinkOn && cursor.focused))
        return;
    const QRect box(at.column * m_cells.cellWidth(), row * m_cells.cellHeight(),
                    m_cells.cellWidth(), m_cells.cellHeight());
    if (!cursor.focused) {
        painter.setPen(m_colors.caret());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else if (style.shape == CursorShape::Bar) {
        painter.fillRect(box.left(), box.top(), 2, box.height(), m_colors.caret());
    } else if (style.shape == CursorShape::Underline) {
        painter.fillRect(box.left(), box.bottom() - 1, box.width(), 2, m_colors.caret());
    } else {
        painter.fillRect(box, m_colors.caret());
        const std::vector<TerminalCell> &cells = m_frame.line(row).cells;
        if (at.column >= 0 && at.column < int(cells.size()) && cells[size_t(at.column)].ch > U' ')
            m_cells.drawCell(painter, m_frame.cellText(row, at.column), m_colors.background(),
                             box.topLeft());
    }
}
