/*
 * Runs a terminal on libvterm: program output goes in through feed, and keys, mouse events and
 * pastes come out as bytes for the program. Incoming bytes pass m_filter and a Sink, and
 * libvterm's callbacks are bound to this object. Bytes for the program collect in m_toProgram
 * until flushOutput emits them, so input methods end with a flush. Lines are addressed by a
 * running number that also counts those already dropped from the scrollback. Corrections to
 * libvterm's own state go through interject, which writes to it directly.
 */
#include "vt/TerminalEmulator.h"

#include "vt/TerminalCsiParts.h"
#include "vt/TerminalEmulatorCallbacks.h"
#include "vt/TerminalEmulatorSink.h"
#include "vt/TerminalKeys.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalStreamFilter.h"
#include "vt/TerminalText.h"

#include <algorithm>
#include <string>
#include <vterm.h>

namespace {

// Sizes beyond these only come from mistakes; they would cost memory for nothing.
constexpr int MaxRows = 1000;
constexpr int MaxColumns = 2000;
constexpr size_t MaxLinkLength = 8192;

} // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns, QObject *parent) : QObject(parent)
{
    rows = std::clamp(rows, 1, MaxRows);
    // A double-width character takes two cells, so a single column could not hold one.
    columns = std::clamp(columns, 2, MaxColumns);
    m_screen = std::make_unique<TerminalScreen>(rows, columns, 10000);
    m_filter = std::make_unique<TerminalStreamFilter>();
    m_vt = vterm_new(rows, columns);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, terminalOutputCallback(), this);
    m_state = vterm_obtain_state(m_vt);
    // The reset already calls back into this object, so the screen, the filter and the callbacks
    // have to be in place before it.
    vterm_state_set_callbacks(m_state, &terminalStateCallbacks(), this);
    vterm_state_reset(m_state, 1);
}

TerminalEmulator::~TerminalEmulator()
{
    // This also frees the state that m_state points to.
    vterm_free(m_vt);
}

int TerminalEmulator::rows() const
{
    return m_screen->rows();
}

int TerminalEmulator::columns() const
{
    return m_screen->columns();
}

int TerminalEmulator::scrollbackLimit() const
{
    return m_screen->scrollbackLimit();
}

void TerminalEmulator::setScrollbackLimit(int lines)
{
    m_screen->setScrollbackLimit(lines);
    Q_EMIT contentChanged();
}

bool TerminalEmulator::isAlternateScreen() const
{
    return m_screen->isAlternate();
}

bool TerminalEmulator::bracketedPaste() const
{
    return m_filter->bracketedPaste();
}

int TerminalEmulator::cursorStyleRequest() const
{
    return m_filter->cursorStyleRequest();
}

TerminalCell TerminalEmulator::blankCell() const
{
    TerminalCell blank;
    // Only the pen's background carries over to erased cells; its attributes, foreground and link
    // do not.
    blank.bg = m_pen.bg;
    return blank;
}

void TerminalEmulator::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // A slot or observer run during processing may call feed again. Its bytes wait in m_feedLater,
    // because libvterm is still in the middle of the current ones, and the outer call handles them
    // in order.
    if (m_feeding) {
        m_feedLater.append(bytes);
        return;
    }
    m_feeding = true;
    // Repeats and screen fills may write two screenfuls and a few dozen cells for each byte
    // read: far more than drawing programs and terminal test programs use, far less than a
    // stream of huge repeats or of fills (three bytes a screenful) asks for.
    m_cellBudget = 2 * long(rows()) * columns() + 32 * long(bytes.size());
    // For 100 bytes on a 24 by 80 screen the budget is 2 * 1920 + 3200 = 7040 cells. Bytes queued
    // meanwhile share it.
    process(bytes);
    while (!m_feedLater.isEmpty()) {
        // The queue is emptied before its bytes are processed, so a further nested feed starts a
        // new one and the loop runs again.
        const QByteArray later = std::exchange(m_feedLater, {});
        process(later);
    }
    // Cleared before the signals below: a slot that feeds from them is then processed at once,
    // instead of queueing bytes after the loop that drains them has ended.
    m_feeding = false;
    flushOutput();
    // However many bells the bytes held, one signal is sent.
    if (std::exchange(m_bellRang, false))
        Q_EMIT bell();
    Q_EMIT contentChanged();
}

