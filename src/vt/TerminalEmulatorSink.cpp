#include "vt/TerminalEmulatorSink.h"

#include "vt/TerminalPlainText.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalSgr.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vterm.h>

namespace {

// ASCII written as cells of one pen, one a byte.
class AsciiWriter {
public:
    explicit AsciiWriter(const TerminalCell &pen)
#ifdef __SSE2__
        // The pen's bits with room for the character in the first four bytes, built from
        // its fields: a copy read back from memory as a whole waits for the stores of its
        // parts to drain, every time.
        : m_penBits(_mm_set_epi32(int(uint32_t(pen.attrs) | uint32_t(pen.link) << 16), int(pen.bg),
                                  int(pen.fg), 0))
#else
        : m_pen(pen)
#endif
    {
    }

    void write(TerminalCell *cells, const char *bytes, int count) const
    {
#ifdef __SSE2__
        static_assert(sizeof(TerminalCell) == sizeof(__m128i) && offsetof(TerminalCell, ch) == 0 &&
                      offsetof(TerminalCell, fg) == 4 && offsetof(TerminalCell, bg) == 8 &&
                      offsetof(TerminalCell, attrs) == 12 && offsetof(TerminalCell, link) == 14);
        // Sixteen at a time: the bytes widened to four each, and each one's lane put into a
        // copy of the pen (whose first lane is free).
        int i = 0;
        const __m128i zero = _mm_setzero_si128();
        const __m128 pen = _mm_castsi128_ps(m_penBits);
        const auto put = [&](int at, __m128i four) {
            const auto cell = [&](int k, __m128i lane) {
                _mm_storeu_ps(reinterpret_cast<float *>(cells + at + k),
                              _mm_move_ss(pen, _mm_castsi128_ps(lane)));
            };
            cell(0, four);
            cell(1, _mm_shuffle_epi32(four, 1));
            cell(2, _mm_shuffle_epi32(four, 2));
            cell(3, _mm_shuffle_epi32(four, 3));
        };
        for (; count - i >= 16; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            const __m128i low = _mm_unpacklo_epi8(chunk, zero);
            const __m128i high = _mm_unpackhi_epi8(chunk, zero);
            put(i, _mm_unpacklo_epi16(low, zero));
            put(i + 4, _mm_unpackhi_epi16(low, zero));
            put(i + 8, _mm_unpacklo_epi16(high, zero));
            put(i + 12, _mm_unpackhi_epi16(high, zero));
        }
        // Then four at a time (a word between colour changes).
        for (; count - i >= 4; i += 4) {
            int four;
            std::memcpy(&four, bytes + i, sizeof four);
            put(i, _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero));
        }
        for (; i < count; ++i) {
            const __m128i ch = _mm_cvtsi32_si128(static_cast<unsigned char>(bytes[i]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + i), _mm_or_si128(m_penBits, ch));
        }
#else
        for (int i = 0; i < count; ++i) {
            cells[i] = m_pen;
            cells[i].ch = static_cast<unsigned char>(bytes[i]);
        }
#endif
    }

private:
#ifdef __SSE2__
    __m128i m_penBits;
#else
    TerminalCell m_pen;
#endif
};

} // namespace

void TerminalEmulator::Sink::passThrough(const QByteArray &bytes)
{
    passThrough(bytes.constData(), size_t(bytes.size()));
}

void TerminalEmulator::Sink::passThrough(const char *bytes, size_t length)
{
    settle(bytes, length);
    vterm_input_write(m_emulator.m_vt, bytes, length);
}

// libvterm adds marks to the character before its cursor (after catching up, the last one
// written here). A character written into the last column leaves the cursor there, waiting
// to wrap: libvterm 0.1.4 then puts a mark that comes in a later write, or after a colour
// change, alone at the start of the next line; the screen adds it to that character.
void TerminalEmulator::Sink::marks(const char *bytes, size_t length)
{
    std::u32string marks;
    for (size_t used = 0; used < length;) {
        const int size = TerminalPlainText::length(bytes + used);
        marks.push_back(TerminalPlainText::decode(bytes + used, size));
        used += size_t(size);
    }
    TerminalPosition cursor{m_row, m_column};
    if (!m_ahead) {
        VTermPos position;
        vterm_state_get_cursorpos(m_emulator.m_state, &position);
        cursor = {position.row, position.col};
    }
    if (m_emulator.m_screen->combineWithLast(cursor, marks)) {
        // A repeat (REP) writes the character with its marks.
        auto &glyph = m_emulator.m_lastGlyph;
        for (const char32_t mark : marks) {
            if (size_t(m_emulator.m_lastGlyphLength) < glyph.size())
                glyph[size_t(m_emulator.m_lastGlyphLength++)] = mark;
        }
        return;
    }
    passThrough(bytes, length);
}

void TerminalEmulator::Sink::settle(const char *bytes, size_t length)
{
    if (m_ahead) {
        const auto first = bytes ? static_cast<unsigned char>(bytes[0]) : 0;
        // A combining mark may follow, now or after controls and sequences that bring the
        // cursor back behind the last character; not once another character has been written
        // (unless that one must wrap first).
        catchUpCursor(!bytes || first < 0x20 || first >= 0x7f || m_wrapPending);
    }
    // Only sequences can read libvterm's pen (saving the cursor, a status request).
    if (m_penChanged && (!bytes || std::memchr(bytes, 0x1b, length)))
        catchUpPen();
}

