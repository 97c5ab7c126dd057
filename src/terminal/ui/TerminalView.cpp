#include "terminal/ui/TerminalView.h"

#include "platform/Shortcuts.h"
#include "platform/Text.h"
#include "platform/ui/OutsideText.h"
#include "terminal/LinkPolicy.h"
#include "terminal/ScreenMove.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/FrameClock.h"
#include "vt/TerminalPalette.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalSearch.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

constexpr int ScrollBarShownMs = 1000; // after the view last scrolled
// A paint draws its rows in bands of about this many cells (a fraction of a millisecond),
// and stops between two when the frame's drawing time is used up (FrameClock).
constexpr int CellsPerBand = 3000;

} // namespace

TerminalView::TerminalView(TerminalSession *session, QWidget *parent)
    : QWidget(parent), m_session(session), m_emulator(session->emulator().get()),
      m_selection(*m_emulator), m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_scrollBarHide(new QTimer(this)), m_blink(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    m_requestedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_painter.setFont(m_requestedFont, 1.0);

    connect(&FrameClock::instance(), &FrameClock::tick, this, [this] {
        if (std::exchange(m_frameWanted, false))
            refresh();
    });
    m_blink->setInterval(500);
    // Runs while the view has the focus: the program may ask for a blinking cursor.
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkOn = !m_blinkOn;
        const int row = m_frame.cursorRow();
        if (cursorBlinks() && row >= 0)
            update(0, row * m_painter.cellHeight(), width(), m_painter.cellHeight());
    });
    m_scrollBar->setCursor(Qt::ArrowCursor);
    // Scroll bars show only while scrolling: the rest of the time the view's own background
    // fills the bar's strip, and a pane costs no scroll bar to draw.
    m_scrollBar->hide();
    m_scrollBarHide->setSingleShot(true);
    m_scrollBarHide->setInterval(ScrollBarShownMs);
    connect(m_scrollBarHide, &QTimer::timeout, this, [this] {
        if (m_scrollBar->isSliderDown() ||
            m_scrollBar->rect().contains(m_scrollBar->mapFromGlobal(QCursor::pos())))
            m_scrollBarHide->start();
        else
            m_scrollBar->hide();
    });
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar's range is the shown copy's.
        pinTop(m_frame.firstLine() + value, m_frame.screenTop());
        revealScrollBar();
        redrawAll();
    });

    connect(session, &TerminalSession::outputArrived, this, &TerminalView::scheduleRepaint);
    connect(session, &TerminalSession::frameReady, this, &TerminalView::frameReady);
    connect(session, &TerminalSession::bell, this, &TerminalView::ring);
    connect(session, &TerminalSession::clipboardWriteRequested, this, [](const QByteArray &text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    });
    // The session may have output already: the first paint copies it.
}

TerminalView::~TerminalView() = default;

void TerminalView::send(const QString &text)
{
    m_pinnedTop.reset();
    m_session->send(text);
}

// The screen is drawn at the display's frames, however often output comes.
void TerminalView::scheduleRepaint()
{
    if (std::exchange(m_frameWanted, true))
        return;
    FrameClock::instance().request(screen() ? screen()->refreshRate() : 0);
}