void TerminalEmulator::process(QByteArrayView bytes)
{
    Sink sink(*this);
    m_filter->feed(bytes.data(), size_t(bytes.size()), sink);
    sink.finish();
}

void TerminalEmulator::flushOutput()
{
    // The buffer is emptied before the signal goes out, so a slot that sends more does not emit
    // the same bytes twice.
    if (!m_toProgram.isEmpty())
        Q_EMIT sendToProgram(std::exchange(m_toProgram, {}));
}

void TerminalEmulator::resize(int rows, int columns)
{
    rows = std::clamp(rows, 1, MaxRows);
    columns = std::clamp(columns, 2, MaxColumns);
    if (rows == m_screen->rows() && columns == m_screen->columns())
        return;
    // A cursor the program saved moves with the text, as the cursor does.
    TerminalPosition saved;
    // Only a cursor saved on the normal screen is handed to the screen's resize to follow the
    // text. One saved on the alternate screen is merely clamped below: row 30, column 100 becomes
    // 23, 79 on a 24 by 80 screen.
    const bool savedOnNormal = m_savedCursor && m_savedCursor->normalScreen;
    if (m_savedCursor)
        saved = m_savedCursor->position;
    const TerminalPosition target =
        m_screen->resize(rows, columns, m_cursor, savedOnNormal ? &saved : nullptr);
    if (m_savedCursor) {
        if (!savedOnNormal)
            saved = {std::min(saved.row, rows - 1), std::min(saved.column, columns - 1)};
        // Once set, the flag survives later resizes, since libvterm still holds the position from
        // before the first one. cursorRestored relies on it.
        m_savedCursor->moved = m_savedCursor->moved || !(saved == m_savedCursor->position);
        m_savedCursor->position = saved;
    }
    // The shift is available only while vterm_set_size runs and may call back. A cursor going from
    // row 10 to row 7 gives a row delta of -3.
    m_resizeDelta = {target.row - m_cursor.row, target.column - m_cursor.column};
    vterm_set_size(m_vt, rows, columns);
    m_resizeDelta = {};
    // libvterm keeps the scrolling region of the old size (and scrolls outside its tables
    // when the screen got shorter): the whole screen scrolls again, as in xterm. That homes
    // libvterm's cursor; libvterm also steps off a pending wrap on its own when the text
    // moved: put the cursor back on the text then.
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    std::string fix;
    if (m_filter->scrollRegionSet()) {
        fix = "\x1b[r";
        // interject bypasses the filter, which would otherwise go on believing that a region is
        // set.
        m_filter->scrollRegionReset();
    }
    if (!fix.empty() ||
        (!isAlternateScreen() && (position.row != target.row || position.col != target.column)))
        fix += cursorPositionSequence(target);
    if (!fix.empty())
        interject(fix);
    flushOutput();
    Q_EMIT resized(rows, columns);
    Q_EMIT contentChanged();
}

// Slips bytes into libvterm between two pieces of program output. If the program's last bytes
// ended inside a sequence, CAN cancels it, the bytes are written, and the unfinished part is
// replayed. With "\x1b[3" read so far, the "1m" that arrives later still completes "\x1b[31m".
// Both answers are taken from the filter before anything is written.
void TerminalEmulator::interject(const std::string &bytes)
{
    const bool inSequence = m_filter->libvtermInSequence();
    const std::string resume = m_filter->libvtermSequenceSoFar();
    if (inSequence)
        vterm_input_write(m_vt, "\x18", 1); // CAN
    vterm_input_write(m_vt, bytes.data(), bytes.size());
    if (!resume.empty())
        vterm_input_write(m_vt, resume.data(), resume.size());
}

