/*
 * Joins a terminal session to a Qt widget. Session signals and the frame clock drive m_shown,
 * which paints the screen, while key and mouse events go to m_keys and m_mouse, whose outcomes
 * come back here as copy, paste or selection work. Font, spacing and size changes meet in
 * fitToSize(), which turns pixels into a grid of cells and resizes the session. The emulator is
 * shared with the session's threads, so the methods that read or change it here first take the
 * session's lock.
 */
#include "terminal/ui/TerminalView.h"

#include "terminal/TerminalSession.h"
#include "terminal/ui/FrameClock.h"
#include "vt/TerminalSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

// The parts hold on to one another, so the member order in the header matters: m_shown is built
// from the selection, painter, colours and scroll bar, and m_links, m_mouse and m_keys are built
// from m_shown. m_emulator is a plain pointer that outlives the locked handle it was read from,
// hence the separate locks taken later.
TerminalView::TerminalView(TerminalSession *session, QWidget *parent)
    : QWidget(parent), m_session(session), m_emulator(session->emulator().get()),
      m_selection(*m_emulator), m_blink(new QTimer(this)), m_scrollBar(*this),
      m_shown(*this, *session, m_selection, m_painter, m_colors, m_scrollBar),
      m_links(*this, *session, m_shown, m_painter),
      m_mouse(*this, *session, m_selection, m_shown, m_links, m_scrollBar),
      m_keys(*this, *session, m_shown, m_painter)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt no longer clears the background before a paint, so paintEvent() has to cover the whole
    // exposed region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is down, and m_mouse.move() would miss
    // plain hovering.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    m_requestedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_painter.setFont(m_requestedFont, 1.0);

    connect(&FrameClock::instance(), &FrameClock::tick, this, [this] { m_shown.tick(); });
    m_blink->setInterval(500);
    // Runs while the view has the focus: the program may ask for a blinking cursor.
    connect(m_blink, &QTimer::timeout, this, [this] {
        // The phase flips whether or not the cursor blinks; only the repaint depends on it, and it
        // is limited to the cursor's row. Row 5 with cells 18 high repaints the strip from y = 90
        // to 108. A negative row means there is nothing to repaint.
        m_blinkOn = !m_blinkOn;
        const int row = m_shown.frame().cursorRow();
        if (m_shown.shownCursor(cursorStyle()).blink && row >= 0)
            update(0, row * m_painter.cellHeight(), width(), m_painter.cellHeight());
    });
    connect(m_scrollBar.bar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The bar's range is the shown copy's.
        m_shown.pinTop(m_shown.frame().firstLine() + value, m_shown.frame().screenTop());
        m_shown.revealScrollBar();
        m_shown.redrawAll();
    });

    // With this as the receiver, a signal raised on another thread is queued to the view's thread,
    // so these handlers may touch widgets.
    connect(session, &TerminalSession::outputArrived, this, [this] { m_shown.scheduleRepaint(); });
    connect(session, &TerminalSession::frameReady, this, [this] { m_shown.frameReady(); });
    connect(session, &TerminalSession::bell, this, &TerminalView::ring);
    connect(session, &TerminalSession::clipboardWriteRequested, this, [](const QByteArray &text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    });
    // The session may have output already: the first paint copies it.
}

TerminalView::~TerminalView() = default;

void TerminalView::send(const QString &text)
{
    m_shown.follow();
    m_session->send(text);
}

// --- look -------------------------------------------------------------------------------

void TerminalView::setTerminalFont(const QFont &font)
{
    m_requestedFont = font;
    QFont cells = font;
    // The hint steers Qt to a fixed-width substitute if the font is missing. Kerning would move
    // glyphs off their cell columns, so it is turned off. Only the copy is changed;
    // m_requestedFont keeps what the caller gave.
    cells.setStyleHint(QFont::TypeWriter);
    cells.setKerning(false);
    m_painter.setFont(cells, m_painter.lineSpacing());
    fitToSize();
    // Needed even after fitToSize(), which returns early when the new cells give the same number
    // of rows and columns.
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
    // Rows the painter remembers were drawn in the old colours; a repaint alone could show them
    // again.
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
    // Starts in the lit phase, so the new shape is visible at once.
    m_blinkOn = true;
    update();
}