// libvterm's cursor goes where the sink's is. With rewriteLast it first writes the last
// character again where it went, which it remembers as the base for combining marks, and
// which leaves it waiting to wrap where the sink does. The screen already shows all this:
// what libvterm reports meanwhile is not drawn.
void TerminalEmulator::Sink::catchUpCursor(bool rewriteLast)
{
    if (!m_ahead)
        return;
    m_ahead = false;
    std::string bytes;
    bool there = false;
    if (rewriteLast && m_hasLast) {
        bytes = m_emulator.cursorPositionSequence({m_lastRow, m_lastColumn});
        bytes.append(m_lastText, size_t(m_lastTextLength));
        there = m_wrapPending && m_lastRow == m_row && m_lastColumn == m_column;
    }
    if (!there)
        bytes += m_emulator.cursorPositionSequence({m_row, m_column});
    m_emulator.m_catchingUp = true;
    vterm_input_write(m_emulator.m_vt, bytes.data(), bytes.size());
    m_emulator.m_catchingUp = false;
}

void TerminalEmulator::Sink::catchUpPen()
{
    m_penChanged = false;
    const std::string sequence = TerminalSgr::sequence(m_emulator.m_pen);
    vterm_input_write(m_emulator.m_vt, sequence.data(), sequence.size());
}

bool TerminalEmulator::Sink::takeCursor()
{
    VTermPos cursor;
    vterm_state_get_cursorpos(m_emulator.m_state, &cursor);
    if (cursor.col > m_emulator.m_screen->columns() - 3)
        return false;
    m_ahead = true;
    m_row = cursor.row;
    m_column = cursor.col;
    m_wrapPending = false;
    m_hasLast = false;
    return true;
}

const char *TerminalEmulator::Sink::throughLibvterm(const char *p, const char *end)
{
    settle(p, 1);
    const char *q = p;
    if (*q == '\r' || *q == '\n') {
        ++q;
    } else {
        // libvterm writes to the end of the line and one character more, which takes it to
        // the next line.
        VTermPos cursor;
        vterm_state_get_cursorpos(m_emulator.m_state, &cursor);
        const int room = m_emulator.m_screen->columns() - 1 - cursor.col;
        int width = 0;
        int bytesUsed = 0;
        char32_t ch = 0;
        const auto character = [&] {
            return q < end && (bytesUsed = TerminalPlainText::plainAt(q, end, ch)) > 0;
        };
        while (character() && width <= room) {
            width += TerminalPlainText::width(ch);
            q += bytesUsed;
        }
        if (character())
            q += bytesUsed;
    }
    passThrough(p, size_t(q - p));
    return q;
}

void TerminalEmulator::Sink::cursorMoved()
{
    m_emulator.m_cursor = {m_row, m_column};
    m_emulator.m_screen->cursorMoved(m_emulator.m_cursor);
}

// As libvterm: a cursor that does not move stays waiting to wrap.
void TerminalEmulator::Sink::carriageReturn()
{
    if (m_column == 0)
        return;
    m_column = 0;
    m_wrapPending = false;
    cursorMoved();
}

void TerminalEmulator::Sink::lineFeed()
{
    const bool bottom = m_row == m_emulator.m_screen->rows() - 1;
    nextLine();
    if (!bottom) {
        m_wrapPending = false;
        cursorMoved();
    }
}

void TerminalEmulator::Sink::nextLine()
{
    TerminalScreen &screen = *m_emulator.m_screen;
    if (m_row < screen.rows() - 1) {
        ++m_row;
        return;
    }
    screen.scrollRect({0, screen.rows(), 0, screen.columns()}, 1, 0, m_emulator.blankCell());
}

