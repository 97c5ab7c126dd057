#include "terminal/ui/TerminalView.h"

#include "platform/Shortcuts.h"
#include "platform/ui/OutsideText.h"
#include "terminal/LinkPolicy.h"
#include "terminal/TerminalSession.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalSearch.h"
#include "vt/TerminalText.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cmath>

namespace {

constexpr int RepaintIntervalMs = 16; // at most about 60 frames a second
// While output floods in, a frame waits until drawing has taken no more than this share of
// the time (1/n), so that drawing never slows reading; at least a few frames a second still
// show the output going by.
constexpr qint64 FloodPaintShare = 16;
constexpr qint64 MaxFloodIntervalNs = 200'000'000;

QList<QColor> xtermColors()
{
    static const QList<QColor> base{{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                    {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                    {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    return base;
}

QColor cubeColor(int index)
{
    if (index < 232) {
        const int i = index - 16;
        const auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
        return {level(i / 36), level((i / 6) % 6), level(i % 6)};
    }
    const int grey = 8 + (index - 232) * 10;
    return {grey, grey, grey};
}

const QRegularExpression &urlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:https?|sftp|ssh)://[^\\s<>\"'`]+|mailto:[^\\s<>\"'`]+"));
    return pattern;
}

} // namespace

TerminalView::TerminalView(TerminalSession *session, QWidget *parent)
    : QWidget(parent), m_session(session), m_emulator(&session->emulator()),
      m_selection(*m_emulator), m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_repaint(new QTimer(this)), m_blink(new QTimer(this)), m_ansi(xtermColors())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_requestedFont = m_font;
    updateMetrics();

    m_repaint->setSingleShot(true);
    connect(m_repaint, &QTimer::timeout, this, [this] {
        const qint64 wait = floodDelayNs() - m_sinceLastPaint.nsecsElapsed();
        if (wait > 1'000'000) {
            m_repaint->start(int(wait / 1'000'000));
            return;
        }
        syncScrollBar();
        update();
    });
    m_sinceLastPaint.start();
    m_parsedAtPaint = session->parsingNanoseconds();
    m_blink->setInterval(500);
    // Runs while the view has the focus: the program may ask for a blinking cursor.
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkOn = !m_blinkOn;
        if (cursorBlinks())
            update();
    });
    m_scrollBar->setCursor(Qt::ArrowCursor);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        pinTop(m_emulator->firstLine() + value);
        update();
    });

    connect(m_emulator, &TerminalEmulator::contentChanged, this, &TerminalView::scheduleRepaint);
    connect(session, &TerminalSession::bell, this, &TerminalView::ring);
    connect(m_emulator, &TerminalEmulator::clipboardWriteRequested, this,
            [](const QByteArray &, const QByteArray &data) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(data));
            });
    syncScrollBar(); // the session may have output already
}

TerminalView::~TerminalView() = default;

void TerminalView::send(const QString &text)
{
    m_pinnedTop.reset();
    m_session->send(text);
}

qint64 TerminalView::floodDelayNs() const
{
    // A flood: parsing output took most of the time since the last frame.
    if ((m_session->parsingNanoseconds() - m_parsedAtPaint) * 2 < m_sinceLastPaint.nsecsElapsed())
        return 0;
    return qMin(m_lastPaintNs * FloodPaintShare, MaxFloodIntervalNs);
}

void TerminalView::scheduleRepaint()
{
    if (!m_repaint->isActive())
        m_repaint->start(RepaintIntervalMs); // a flood may have lengthened the last wait
}

// --- look -------------------------------------------------------------------------------

void TerminalView::updateMetrics()
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(m_font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    m_cellWidth = qMax(1, int(std::ceil(advance)));
    // Glyphs advance by exactly one cell, so a run of cells is drawn with one call.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, m_cellWidth - advance);
    m_cellHeight = qMax(1, int(std::ceil(metrics.height() * m_lineSpacing)));
    m_ascent = int(std::ceil(metrics.ascent() + (m_cellHeight - metrics.height()) / 2));
}

