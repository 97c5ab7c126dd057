#include "platform/TerminalEmulatorSink.h"

#include "platform/TerminalPlainText.h"
#include "platform/TerminalScreen.h"

#include <algorithm>
#include <charconv>
#include <vterm.h>

void TerminalEmulator::Sink::passThrough(const QByteArray &bytes)
{
    passThrough(bytes.constData(), size_t(bytes.size()));
}

void TerminalEmulator::Sink::passThrough(const char *bytes, size_t length)
{
    vterm_input_write(m_emulator.m_vt, bytes, length);
    m_emulator.m_lastFedAscii = static_cast<unsigned char>(bytes[length - 1]) < 0x80;
}

// Plain text: written straight into the screen while it stays on the cursor's line, and
// libvterm's cursor moved past it (CUF) instead of libvterm writing it character by
// character. libvterm still sees the last character of each run (so that a combining
// mark after it finds its base), the first one after other non-ASCII bytes (so that its
// UTF-8 decoder is between characters), and the last column of every line (so that it
// wraps).
void TerminalEmulator::Sink::text(const char *bytes, size_t length)
{
    constexpr int MinDirect = 8;
    const char *p = bytes;
    const char *const end = bytes + length;
    const char *last = end - 1;
    while (last > p && (static_cast<unsigned char>(*last) & 0xc0) == 0x80)
        --last;
    if (!m_emulator.m_lastFedAscii) {
        const int first = TerminalPlainText::length(p);
        passThrough(p, size_t(first));
        p += first;
    }
    const int columns = m_emulator.m_screen->columns();
    std::vector<TerminalCell> &cells = m_emulator.m_textCells;
    if (int(cells.size()) < columns)
        cells.resize(size_t(columns));
    const TerminalCell pen = m_emulator.m_pen;
    TerminalCell wideTail = pen;
    wideTail.attrs |= TerminalAttr::WideTail;
    while (p < last) {
        VTermPos cursor;
        vterm_state_get_cursorpos(m_emulator.m_state, &cursor);
        const int room = columns - 1 - cursor.col;
        int count = 0;
        const char *q = p;
        while (q < last) {
            const auto lead = static_cast<unsigned char>(*q);
            if (lead < 0x80) {
                if (count + 1 > room)
                    break;
                cells[size_t(count)] = pen;
                cells[size_t(count++)].ch = lead;
                ++q;
                continue;
            }
            const int bytesUsed = TerminalPlainText::length(q);
            const char32_t ch = TerminalPlainText::decode(q, bytesUsed);
            const int width = TerminalPlainText::width(ch);
            if (count + width > room)
                break;
            TerminalCell &cell = cells[size_t(count++)];
            cell = pen;
            cell.ch = ch;
            if (width == 2) {
                cell.attrs |= TerminalAttr::Wide;
                cells[size_t(count++)] = wideTail;
            }
            q += bytesUsed;
        }
        if (count >= MinDirect) {
            m_emulator.m_screen->putCells(cursor.row, cursor.col, cells.data(), count);
            char move[16] = "\x1b[";
            const auto written = std::to_chars(move + 2, move + sizeof move - 1, count);
            *written.ptr = 'C';
            vterm_input_write(m_emulator.m_vt, move, size_t(written.ptr + 1 - move));
            p = q;
            continue;
        }
        // Too little room left: libvterm writes to the end of the line and one character
        // more, which takes it to the next line.
        int width = 0;
        q = p;
        while (q < last && width <= room) {
            const int bytesUsed = TerminalPlainText::length(q);
            width += TerminalPlainText::width(TerminalPlainText::decode(q, bytesUsed));
            q += bytesUsed;
        }
        if (q < last)
            q += TerminalPlainText::length(q);
        passThrough(p, size_t(q - p));
        p = q;
    }
    passThrough(p, size_t(end - p));
}

void TerminalEmulator::Sink::osc(std::string_view body)
{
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
        {count, long(m_emulator.rows()) * m_emulator.columns(), m_emulator.m_repeatBudget});
    if (count <= 0)
        return;
    m_emulator.m_repeatBudget -= count;
    passThrough(character.repeated(qsizetype(count)));
}

void TerminalEmulator::Sink::answer(std::string_view bytes)
{
    // Sent with libvterm's own replies, after the feed.
    m_emulator.m_toProgram.append(bytes.data(), qsizetype(bytes.size()));
}

void TerminalEmulator::Sink::penAttributes(uint16_t attributes)
{
    constexpr uint16_t Ours = TerminalAttr::Faint | TerminalAttr::Conceal;
    m_emulator.m_pen.attrs = uint16_t((m_emulator.m_pen.attrs & ~Ours) | (attributes & Ours));
}

void TerminalEmulator::Sink::clearScrollback()
{
    m_emulator.m_screen->clearScrollback();
    Q_EMIT m_emulator.scrollbackCleared();
}