// Plain text: written straight into the screen, wrapping at the right margin; line ends
// move the cursor. Where libvterm may be waiting to wrap (after a character it wrote into
// the last column, or a wide one into the last two, where it leaves its cursor), it writes
// on to the next line as it knows. (libvterm's UTF-8 decoder is always between characters
// here: the stream filter hands it only whole ones.) Each character is told plain or not
// as it is written; the text ends before the first that is not.
const char *TerminalEmulator::Sink::text(const char *bytes, const char *end, const char *readable)
{
    const char *p = bytes;
    TerminalScreen &screen = *m_emulator.m_screen;
    const int columns = screen.columns();
    const TerminalCell pen = m_emulator.m_pen;
    TerminalCell wideTail = pen;
    wideTail.attrs |= TerminalAttr::WideTail;
    const AsciiWriter ascii(pen);
    // Otherwise libvterm writes the last column (which may wrap in a scrolling region, or
    // not at all), and line ends never come here.
    const bool wraps = m_emulator.m_filter->plainLineControls();
    while (p < end) {
        const bool lineEnd = *p == '\r' || *p == '\n';
        char32_t first = 0;
        const int firstLength = lineEnd ? 0 : TerminalPlainText::plainAt(p, end, first);
        if (lineEnd ? !wraps : firstLength == 0)
            break; // not plain text
        if (!m_ahead && !takeCursor()) {
            p = throughLibvterm(p, end);
            continue;
        }
        if (*p == '\r') {
            carriageReturn();
            ++p;
            continue;
        }
        if (*p == '\n') {
            lineFeed();
            ++p;
            continue;
        }
        const int firstWidth = TerminalPlainText::width(first);
        if (!wraps && m_column + firstWidth > columns - 1) {
            p = throughLibvterm(p, end);
            continue;
        }
        if (m_wrapPending || m_column + firstWidth > columns) {
            nextLine();
            m_column = 0;
            m_wrapPending = false;
        }
        const int column = m_column;
        const int room = columns - column - (wraps ? 0 : 1);
        TerminalCell *const cells = screen.beginText(m_row, column, firstWidth);
        int count = 0;
        const char *q = p;
        const char *lastCharacter = p;
        while (q < end) {
            // ASCII in bulk: one cell a byte.
            const char *const stop = q + std::min<ptrdiff_t>(room - count, end - q);
            if (const char *const asciiEnd = TerminalPlainText::printableEnd(q, stop, readable);
                asciiEnd > q) {
                ascii.write(cells + count, q, int(asciiEnd - q));
                count += int(asciiEnd - q);
                lastCharacter = asciiEnd - 1;
                q = asciiEnd;
            }
            if (q == end || static_cast<unsigned char>(*q) < 0x80)
                break; // the end, a line end, a control, or no room left
            char32_t ch;
            const int bytesUsed = TerminalPlainText::plainCharacter(q, end, ch);
            if (bytesUsed == 0)
                break; // not plain: the text ends here
            const int width = TerminalPlainText::width(ch);
            if (count + width > room)
                break;
            TerminalCell &cell = cells[count++];
            cell = pen;
            cell.ch = ch;
            if (width == 2) {
                cell.attrs |= TerminalAttr::Wide;
                cells[count++] = wideTail;
            }
            lastCharacter = q;
            q += bytesUsed;
        }
        // The first character always fits (the line was wrapped for it).
        screen.endText(m_row, column, count);
        m_lastTextLength = int(q - lastCharacter);
        std::copy(lastCharacter, q, m_lastText);
        const char32_t last = TerminalPlainText::decode(lastCharacter, m_lastTextLength);
        m_lastTextWidth = TerminalPlainText::width(last);
        m_hasLast = true;
        m_lastRow = m_row;
        m_lastColumn = column + count - m_lastTextWidth;
        if (column + count == columns) {
            m_column = m_lastColumn;
            m_wrapPending = true;
        } else {
            m_column = column + count;
        }
        m_emulator.m_lastGlyph[0] = last;
        m_emulator.m_lastGlyphLength = 1;
        p = q;
    }
    if (m_ahead) {
        // Field by field: read as one, the two would wait for their separate stores.
        m_emulator.m_cursor.row = m_row;
        m_emulator.m_cursor.column = m_column;
    }
    return p;
}

bool TerminalEmulator::Sink::sgr(const TerminalSgr::Params &params, uint16_t &penAttributes)
{
    if (!TerminalSgr::apply(params, m_emulator.m_pen, penAttributes))
        return false;
    m_penChanged = true;
    return true;
}

void TerminalEmulator::Sink::osc(std::string_view body)
{
    catchUpCursor(true); // observers may read the cursor
    m_emulator.handleOsc(body);
}

void TerminalEmulator::Sink::repeat(long count)
{
    if (m_emulator.m_lastGlyphLength == 0)
        return;
    const QByteArray character =
        QString::fromUcs4(m_emulator.m_lastGlyph.data(), qsizetype(m_emulator.m_lastGlyphLength))
            .toUtf8();
    // More than a screenful only scrolls the same character by; and a stream of repeats
    // gets a bounded share of each read, so a few bytes cannot keep the terminal busy.
    count = std::min<long>(
        {count, long(m_emulator.rows()) * m_emulator.columns(), m_emulator.m_cellBudget});
    if (count <= 0)
        return;
    m_emulator.m_cellBudget -= count;
    passThrough(character.repeated(qsizetype(count)));
}

bool TerminalEmulator::Sink::fillScreen()
{
    const long cells = long(m_emulator.rows()) * m_emulator.columns();
    if (cells > m_emulator.m_cellBudget)
        return false;
    m_emulator.m_cellBudget -= cells;
    return true;
}

void TerminalEmulator::Sink::answer(std::string_view bytes)
{
    // Sent with libvterm's own replies, after the feed.
    m_emulator.m_toProgram.append(bytes.data(), qsizetype(bytes.size()));
}

void TerminalEmulator::Sink::penAttributes(uint16_t attributes)
{
    m_emulator.m_pen.setAttrs(TerminalAttr::Faint | TerminalAttr::Conceal, attributes);
}

void TerminalEmulator::Sink::clearScrollback()
{
    m_emulator.m_screen->clearScrollback();
    Q_EMIT m_emulator.scrollbackCleared();
}