void TerminalView::setTerminalFont(const QFont &font)
{
    m_requestedFont = font;
    m_font = font;
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setKerning(false);
    updateMetrics();
    fitToSize();
    update();
}

void TerminalView::setLineSpacing(double spacing)
{
    m_lineSpacing = qBound(0.5, spacing, 3.0);
    updateMetrics();
    fitToSize();
    update();
}

void TerminalView::setColors(const QColor &foreground, const QColor &background,
                             const QColor &caret)
{
    m_foreground = foreground;
    m_background = background;
    m_caret = caret;
    update();
}

void TerminalView::setAnsiColors(const QList<QColor> &colors)
{
    m_ansi = xtermColors();
    for (int i = 0; i < qMin(16, int(colors.size())); ++i)
        m_ansi[i] = colors.at(i);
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
    m_emulator->setScrollbackLimit(qMax(0, lines));
    scheduleRepaint();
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
    const int requested = m_emulator->cursorStyleRequest();
    return requested == 0   ? m_cursorShape
           : requested <= 2 ? CursorShape::Block
           : requested <= 4 ? CursorShape::Underline
                            : CursorShape::Bar;
}

bool TerminalView::cursorBlinks() const
{
    const int requested = m_emulator->cursorStyleRequest();
    return requested == 0 ? m_cursorBlink : requested % 2 == 1;
}

QColor TerminalView::resolve(uint32_t color, bool foreground) const
{
    if (TerminalColor::isDefault(color)) // swapped on a reverse-video screen (DECSCNM)
        return foreground != m_emulator->reverseVideo() ? m_foreground : m_background;
    if (TerminalColor::isRgb(color))
        return {TerminalColor::red(color), TerminalColor::green(color), TerminalColor::blue(color)};
    const int index = TerminalColor::index(color);
    return index < 16 ? m_ansi.value(index) : cubeColor(index);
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
    // A view never sized nor shown keeps its terminal's size until it gets one.
    if (!isVisible() && !testAttribute(Qt::WA_Resized))
        return;
    const int usable = width() - m_scrollBar->sizeHint().width();
    const int columns = qMax(2, usable / m_cellWidth);
    const int rows = qMax(1, height() / m_cellHeight);
    if (columns == m_emulator->columns() && rows == m_emulator->rows())
        return;
    // Rewrapping renumbers the lines: a view scrolled back stays as far back.
    const int back = scrolledBack();
    m_session->resize(rows, columns);
    if (m_pinnedTop)
        m_pinnedTop = qMax(m_emulator->firstLine(), m_emulator->screenTop() - back);
    m_selection.clear();
    syncScrollBar();
    scheduleRepaint();
}

// The cell under a point of the widget, as (column, row); rows and columns past the screen
// are left for the emulator to clamp.
QPoint TerminalView::cellAt(const QPointF &position) const
{
    return {int(position.x()) / m_cellWidth, int(position.y()) / m_cellHeight};
}

void TerminalView::pinTop(qint64 top)
{
    if (top >= m_emulator->screenTop())
        m_pinnedTop.reset();
    else
        m_pinnedTop = top;
}

qint64 TerminalView::topLine() const
{
    const qint64 live = m_emulator->screenTop();
    if (!m_pinnedTop)
        return live;
    return qBound(m_emulator->firstLine(), *m_pinnedTop, live);
}

int TerminalView::scrolledBack() const
{
    return int(m_emulator->screenTop() - topLine());
}

void TerminalView::scrollBack(int lines)
{
    pinTop(qBound(m_emulator->firstLine(), topLine() - lines, m_emulator->screenTop()));
    syncScrollBar();
    update();
}

void TerminalView::syncScrollBar()
{
    const QSignalBlocker blocker(m_scrollBar);
    const qint64 first = m_emulator->firstLine();
    const int maximum = int(m_emulator->screenTop() - first);
    m_scrollBar->setRange(0, maximum);
    m_scrollBar->setPageStep(m_emulator->rows());
    m_scrollBar->setValue(int(topLine() - first));
}