void TerminalView::refresh()
{
    if (m_frameStale) {
        m_copyReady = false; // made before the view changed: no longer what it shows
        update();            // the whole screen is copied and drawn anyway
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
    if (m_session->generation() == m_frame.generation())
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

void TerminalView::frameReady()
{
    if (!m_session->takeFrame(m_nextFrame))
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
        update();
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
void TerminalView::present()
{
    bool mayMove = canMoveRows();
    if (mayMove) {
        // Pixels are moved only when every one shows the last copy: what is still to be
        // painted is painted first (Qt moves what the view itself asked to be painted along
        // with the pixels, but not what another widget left behind). In a tick of the frame
        // clock that was done as it began, and the views before this one asked only for their
        // own areas: the window is painted once for all its views, not once for each.
        if (!FrameClock::instance().inTick())
            QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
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
        update();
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
void TerminalView::updateRows(const QList<bool> &rows)
{
    m_unpainted.clear();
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
        const int bottom = j == m_frame.rows() ? height() : j * m_painter.cellHeight();
        update(0, i * m_painter.cellHeight(), width(), bottom - i * m_painter.cellHeight());
        i = j;
    }
}

// Where the view's own pixels end: a scroll bar that shows draws its strip itself.
int TerminalView::drawnWidth() const
{
    return m_scrollBar->isVisible() ? m_scrollBar->x() : width();
}

// Pixels can only be moved where the view paints every one of them itself: not through a
// translucent background, nor while the bell flashes.
bool TerminalView::canMoveRows() const
{
    return isVisible() && updatesEnabled() && m_unpainted.isEmpty() &&
           m_colors.background().alpha() == 255 && m_colors.foreground().alpha() == 255 &&
           QDateTime::currentMSecsSinceEpoch() >= m_flashUntil + 20 &&
           m_nextFrame.rows() == m_frame.rows() &&
           m_frame.rows() * m_painter.cellHeight() <= height();
}

void TerminalView::moveRows(QList<bool> &dirty)
{
    std::optional<std::pair<qint64, qint64>> selected;
    if (!m_selection.isEmpty())
        selected = std::pair(m_selection.start().line, m_selection.end().line);
    const ScreenMove move = ScreenMove::find(m_nextFrame, m_frame, selected);
    if (move.isEmpty())
        return;
    const int top = qMin(move.first, move.first + move.shift);
    const int bottom = qMax(move.last, move.last + move.shift) + 1;
    scroll(0, -move.shift * m_painter.cellHeight(),
           QRect(0, top * m_painter.cellHeight(), drawnWidth(),
                 (bottom - top) * m_painter.cellHeight()));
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

void TerminalView::redrawAll()
{
    m_frameStale = true;
    update();
}

// Copies what the view shows into frame: the live screen, or the lines it is scrolled back
// to. While the parser is at work it makes the copy, so a frame never waits for it: false,
// and frameReady brings the copy.
bool TerminalView::copyScreen(ScreenCopy &frame)
{
    return m_session->copyScreen(frame, m_pinnedTop);
}

// What goes with a new copy: the selection's look and the scroll bar follow it.
void TerminalView::adopt()
{
    m_frameStale = false;
    m_frameHasSelection = !m_selection.isEmpty() &&
                          m_selection.start().line >= m_frame.firstLine() &&
                          m_selection.end().line <= m_frame.endLine();
    syncScrollBar();
}

// --- look -------------------------------------------------------------------------------

void TerminalView::setTerminalFont(const QFont &font)
{
    m_requestedFont = font;
    QFont cells = font;
    cells.setStyleHint(QFont::TypeWriter);
    cells.setKerning(false);
    m_painter.setFont(cells, m_painter.lineSpacing());
    fitToSize();
    update();
}

void TerminalView::setLineSpacing(double spacing)
{
    m_painter.setFont(m_painter.font(), spacing);
    fitToSize();
    update();
}

void TerminalView::setColors(const QColor &foreground, const QColor &background,
                             const QColor &caret)
{
    m_colors.setColors(foreground, background, caret);
    m_painter.forgetRows();
    update();
}

void TerminalView::setAnsiColors(const QList<QColor> &colors)
{
    m_colors.setAnsiColors(colors);
    m_painter.forgetRows();
    update();
}

void TerminalView::setCursorStyle(TerminalPrefs::CursorShape shape, bool blink)
{
    m_cursorShape = shape;
    m_cursorBlink = blink;
    m_blinkOn = true;
    update();
}

void TerminalView::setScrollback(int lines)
{
    const TerminalSession::Lock locked = m_session->lock();
    m_emulator->setScrollbackLimit(qMax(0, lines));
    redrawAll();
}

void TerminalView::setBellStyle(bool sound, bool flash)
{
    m_bellSound = sound;
    m_bellFlash = flash;
}

void TerminalView::setContextMenu(QMenu *menu)
{
    m_menu = menu;
}

// The program's choice (DECSCUSR 1-6: block, underline, bar, each blinking or steady), else
// the user's.
TerminalPrefs::CursorShape TerminalView::cursorShape() const
{
    using CursorShape = TerminalPrefs::CursorShape;
    const int requested = m_frame.cursorStyleRequest();
    return requested == 0   ? m_cursorShape
           : requested <= 2 ? CursorShape::Block
           : requested <= 4 ? CursorShape::Underline
                            : CursorShape::Bar;
}

bool TerminalView::cursorBlinks() const
{
    const int requested = m_frame.cursorStyleRequest();
    return requested == 0 ? m_cursorBlink : requested % 2 == 1;
}

void TerminalView::ring()
{
    if (m_bellSound)
        QApplication::beep();
    if (m_bellFlash) {
        m_flashUntil = QDateTime::currentMSecsSinceEpoch() + 120;
        update();
        QTimer::singleShot(130, this, qOverload<>(&QWidget::update));
    }
}

// --- geometry -----------------------------------------------------------------------------

void TerminalView::resizeEvent(QResizeEvent *)
{
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    fitToSize();
}

void TerminalView::fitToSize()
{
    const int usable = width() - m_scrollBar->sizeHint().width();
    const int columns = qMax(2, usable / m_painter.cellWidth());
    const int rows = qMax(1, height() / m_painter.cellHeight());
    const TerminalSession::Lock locked = m_session->lock();
    if (columns == m_emulator->columns() && rows == m_emulator->rows())
        return;
    m_painter.setScreenSize(rows, columns);
    // Rewrapping renumbers the lines: a view scrolled back stays as far back.
    const int back = scrolledBack();
    m_session->resize(rows, columns);
    if (m_pinnedTop)
        m_pinnedTop = qMax(m_emulator->firstLine(), m_emulator->screenTop() - back);
    m_selection.clear();
    redrawAll();
}

// The cell under a point of the widget, as (column, row); rows and columns past the screen
// are left for the emulator to clamp.
QPoint TerminalView::cellAt(const QPointF &position) const
{
    return {int(position.x()) / m_painter.cellWidth(), int(position.y()) / m_painter.cellHeight()};
}

void TerminalView::pinTop(qint64 top, qint64 live)
{
    if (top >= live)
        m_pinnedTop.reset();
    else
        m_pinnedTop = top;
}

// Reads the emulator: its callers hold the session's lock.
qint64 TerminalView::topLine() const
{
    const qint64 live = m_emulator->screenTop();
    if (!m_pinnedTop)
        return live;
    return qBound(m_emulator->firstLine(), *m_pinnedTop, live);
}

int TerminalView::scrolledBack() const
{
    const TerminalSession::Lock locked = m_session->lock();
    return int(m_emulator->screenTop() - topLine());
}

// The lines the view can show, from the scrollback's first to the live screen's: as they are
// now when the parser is not at work, else as the shown copy has them (scrolling never waits
// for the parser).
std::pair<qint64, qint64> TerminalView::scrollRange() const
{
    const TerminalSession::Lock locked = m_session->tryLock();
    if (locked.owns_lock())
        return {m_emulator->firstLine(), m_emulator->screenTop()};
    return {m_frame.firstLine(), m_frame.screenTop()};
}

void TerminalView::scrollBack(int lines)
{
    const auto [first, live] = scrollRange();
    const qint64 top = m_pinnedTop ? qBound(first, *m_pinnedTop, live) : live;
    pinTop(qBound(first, top - lines, live), live);
    revealScrollBar();
    redrawAll();
}

void TerminalView::revealScrollBar()
{
    if (const auto [first, live] = scrollRange(); first >= live)
        return;
    m_scrollBar->show();
    m_scrollBarHide->start();
}

// As the last copy of the screen shows it.
void TerminalView::syncScrollBar()
{
    const QSignalBlocker blocker(m_scrollBar);
    const qint64 first = m_frame.firstLine();
    m_scrollBar->setRange(0, int(m_frame.screenTop() - first));
    m_scrollBar->setPageStep(m_frame.rows());
    m_scrollBar->setValue(int(m_frame.top() - first));
}

TerminalPoint TerminalView::pointAt(const QPointF &position) const
{
    const int row = qBound(0, int(position.y()) / m_painter.cellHeight(), m_emulator->rows() - 1);
    const int column = qBound(0, int(position.x()) / m_painter.cellWidth(), m_emulator->columns());
    return {topLine() + row, column};
}

// --- drawing --------------------------------------------------------------------------------

void TerminalView::paintEvent(QPaintEvent *event)
{
    // A paint of the whole view shows the screen as it is now (a grab, a new window), or the
    // last copy until the parser's comes; one of some rows shows the copy those rows were
    // found changed in, so every row on the screen comes from one copy.
    // Whole by its region, not its bounding rectangle: Qt gathers the rows asked for in one
    // paint, and rows far apart (the top and the bottom one) span the view with the rows
    // between them left out.
    const QRegion &region = event->region();
    const bool whole = (QRegion(0, 0, drawnWidth(), height()) - region).isEmpty();
    const bool copied =
        (m_frameStale || (whole && m_session->generation() != m_frame.generation())) &&
        copyScreen(m_frame);
    if (copied)
        adopt();
    QPainter painter(this);
    // A grab or a print is drawn whole; the window's own pixels within the frame's drawing
    // time, and what is left of them at the next frame.
    FrameClock &clock = FrameClock::instance();
    QBackingStore *store = backingStore();
    const bool paced = store && painter.paintEngine() &&
                       painter.paintEngine()->paintDevice() == store->paintDevice();
    // The window still shows the copy before a grab's: it is drawn from the new one too.
    if (copied && !paced)
        update();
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
    bool first = true;
    for (const QRect &area : region) {
        // The first area gets a band at least; the others only while there is time left.
        if (!finished || (!first && enough())) {
            finished = false;
            leaveRows(area.top() / m_painter.cellHeight(), area.bottom() / m_painter.cellHeight());
            continue;
        }
        first = false;
        painter.setClipRect(area);
        finished = draw(painter, area, enough);
    }
    if (paced)
        clock.drew(drawing.nsecsElapsed());
    if (!m_unpainted.isEmpty())
        scheduleRepaint();
}

// Rows from first to last (of the shown copy) were left for the next frame.
void TerminalView::leaveRows(int first, int last)
{
    if (m_unpainted.size() != m_frame.rows())
        m_unpainted = QList<bool>(m_frame.rows(), false);
    for (int row = qMax(0, first); row <= last && row < m_frame.rows(); ++row)
        m_unpainted[row] = true;
}

// Draws area band by band, each as a paint of its own rows, and stops after a band when enough
// is drawn for now (enough()): the rows left keep their pixels until the next frame, which draws
// them (they are marked unpainted), and false is returned.
bool TerminalView::draw(QPainter &painter, const QRect &area, const std::function<bool()> &enough)
{
    const bool flash = QDateTime::currentMSecsSinceEpoch() < m_flashUntil;
    const QColor background =
        flash != m_frame.reverseVideo() ? m_colors.foreground() : m_colors.background();
    const QColor selectionColor = palette().color(QPalette::Highlight);
    const int cellHeight = m_painter.cellHeight();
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
        for (int row = qMax(0, from - 1); row <= last; ++row) {
            const auto [selectedFrom, selectedTo] = selectedColumns(row);
            m_painter.drawRow(painter, m_frame, row, row * cellHeight, m_colors, background,
                              selectionColor, selectedFrom, selectedTo);
        }
        const int cursorRow = m_frame.cursorRow();
        if (cursorRow >= from - 1 && cursorRow <= last)
            drawCursor(painter);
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
std::pair<int, int> TerminalView::selectedColumns(int row) const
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

// The cursor, on the live screen only.
void TerminalView::drawCursor(QPainter &painter)
{
    const int row = m_frame.cursorRow();
    const TerminalPosition cursor = m_frame.cursor();
    using CursorShape = TerminalPrefs::CursorShape;
    const CursorShape shape = cursorShape();
    if (!m_frame.cursorVisible() || row < 0 || (cursorBlinks() && !m_blinkOn && hasFocus()))
        return;
    const QRect box(cursor.column * m_painter.cellWidth(), row * m_painter.cellHeight(),
                    m_painter.cellWidth(), m_painter.cellHeight());
    if (!hasFocus()) {
        painter.setPen(m_colors.caret());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else if (shape == CursorShape::Bar) {
        painter.fillRect(box.left(), box.top(), 2, box.height(), m_colors.caret());
    } else if (shape == CursorShape::Underline) {
        painter.fillRect(box.left(), box.bottom() - 1, box.width(), 2, m_colors.caret());
    } else {
        painter.fillRect(box, m_colors.caret());
        const std::vector<TerminalCell> &cells = m_frame.line(row).cells;
        if (cursor.column >= 0 && cursor.column < int(cells.size()) &&
            cells[size_t(cursor.column)].ch > U' ')
            m_painter.drawCell(painter, m_frame.cellText(row, cursor.column), m_colors.background(),
                               box.topLeft());
    }
}

// --- keyboard -------------------------------------------------------------------------------

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const QKeySequence pressed = Shortcuts::pressed(event);
    if (pressed == Shortcuts::Copy) {
        copy();
        return;
    }
    if (pressed == Shortcuts::Paste || pressed == Shortcuts::PasteSelection) {
        paste();
        return;
    }
    if (pressed == Shortcuts::ScrollPageUp || pressed == Shortcuts::ScrollPageDown) {
        const int page = qMax(1, height() / m_painter.cellHeight() - 1);
        scrollBack(pressed == Shortcuts::ScrollPageUp ? page : -page);
        return;
    }
    if (m_session->keyPress(key, mods, event->text(), m_altAsMeta)) {
        m_pinnedTop.reset();
        m_blinkOn = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        send(event->commitString());
    event->accept();
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the program
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    m_session->setFocused(true);
    m_blink->start();
    QWidget::focusInEvent(event);
    update();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    m_session->setFocused(false);
    m_blink->stop();
    QWidget::focusOutEvent(event);
    update();
}

// --- clipboard and find ---------------------------------------------------------------------

QString TerminalView::selectedText() const
{
    const TerminalSession::Lock locked = m_session->lock();
    return m_selection.isEmpty() || m_selection.isStale() ? QString() : m_selection.text();
}

void TerminalView::copy()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalView::paste()
{
    pasteText(QGuiApplication::clipboard()->text());
}

void TerminalView::selectAll()
{
    {
        const TerminalSession::Lock locked = m_session->lock();
        qint64 last = m_emulator->endLine() - 1;
        while (last > m_emulator->firstLine() && m_emulator->lineAt(last).usedLength() == 0)
            --last;
        m_selection.select({m_emulator->firstLine(), 0}, {last, m_emulator->columns()});
    }
    redrawAll();
    // As a selection made with the mouse.
    const QString text = selectedText();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        selectionChanged();
    }
}

bool TerminalView::canEdit(Action action) const
{
    switch (action) {
    case Action::Copy:
        return !selectedText().isEmpty();
    case Action::Paste:
        return !QGuiApplication::clipboard()->text().isEmpty();
    case Action::SelectAll:
        return true;
    default:
        return false;
    }
}

void TerminalView::edit(Action action)
{
    if (action == Action::Copy)
        copy();
    else if (action == Action::Paste)
        paste();
    else if (action == Action::SelectAll)
        selectAll();
}

void TerminalView::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    m_pinnedTop.reset();
    m_session->paste(text);
}

bool TerminalView::event(QEvent *event)
{
    // A link from the program shows where it really goes while the pointer rests on it.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const TerminalSession::Lock locked = m_session->tryLock(); // none over a busy terminal
        const auto link = !locked.owns_lock() || reportsMouse(QGuiApplication::keyboardModifiers())
                              ? std::nullopt
                              : linkAt(help->pos());
        if (link && link->fromProgram)
            QToolTip::showText(help->globalPos(), Text::literalToolTip(link->target), this,
                               link->area);
        else
            QToolTip::hideText();
        return true;
    }
    // Keys the terminal takes come to it before any window shortcut: plain Ctrl keys belong
    // to the program, and the view's own Ctrl+Shift keys are handled here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        const QKeySequence pressed = Shortcuts::pressed(key);
        const bool programKey = (mods & (Qt::ControlModifier | Qt::AltModifier)) &&
                                !(mods & Qt::ShiftModifier) && !Shortcuts::passesTerminal(pressed);
        if (programKey || Shortcuts::programKeeps(pressed) || pressed == Shortcuts::Copy ||
            pressed == Shortcuts::Paste || pressed == Shortcuts::UndoInLine ||
            pressed == Shortcuts::ClearLine) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TerminalView::find(const QString &text, bool forward)
{
    if (text.isEmpty())
        return false;
    // Matches are found strictly after (or before) this point: the current match's start,
    // or just before the first visible cell.
    const TerminalSession::Lock locked = m_session->lock();
    const TerminalPoint from = !m_selection.isEmpty() ? m_selection.start()
                               : forward              ? TerminalPoint{topLine(), -1}
                                                      : TerminalPoint{m_emulator->endLine(), 0};
    const auto match = TerminalSearch::find(*m_emulator, text, from, forward);
    if (!match)
        return false;
    m_selection.select(match->start, match->end);
    if (match->start.line < topLine() || match->start.line >= topLine() + m_emulator->rows()) {
        pinTop(qMax(m_emulator->firstLine(), match->start.line - m_emulator->rows() / 2),
               m_emulator->screenTop());
        revealScrollBar();
    }
    redrawAll();
    return true;
}

// --- mouse ----------------------------------------------------------------------------------

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Shift always selects, as in other terminals.
    if (!m_mouseReporting || (modifiers & Qt::ShiftModifier))
        return false;
    // The program's wish as it is now, or as the screen shows it while the parser is at work
    // (a click just after the program changed its mind goes by what the user saw).
    const TerminalSession::Lock locked = m_session->tryLock();
    return locked.owns_lock() ? m_emulator->mouseMode() != TerminalEmulator::MouseMode::None
                              : m_frame.mouseReported();
}

namespace {
int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}
} // namespace

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers()) && buttonNumber(event->button())) {
        const QPoint cell = cellAt(at);
        m_session->mouseButton(buttonNumber(event->button()), true, cell.y(), cell.x(),
                               event->modifiers());
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const TerminalSession::Lock locked = m_session->lock(); // a selection reads the buffer
    m_pressAt = at;
    const bool triple = QDateTime::currentMSecsSinceEpoch() - m_lastDoubleClick <
                        QApplication::doubleClickInterval();
    m_selection.start(pointAt(at),
                      triple ? TerminalSelection::Mode::Line : TerminalSelection::Mode::Character);
    m_selecting = true;
    redrawAll();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (reportsMouse(event->modifiers()) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const TerminalSession::Lock locked = m_session->lock();
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    m_selection.start(pointAt(event->position()), TerminalSelection::Mode::Word);
    m_selecting = true;
    redrawAll();
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers())) {
        const QPoint cell = cellAt(at);
        m_session->mouseMove(cell.y(), cell.x(), event->modifiers());
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        const TerminalSession::Lock locked = m_session->lock();
        if (at.y() < 0)
            scrollBack(1);
        else if (at.y() > height())
            scrollBack(-1);
        m_selection.extend(pointAt(at));
        redrawAll();
        return;
    }
    // The pointer on the bar's strip brings the bar out, to be dragged.
    if (at.x() >= width() - m_scrollBar->sizeHint().width())
        revealScrollBar();
    // A pointer moving over a busy terminal leaves the link under it for its next move.
    const TerminalSession::Lock locked = m_session->tryLock();
    if (locked.owns_lock())
        setCursor(linkArmed(event->modifiers()) && linkAt(at) ? Qt::PointingHandCursor
                                                              : Qt::IBeamCursor);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers()) && buttonNumber(event->button())) {
        const QPoint cell = cellAt(at);
        m_session->mouseButton(buttonNumber(event->button()), false, cell.y(), cell.x(),
                               event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    const bool click = m_pressAt && (at - *m_pressAt).manhattanLength() < 3;
    m_pressAt.reset();
    if (click && m_selection.isEmpty()) {
        m_selection.clear();
        redrawAll();
        if (linkArmed(event->modifiers())) {
            if (const auto link = linkAt(at))
                openLink(link->target, link->shown);
        }
        return;
    }
    if (!m_selection.isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        selectionChanged();
    }
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 40;
    if (steps == 0)
        return;
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers())) {
        for (int i = 0; i < qAbs(steps); ++i) {
            const QPoint cell = cellAt(at);
            m_session->mouseButton(steps > 0 ? 4 : 5, true, cell.y(), cell.x(), event->modifiers());
        }
        return;
    }
    scrollBack(steps);
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu && !reportsMouse(event->modifiers()))
        m_menu->exec(event->globalPos());
}