void TerminalEmulator::cursorSaved(bool onNormalScreen)
{
    // The caller can mark the position as belonging to the normal screen even while the alternate
    // one is showing. A fresh save has not moved yet, so libvterm's copy is still right.
    m_savedCursor = SavedCursor{m_cursor, onNormalScreen || !isAlternateScreen(), false};
}

void TerminalEmulator::cursorRestored()
{
    // libvterm put back the position it saved, from before the screen changed size.
    if (!m_savedCursor || !m_savedCursor->moved ||
        m_savedCursor->normalScreen == isAlternateScreen())
        return;
    interject(cursorPositionSequence(m_savedCursor->position));
}

// CUP to a screen position, counted from the origin the program set (origin mode).
std::string TerminalEmulator::cursorPositionSequence(TerminalPosition at) const
{
    // CUP counts from 1: row 9, column 4 with the origin at row 5, column 0 gives "\x1b[5;5H". A
    // position above or left of the origin becomes 1.
    const TerminalPosition origin = m_filter->originOffset();
    return "\x1b[" + std::to_string(std::max(at.row - origin.row, 0) + 1) + ';' +
           std::to_string(std::max(at.column - origin.column, 0) + 1) + 'H';
}

// The number of the screen's first row. With 200 lines dropped and 10000 kept it is 10200; when a
// full scrollback drops a line for a new one, the remaining lines keep their numbers.
qint64 TerminalEmulator::screenTop() const
{
    return m_screen->droppedLines() + m_screen->scrollbackCount();
}

qint64 TerminalEmulator::firstLine() const
{
    // The alternate screen has no history of its own, so the scrollback is out of reach while it
    // shows.
    return isAlternateScreen() ? screenTop() : m_screen->droppedLines();
}

qint64 TerminalEmulator::endLine() const
{
    return screenTop() + m_screen->rows();
}

TerminalLineRef TerminalEmulator::lineAt(qint64 line) const
{
    // A number whose line was dropped, or that is not reached yet, gives an empty reference of
    // size 0, so callers may keep old numbers.
    if (line < firstLine() || line >= endLine())
        return {};
    const qint64 top = screenTop();
    if (line >= top)
        return m_screen->line(int(line - top));
    return m_screen->scrollbackLine(int(line - m_screen->droppedLines()));
}

QString TerminalEmulator::link(uint16_t id) const
{
    const std::string *uri = m_screen->link(id);
    return uri ? QString::fromUtf8(uri->data(), qsizetype(uri->size())) : QString();
}

TerminalSnapshot TerminalEmulator::snapshot() const
{
    TerminalSnapshot snapshot;
    snapshot.alternateScreen = isAlternateScreen();
    const qint64 top = screenTop();
    snapshot.rows.reserve(m_screen->rows());
    for (int row = 0; row < m_screen->rows(); ++row)
        snapshot.rows.append({top + row, TerminalText::line(*m_screen, m_screen->line(row))});
    // The cursor's row uses the same running numbers as the rows, not a screen row.
    snapshot.cursorRow = top + m_cursor.row;
    return snapshot;
}

QByteArray TerminalEmulator::exportText() const
{
    QString text;
    // A wrapped line is written at its full width and without a newline, so it joins its
    // continuation with the spaces between them kept. The last line ends in a newline even when it
    // is marked as wrapped.
    const auto add = [&](TerminalLineRef line, bool last) {
        if (line.wrapped && !last) {
            text += TerminalText::cells(*m_screen, line, 0, line.size);
        } else {
            text += TerminalText::line(*m_screen, line);
            text += QLatin1Char('\n');
        }
    };
    // The export covers the normal screen even while the alternate one shows. m_cursor then
    // belongs to the other screen, so -1 is passed in its place.
    const int lastRow = m_screen->lastUsedNormalRow(m_screen->isAlternate() ? -1 : m_cursor.row);
    for (int i = 0; i < m_screen->scrollbackCount(); ++i)
        add(m_screen->scrollbackLine(i), false);
    for (int row = 0; row <= lastRow; ++row)
        add(m_screen->normalLine(row), row == lastRow);
    return text.toUtf8();
}