TerminalPoint TerminalView::pointAt(const QPointF &position) const
{
    const int row = qBound(0, int(position.y()) / m_cellHeight, m_emulator->rows() - 1);
    const int column = qBound(0, int(position.x()) / m_cellWidth, m_emulator->columns());
    return {topLine() + row, column};
}

// --- drawing --------------------------------------------------------------------------------

void TerminalView::paintEvent(QPaintEvent *)
{
    QElapsedTimer timer;
    timer.start();
    {
        QPainter painter(this);
        draw(painter);
    }
    m_lastPaintNs = timer.nsecsElapsed();
    m_parsedAtPaint = m_session->parsingNanoseconds();
    m_sinceLastPaint.start();
}

// One cell's character (or cluster) on its own, at the baseline point.
void TerminalView::drawCell(QPainter &painter, const TerminalCell &cell, const QFont &font,
                            const QColor &color, QPointF baseline) const
{
    const std::u32string text = m_emulator->screen().cellText(cell);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(baseline, QString::fromUcs4(text.data(), qsizetype(text.size())));
}

void TerminalView::draw(QPainter &painter)
{
    const bool flash = QDateTime::currentMSecsSinceEpoch() < m_flashUntil;
    const QColor background = flash != m_emulator->reverseVideo() ? m_foreground : m_background;
    // Replaces what the last frame left, also with a translucent background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const qint64 top = topLine();
    const int rows = m_emulator->rows();
    const bool hasSelection = !m_selection.isEmpty() && !m_selection.isStale();
    const QColor selectionColor = palette().color(QPalette::Highlight);
    QFont bold = m_font;
    bold.setBold(true);
    QFont italic = m_font;
    italic.setItalic(true);

    for (int row = 0; row < rows; ++row) {
        const qint64 lineNumber = top + row;
        const TerminalLineRef line = m_emulator->lineAt(lineNumber);
        const int y = row * m_cellHeight;
        // Cells are drawn in runs of one look: one fill and one text call per run.
        QString run;
        int runStart = 0;
        QColor runFg;
        const QFont *runFont = &m_font;
        const auto flushText = [&] {
            if (!run.isEmpty()) {
                painter.setFont(*runFont);
                painter.setPen(runFg);
                painter.drawText(QPointF(runStart * m_cellWidth, y + m_ascent), run);
                run.clear();
            }
        };
        for (int column = 0; column < line.size;) {
            const TerminalCell &cell = line[column];
            const int span = (cell.attrs & TerminalAttr::Wide) ? 2 : 1;
            QColor fg = resolve(cell.fg, true);
            QColor bg = resolve(cell.bg, false);
            if (cell.attrs & TerminalAttr::Reverse)
                std::swap(fg, bg);
            if (cell.attrs & TerminalAttr::Faint)
                fg = QColor::fromRgbF((fg.redF() + bg.redF()) / 2, (fg.greenF() + bg.greenF()) / 2,
                                      (fg.blueF() + bg.blueF()) / 2);
            if (hasSelection && m_selection.contains(lineNumber, column))
                bg = selectionColor;
            // Concealed text takes its place but shows nothing.
            const char32_t ch = (cell.attrs & TerminalAttr::Conceal) ? U' ' : cell.ch;
            const QRect box(column * m_cellWidth, y, span * m_cellWidth, m_cellHeight);
            if (bg != background)
                painter.fillRect(box, bg);
            const QFont *font = (cell.attrs & TerminalAttr::Bold)     ? &bold
                                : (cell.attrs & TerminalAttr::Italic) ? &italic
                                                                      : &m_font;
            const bool simple = span == 1 && ch < 0x10000 && ch != 0;
            if (simple && !run.isEmpty() && (fg != runFg || font != runFont))
                flushText();
            if (simple && ch != U' ') {
                if (run.isEmpty()) {
                    runStart = column;
                    runFg = fg;
                    runFont = font;
                }
                run += QChar(char16_t(ch));
            } else if (simple && !run.isEmpty()) {
                run += QLatin1Char(' ');
            } else {
                flushText();
                if (ch != 0 && ch != U' ' && !(cell.attrs & TerminalAttr::WideTail))
                    drawCell(painter, cell, *font, fg, QPointF(box.x(), y + m_ascent));
            }
            if (cell.attrs & (TerminalAttr::AnyUnderline | TerminalAttr::Strike) || cell.link) {
                painter.setPen(fg);
                if (cell.attrs & TerminalAttr::AnyUnderline || cell.link)
                    painter.drawLine(box.left(), y + m_ascent + 2, box.right(), y + m_ascent + 2);
                if (cell.attrs & TerminalAttr::Strike)
                    painter.drawLine(box.left(), y + m_cellHeight / 2, box.right(),
                                     y + m_cellHeight / 2);
            }
            column += span;
        }
        flushText();
    }

    // The cursor, on the live screen only.
    const TerminalPosition cursor = m_emulator->cursor();
    const qint64 cursorLine = m_emulator->screenTop() + cursor.row;
    using CursorShape = TerminalPrefs::CursorShape;
    const CursorShape shape = cursorShape();
    if (m_emulator->cursorVisible() && cursorLine >= top && cursorLine < top + rows &&
        (!cursorBlinks() || m_blinkOn || !hasFocus())) {
        const QRect box(cursor.column * m_cellWidth, int(cursorLine - top) * m_cellHeight,
                        m_cellWidth, m_cellHeight);
        if (!hasFocus()) {
            painter.setPen(m_caret);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        } else if (shape == CursorShape::Bar) {
            painter.fillRect(box.left(), box.top(), 2, box.height(), m_caret);
        } else if (shape == CursorShape::Underline) {
            painter.fillRect(box.left(), box.bottom() - 1, box.width(), 2, m_caret);
        } else {
            painter.fillRect(box, m_caret);
            const TerminalLineRef line = m_emulator->lineAt(cursorLine);
            if (cursor.column >= 0 && cursor.column < line.size && line[cursor.column].ch > U' ')
                drawCell(painter, line[cursor.column], m_font, m_background,
                         QPointF(box.x(), box.y() + m_ascent));
        }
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
        const int page = m_emulator->rows() - 1;
        scrollBack(pressed == Shortcuts::ScrollPageUp ? page : -page);
        return;
    }
    if (m_emulator->keyPress(key, mods, event->text(), m_altAsMeta)) {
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
    m_emulator->setFocused(true);
    m_blink->start();
    QWidget::focusInEvent(event);
    update();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    m_emulator->setFocused(false);
    m_blink->stop();
    QWidget::focusOutEvent(event);
    update();
}

// --- clipboard and find ---------------------------------------------------------------------

QString TerminalView::selectedText() const
{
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

void TerminalView::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    m_pinnedTop.reset();
    m_emulator->paste(text);
}

bool TerminalView::event(QEvent *event)
{
    // A link from the program shows where it really goes while the pointer rests on it.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto link =
            reportsMouse(QGuiApplication::keyboardModifiers()) ? std::nullopt : linkAt(help->pos());
        if (link && link->fromProgram)
            QToolTip::showText(help->globalPos(), OutsideText::toolTip(link->target), this,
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
        const bool programKey =
            (mods & (Qt::ControlModifier | Qt::AltModifier)) && !(mods & Qt::ShiftModifier);
        if (programKey || pressed == Shortcuts::Copy || pressed == Shortcuts::Paste ||
            pressed == Shortcuts::UndoInLine || pressed == Shortcuts::ClearLine) {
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
    const TerminalPoint from = !m_selection.isEmpty() ? m_selection.start()
                               : forward              ? TerminalPoint{topLine(), -1}
                                                      : TerminalPoint{m_emulator->endLine(), 0};
    const auto match = TerminalSearch::find(*m_emulator, text, from, forward);
    if (!match)
        return false;
    m_selection.select(match->start, match->end);
    if (match->start.line < topLine() || match->start.line >= topLine() + m_emulator->rows())
        pinTop(qMax(m_emulator->firstLine(), match->start.line - m_emulator->rows() / 2));
    syncScrollBar();
    update();
    return true;
}

// --- mouse ----------------------------------------------------------------------------------

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Shift always selects, as in other terminals.
    return m_mouseReporting && m_emulator->mouseMode() != TerminalEmulator::MouseMode::None &&
           !(modifiers & Qt::ShiftModifier);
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
        m_emulator->mouseButton(buttonNumber(event->button()), true, cell.y(), cell.x(),
                                event->modifiers());
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = at;
    const bool triple = QDateTime::currentMSecsSinceEpoch() - m_lastDoubleClick <
                        QApplication::doubleClickInterval();
    m_selection.start(pointAt(at),
                      triple ? TerminalSelection::Mode::Line : TerminalSelection::Mode::Character);
    m_selecting = true;
    update();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (reportsMouse(event->modifiers()) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    m_selection.start(pointAt(event->position()), TerminalSelection::Mode::Word);
    m_selecting = true;
    update();
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers())) {
        const QPoint cell = cellAt(at);
        m_emulator->mouseMove(cell.y(), cell.x(), event->modifiers());
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        if (at.y() < 0)
            scrollBack(1);
        else if (at.y() > height())
            scrollBack(-1);
        m_selection.extend(pointAt(at));
        update();
        return;
    }
    setCursor(linkArmed(event->modifiers()) && linkAt(at) ? Qt::PointingHandCursor
                                                          : Qt::IBeamCursor);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (reportsMouse(event->modifiers()) && buttonNumber(event->button())) {
        const QPoint cell = cellAt(at);
        m_emulator->mouseButton(buttonNumber(event->button()), false, cell.y(), cell.x(),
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
        if (linkArmed(event->modifiers())) {
            if (const auto link = linkAt(at))
                openLink(link->target, link->shown);
        }
        update();
        return;
    }
    if (!m_selection.isEmpty()) {
        QGuiApplication::clipboard()->setText(m_selection.text(), QClipboard::Selection);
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
            m_emulator->mouseButton(steps > 0 ? 4 : 5, true, cell.y(), cell.x(),
                                    event->modifiers());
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
    if (m_linkMode == LinkMode::Off)
        return std::nullopt;
    const TerminalPoint point = pointAt(position);
    const int column = qMin(int(position.x()) / m_cellWidth, m_emulator->columns() - 1);
    const TerminalLineRef line = m_emulator->lineAt(point.line);
    if (column < 0 || column >= line.size)
        return std::nullopt;
    const int top =
        qBound(0, int(position.y()) / m_cellHeight, m_emulator->rows() - 1) * m_cellHeight;
    const auto cells = [&](int first, int last) {
        return QRect(first * m_cellWidth, top, (last - first + 1) * m_cellWidth, m_cellHeight);
    };
    if (const uint16_t id = line[column].link) {
        const QString target = m_emulator->link(id);
        if (!target.isEmpty()) {
            // What the link shows: the run of cells around the pointer that carry it.
            int first = column;
            int last = column;
            while (first > 0 && line[first - 1].link == id)
                --first;
            while (last + 1 < line.size && line[last + 1].link == id)
                ++last;
            const QString shown =
                TerminalText::cells(m_emulator->screen(), line, first, last + 1, nullptr);
            return Link{target, shown, true, cells(first, last)};
        }
    }
    if (m_linkMode != LinkMode::Detect)
        return std::nullopt;
    std::vector<int> columns;
    const QString text = TerminalText::cells(m_emulator->screen(), line, 0, line.size, &columns);
    auto matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int first = columns.at(match.capturedStart());
        const int last = columns.at(match.capturedEnd() - 1);
        if (column >= first && column <= last)
            return Link{match.captured(), match.captured(), false, cells(first, last)};
    }
    return std::nullopt;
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