// Whether a click opens a link: always with hover highlighting, with Ctrl held otherwise.
bool TerminalView::linkArmed(Qt::KeyboardModifiers modifiers) const
{
    return m_linkHighlight != LinkHighlight::Modifier || (modifiers & Qt::ControlModifier);
}

std::optional<TerminalView::Link> TerminalView::linkAt(const QPointF &position) const
{
    const TerminalSession::Lock locked = m_session->lock();
    const TerminalPoint point = pointAt(position);
    const int column = qMin(int(position.x()) / m_painter.cellWidth(), m_emulator->columns() - 1);
    const auto link = TerminalLinks::at(*m_emulator, point.line, column, m_linkMode);
    if (!link)
        return std::nullopt;
    const int top = qBound(0, int(position.y()) / m_painter.cellHeight(), m_emulator->rows() - 1) *
                    m_painter.cellHeight();
    const QRect area(link->first * m_painter.cellWidth(), top,
                     (link->last - link->first + 1) * m_painter.cellWidth(),
                     m_painter.cellHeight());
    return Link{link->target, link->shown, link->fromProgram, area};
}

void TerminalView::openLink(const QString &target, const QString &shown)
{
    const std::optional<QUrl> address = LinkPolicy::openable(target);
    if (!address)
        return;
    if (!LinkPolicy::showsOtherTarget(shown, target)) {
        QDesktopServices::openUrl(*address);
        return;
    }
    // The text on screen says one thing; the address it opens is shown before it opens.
    QMessageBox *sheet =
        OutsideText::messageBox(QMessageBox::Question, tr("Open Link"), tr("Open this address?"),
                                address->toString(QUrl::FullyEncoded), window());
    sheet->setObjectName(QStringLiteral("openLink"));
    QAbstractButton *openButton = sheet->addButton(tr("Open"), QMessageBox::AcceptRole);
    sheet->addButton(QMessageBox::Cancel);
    sheet->setDefaultButton(qobject_cast<QPushButton *>(openButton));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QMessageBox::finished, this, [sheet, openButton, url = *address] {
        if (sheet->clickedButton() == openButton)
            QDesktopServices::openUrl(url);
    });
    sheet->open();
}