void TerminalView::setScrollback(int lines)
{
    const TerminalSession::Lock locked = m_session->lock();
    // A negative limit becomes 0, which is no scrollback.
    m_emulator->setScrollbackLimit(qMax(0, lines));
    m_shown.redrawAll();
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

void TerminalView::ring()
{
    if (m_bellSound)
        QApplication::beep();
    if (m_bellFlash) {
        m_shown.flash(120);
        update();
        // The second repaint comes 10 ms after the 120 ms flash has run out, so it draws the view
        // without it.
        QTimer::singleShot(130, this, qOverload<>(&QWidget::update));
    }
}

// --- geometry -----------------------------------------------------------------------------

void TerminalView::resizeEvent(QResizeEvent *)
{
    // The bar is placed first because fitToSize() subtracts its strip from the width.
    m_scrollBar.place();
    fitToSize();
}

// Partial cells are dropped: 815 pixels less a 15 pixel strip, with cells 8 wide, give 100
// columns, and a height of 610 with cells 18 high gives 33 rows. The grid never goes below 2
// columns by 1 row, however small the widget.
void TerminalView::fitToSize()
{
    const int usable = width() - m_scrollBar.stripWidth();
    const int columns = qMax(2, usable / m_painter.cellWidth());
    const int rows = qMax(1, height() / m_painter.cellHeight());
    // Held from the comparison to the end, so the size compared, the scroll distance and the
    // resize all belong to one state of the emulator.
    const TerminalSession::Lock locked = m_session->lock();
    if (columns == m_emulator->columns() && rows == m_emulator->rows())
        return;
    m_painter.setScreenSize(rows, columns);
    // Rewrapping renumbers the lines: a view scrolled back stays as far back.
    const int back = scrolledBack();
    m_session->resize(rows, columns);
    m_shown.stayBack(back);
    // The selection's points are line numbers from before the rewrap and would now mark other
    // text.
    m_selection.clear();
    m_shown.redrawAll();
}

int TerminalView::scrolledBack() const
{
    return m_shown.scrolledBack();
}

void TerminalView::scrollBack(int lines)
{
    m_shown.scrollBack(lines);
}

// --- drawing --------------------------------------------------------------------------------

void TerminalView::paintEvent(QPaintEvent *event)
{
    m_shown.paint(event->region(), {cursorStyle(), m_blinkOn, hasFocus()});
}

// --- keyboard -------------------------------------------------------------------------------

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    switch (m_keys.press(event)) {
    case TerminalKeys::Outcome::Copy:
        copy();
        break;
    case TerminalKeys::Outcome::Paste:
        paste();
        break;
    case TerminalKeys::Outcome::Typed:
        // Typing puts the cursor in its lit phase, so it doesn't vanish under the user's hands.
        m_blinkOn = true;
        break;
    case TerminalKeys::Outcome::Handled:
        break;
    case TerminalKeys::Outcome::Ignored:
        // The base class leaves the event unaccepted, so a parent widget can still use the key.
        QWidget::keyPressEvent(event);
        break;
    }
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is sent; text still being composed is not passed on.
    if (!event->commitString().isEmpty())
        send(event->commitString());
    event->accept();
}

bool TerminalView::focusNextPrevChild(bool)
{
    // On false, Qt goes on to deliver Tab and Backtab as ordinary key presses.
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
    // One lock covers both checks and the reading of the text, so the lines can't change in
    // between. An empty or stale selection gives an empty string.
    const TerminalSession::Lock locked = m_session->lock();
    return m_selection.isEmpty() || m_selection.isStale() ? QString() : m_selection.text();
}

void TerminalView::copy()
{
    const QString text = selectedText();
    // Copying with nothing selected leaves the clipboard as it was.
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
    m_shown.redrawAll();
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
    // An empty paste returns before follow(), so a view that is scrolled back stays where it is.
    if (text.isEmpty())
        return;
    m_shown.follow();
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
        // Accepting the override makes Qt deliver the key as a normal press instead of firing the
        // shortcut.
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
    const qint64 top = m_shown.topLine();
    // Column -1 lets a forward search match at column 0 of the top line. A backward search with no
    // selection starts past the last line, not at the visible part. As each match becomes the
    // selection, repeating the call steps on to the next one.
    const TerminalPoint from = !m_selection.isEmpty() ? m_selection.start()
                               : forward              ? TerminalPoint{top, -1}
                                                      : TerminalPoint{m_emulator->endLine(), 0};
    const auto match = TerminalSearch::find(*m_emulator, text, from, forward);
    if (!match)
        return false;
    m_selection.select(match->start, match->end);
    if (match->start.line < top || match->start.line >= top + m_emulator->rows()) {
        m_shown.pinTop(qMax(m_emulator->firstLine(), match->start.line - m_emulator->rows() / 2),
                       m_emulator->screenTop());
        m_shown.revealScrollBar();
    }
    m_shown.redrawAll();
    return true;
}

// --- mouse ---------------------------------------------------------------------------------

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    mouseDone(m_mouse.press(event));
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mouseDone(m_mouse.doubleClick(event));
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse.move(event);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    mouseDone(m_mouse.release(event));
}

// A finished mouse selection goes to the primary selection, not the clipboard, and a paste outcome
// reads from there too.
void TerminalView::mouseDone(TerminalMouse::Outcome outcome)
{
    if (outcome == TerminalMouse::Outcome::PasteSelection) {
        pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
    } else if (outcome == TerminalMouse::Outcome::Selected) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        selectionChanged();
    }
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    m_mouse.wheel(event);
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    // When the program takes mouse events with these modifiers, the click is its own and no menu
    // opens.
    if (m_menu && !m_mouse.reportsTo(event->modifiers()))
        m_menu->exec(event->globalPos());
}