// The returned handle is the observer's only owner, as the list keeps weak references. Letting go
// of it ends the observation, and ignoring the result ends it at once.
std::shared_ptr<void> TerminalEmulator::observeOsc(OscObserver observer)
{
    auto handle = std::make_shared<OscObserver>(std::move(observer));
    m_oscObservers.push_back(handle);
    return handle;
}

void TerminalEmulator::handleOsc(std::string_view body)
{
    const size_t semicolon = body.find(';');
    const std::string_view codeText = body.substr(0, semicolon);
    // Six digits at most keep the number within the cap below, so it is never clipped to a
    // different code.
    if (codeText.empty() || codeText.size() > 6 ||
        !std::all_of(codeText.begin(), codeText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    const int code = TerminalCsiParts::leadingNumber(codeText, 999999);
    // "8;;uri" gives code 8 and payload ";uri"; a body without a semicolon gives an empty payload.
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
    switch (code) {
    case 0:
    case 2:
        m_title = QString::fromUtf8(payload.data(), qsizetype(payload.size()));
        Q_EMIT titleChanged(m_title);
        break;
    case 7:
        m_currentDirectory = QString::fromUtf8(payload.data(), qsizetype(payload.size()));
        Q_EMIT currentDirectoryChanged(m_currentDirectory);
        break;
    case 8:
        handleHyperlink(payload);
        break;
    case 52:
        handleClipboard(payload);
        break;
    default:
        break;
    }
    if (m_oscObservers.empty())
        return;
    const QByteArray bytes(payload.data(), qsizetype(payload.size()));
    // Expired entries are removed and the others locked before any is called. An observer may
    // therefore add or release observers without disturbing the loop: one added now first hears
    // the next OSC, and one released now is still called for this one.
    std::vector<std::shared_ptr<OscObserver>> live;
    std::erase_if(m_oscObservers, [&live](const std::weak_ptr<OscObserver> &weak) {
        auto observer = weak.lock();
        if (!observer)
            return true;
        live.push_back(std::move(observer));
        return false;
    });
    for (const auto &observer : live)
        (*observer)(code, bytes);
}

// OSC 8 ; params ; URI — an empty URI ends the link.
void TerminalEmulator::handleHyperlink(std::string_view payload)
{
    const size_t semicolon = payload.find(';');
    if (semicolon == std::string_view::npos)
        return;
    const std::string_view uri = payload.substr(semicolon + 1);
    // An overlong URI also ends the current link, so the text that follows is not attached to the
    // previous address.
    if (uri.empty() || uri.size() > MaxLinkLength)
        m_pen.link = 0;
    else
        m_pen.link = m_screen->internLink(std::string(uri), m_pen.link);
}

// OSC 52 ; selections ; base64 data, or "?" to read.
void TerminalEmulator::handleClipboard(std::string_view payload)
{
    const size_t semicolon = payload.find(';');
    if (semicolon == std::string_view::npos)
        return;
    QByteArray selection(payload.data(), qsizetype(semicolon));
    if (selection.isEmpty())
        selection = "s0";
    const std::string_view data = payload.substr(semicolon + 1);
    if (data == "?") {
        Q_EMIT clipboardReadRequested(selection);
        return;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(data.data(), qsizetype(data.size())), QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64 is dropped without a signal, whereas empty data decodes to an empty write.
    if (decoded)
        Q_EMIT clipboardWriteRequested(selection, *decoded);
}

// Keys with a libvterm code are encoded by libvterm, which knows the keypad and cursor modes;
// others become text bytes here. False means the key produced nothing to send, so the caller may
// treat it as unhandled.
bool TerminalEmulator::keyPress(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text,
                                bool altAsMeta)
{
    const int key = TerminalKeys::specialKey(qtKey, modifiers);
    if (key != VTERM_KEY_NONE) {
        vterm_keyboard_key(m_vt, VTermKey(key),
                           VTermModifier(TerminalKeys::modifierBits(modifiers, altAsMeta)));
    } else {
        const QByteArray bytes = TerminalKeys::textBytes(qtKey, modifiers, text, altAsMeta);
        if (bytes.isEmpty())
            return false;
        m_toProgram += bytes;
    }
    flushOutput();
    return true;
}

void TerminalEmulator::send(const QByteArray &bytes)
{
    m_toProgram += bytes;
    flushOutput();
}

void TerminalEmulator::paste(const QString &text)
{
    QString clean = text;
    // Without ESC, the text cannot contain the "\x1b[201~" that closes a bracketed paste.
    clean.remove(QChar(0x1b));
    // CR LF goes first: replacing single newlines before it would turn one line break into two
    // returns.
    clean.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    clean.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QByteArray bytes = clean.toUtf8();
    if (bracketedPaste())
        bytes = "\x1b[200~" + bytes + "\x1b[201~";
    send(bytes);
}

void TerminalEmulator::mouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    row = std::clamp(row, 0, rows() - 1);
    column = std::clamp(column, 0, columns() - 1);
    // Movement within one cell is not reported again.
    if (m_mousePosition == TerminalPosition{row, column})
        return;
    m_mousePosition = {row, column};
    if (m_mouseMode == MouseMode::None)
        return;
    // The buffer may already hold unsent bytes, so this marks where the new report starts for
    // fixMouseReport.
    const qsizetype before = m_toProgram.size();
    vterm_mouse_move(m_vt, row, column, VTermModifier(TerminalKeys::modifierBits(modifiers, true)));
    fixMouseReport(before);
    flushOutput();
}

void TerminalEmulator::mouseButton(int button, bool pressed, int row, int column,
                                   Qt::KeyboardModifiers modifiers)
{
    // libvterm 0.1.4 reports buttons even when the program asked for no reports.
    if (m_mouseMode == MouseMode::None)
        return;
    // vterm_mouse_button takes no position and reports at the one libvterm was last given by a
    // move. The move may also flush m_toProgram, so the start mark is read only after it.
    mouseMove(row, column, modifiers);
    const qsizetype before = m_toProgram.size();
    vterm_mouse_button(m_vt, button, pressed,
                       VTermModifier(TerminalKeys::modifierBits(modifiers, true)));
    fixMouseReport(before);
    flushOutput();
}

// libvterm 0.1.4 writes the urxvt encoding's button code without its offset of 32
// (CSI Cb ; Cx ; Cy M, with Cb as in the X10 encoding).
void TerminalEmulator::fixMouseReport(qsizetype from)
{
    // If libvterm wrote nothing, the slice is empty and the buffer stays as it is.
    if (m_filter->mouseEncoding() != TerminalStreamFilter::MouseEncoding::Urxvt ||
        !m_toProgram.sliced(from).startsWith("\x1b["))
        return;
    const qsizetype start = from + 2;
    const qsizetype semicolon = m_toProgram.indexOf(';', start);
    bool ok = false;
    const int code = m_toProgram.mid(start, semicolon - start).toInt(&ok);
    // A left press reported as "\x1b[0;10;5M" becomes "\x1b[32;10;5M". A code that is not a number
    // is left alone.
    if (semicolon > start && ok)
        m_toProgram.replace(start, semicolon - start, QByteArray::number(code + 32));
}

void TerminalEmulator::setFocused(bool focused)
{
    // libvterm writes a report only if the program has turned on focus events.
    if (focused)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
    flushOutput();
}

// Takes the selection given by clipboardReadRequested, so the reply names what the program asked
// for.
void TerminalEmulator::answerClipboardRead(const QByteArray &selection, const QByteArray &data)
{
    send("\x1b]52;" + selection + ';' + data.toBase64() + "\x1b\\");
}
