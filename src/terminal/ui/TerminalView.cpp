#include "terminal/ui/TerminalView.h"

#include "terminal/TerminalSession.h"
#include "terminal/ui/FrameClock.h"
#include "vt/TerminalPalette.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <limits>

namespace {

constexpr int ScrollBarShownMs = 1000; // after the view last scrolled

} // namespace

TerminalView::TerminalView(TerminalSession *session, QWidget *parent)
    : QWidget(parent), m_session(session), m_emulator(session->emulator().get()),
      m_selection(*m_emulator), m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_scrollBarHide(new QTimer(this)), m_blink(new QTimer(this)), m_presenter(*this),
      m_keys(*this), m_mouse(*this), m_links(*this)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    m_requestedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_painter.setFont(m_requestedFont, 1.0);

    connect(&FrameClock::instance(), &FrameClock::tick, this, [this] { m_presenter.tick(); });
    m_blink->setInterval(500);
    // Runs while the view has the focus: the program may ask for a blinking cursor.
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkOn = !m_blinkOn;
        const int row = m_presenter.frame().cursorRow();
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
        pinTop(m_presenter.frame().firstLine() + value, m_presenter.frame().screenTop());
        revealScrollBar();
        m_presenter.redrawAll();
    });

    connect(session, &TerminalSession::outputArrived, this,
            [this] { m_presenter.scheduleRepaint(); });
    connect(session, &TerminalSession::frameReady, this, [this] { m_presenter.frameReady(); });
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
    m_presenter.redrawAll();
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
    const int requested = m_presenter.frame().cursorStyleRequest();
    return requested == 0   ? m_cursorShape
           : requested <= 2 ? CursorShape::Block
           : requested <= 4 ? CursorShape::Underline
                            : CursorShape::Bar;
}

bool TerminalView::cursorBlinks() const
{
    const int requested = m_presenter.frame().cursorStyleRequest();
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
    m_presenter.redrawAll();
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
    return {m_presenter.frame().firstLine(), m_presenter.frame().screenTop()};
}

void TerminalView::scrollBack(int lines)
{
    const auto [first, live] = scrollRange();
    const qint64 top = m_pinnedTop ? qBound(first, *m_pinnedTop, live) : live;
    pinTop(qBound(first, top - lines, live), live);
    revealScrollBar();
    m_presenter.redrawAll();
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
    const ScreenCopy &frame = m_presenter.frame();
    const qint64 first = frame.firstLine();
    m_scrollBar->setRange(0, int(frame.screenTop() - first));
    m_scrollBar->setPageStep(frame.rows());
    m_scrollBar->setValue(int(frame.top() - first));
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
    m_presenter.paint(event->region());
}

void TerminalView::drawRows(QPainter &painter, int first, int last, const QColor &background,
                            const QColor &selectionColor)
{
    const ScreenCopy &frame = m_presenter.frame();
    const int cellHeight = m_painter.cellHeight();
    for (int row = first; row <= last; ++row) {
        const auto [selectedFrom, selectedTo] = selectedColumns(row);
        m_painter.drawRow(painter, frame, row, row * cellHeight, m_colors, background,
                          selectionColor, selectedFrom, selectedTo);
    }
    const int cursorRow = frame.cursorRow();
    if (cursorRow >= first && cursorRow <= last)
        drawCursor(painter);
}

QColor TerminalView::screenBackground() const
{
    const bool flash = QDateTime::currentMSecsSinceEpoch() < m_flashUntil;
    return flash != m_presenter.frame().reverseVideo() ? m_colors.foreground()
                                                       : m_colors.background();
}

bool TerminalView::paintsEveryPixel() const
{
    return m_colors.background().alpha() == 255 && m_colors.foreground().alpha() == 255 &&
           QDateTime::currentMSecsSinceEpoch() >= m_flashUntil + 20;
}

int TerminalView::drawnWidth() const
{
    return m_scrollBar->isVisible() ? m_scrollBar->x() : width();
}

// The columns of the selection on a row of the shown copy, from (inclusive) to (exclusive);
// none: (0, 0).
std::pair<int, int> TerminalView::selectedColumns(int row) const
{
    const qint64 lineNumber = m_presenter.frame().top() + row;
    if (!m_presenter.showsSelection() || lineNumber < m_selection.start().line ||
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
    const ScreenCopy &frame = m_presenter.frame();
    const int row = frame.cursorRow();
    const TerminalPosition cursor = frame.cursor();
    using CursorShape = TerminalPrefs::CursorShape;
    const CursorShape shape = cursorShape();
    if (!frame.cursorVisible() || row < 0 || (cursorBlinks() && !m_blinkOn && hasFocus()))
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
        const std::vector<TerminalCell> &cells = frame.line(row).cells;
        if (cursor.column >= 0 && cursor.column < int(cells.size()) &&
            cells[size_t(cursor.column)].ch > U' ')
            m_painter.drawCell(painter, frame.cellText(row, cursor.column), m_colors.background(),
                               box.topLeft());
    }
}

// --- keyboard -------------------------------------------------------------------------------

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (!m_keys.press(event))
        QWidget::keyPressEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    m_keys.inputMethod(event);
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
    m_presenter.redrawAll();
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
    if (event->type() == QEvent::ToolTip) {
        m_mouse.rest(*static_cast<QHelpEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride &&
        TerminalKeys::takesBeforeShortcuts(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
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
    m_presenter.redrawAll();
    return true;
}

// --- mouse ---------------------------------------------------------------------------------

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    m_mouse.press(event);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_mouse.doubleClick(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse.move(event);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    m_mouse.release(event);
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    m_mouse.wheel(event);
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu && !m_mouse.reportsTo(event->modifiers()))
        m_menu->exec(event->globalPos());
}
