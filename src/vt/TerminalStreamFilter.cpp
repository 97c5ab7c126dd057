#include "vt/TerminalStreamFilter.h"

#include "vt/TerminalCsiParts.h"
#include "vt/TerminalPlainText.h"
#include "vt/TerminalSgr.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char EscByte = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;
// UTF-8 lead byte of U+0080-U+00BF; followed by 0x80-0x9F it encodes a C1 control.
constexpr unsigned char C1Lead = 0xc2;
constexpr char Replacement[] = "\xef\xbf\xbd"; // U+FFFD
// Longest CSI parameter list worth reading; longer ones are passed on but not interpreted.
constexpr size_t MaxCsiParams = 256;
constexpr size_t MaxIntermediates = 4;
// Shorter runs of text are not worth handing over separately.
constexpr ptrdiff_t MinTextRun = 4;

bool startsString(unsigned char c)
{
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// A control executed inside an escape sequence, leaving it pending.
bool isInnerControl(unsigned char c)
{
    return (c < 0x20 && c != uint8_t(EscByte) && c != uint8_t(Can) && c != Sub) || c == Del;
}

bool isCancel(unsigned char c)
{
    return c == uint8_t(Can) || c == Sub;
}

// The length of the UTF-8 character a lead byte starts; 0 for a byte that starts none.
int utf8Length(unsigned char lead)
{
    return lead < C1Lead ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;
}

// How many of the length bytes from p on, before end, belong to the character: the lead
// and the continuation bytes after it.
int utf8Bytes(const char *p, const char *end, int length)
{
    int have = 1;
    while (have < length && p + have < end && (static_cast<unsigned char>(p[have]) & 0xc0) == 0x80)
        ++have;
    return have;
}

// A C1 control encoded in UTF-8 (U+0080-U+009F), from its first two bytes.
bool isC1(unsigned char lead, unsigned char second)
{
    return lead == C1Lead && second < 0xa0;
}

// Whether the whole UTF-8 character of length bytes at p is a combining mark.
bool isMark(const char *p, int length)
{
    const QChar::Category category = QChar::category(TerminalPlainText::decode(p, length));
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// The end of the whole combining marks from p on, before end.
const char *marksEnd(const char *p, const char *end)
{
    while (p < end) {
        const int length = utf8Length(static_cast<unsigned char>(*p));
        if (length == 0 || utf8Bytes(p, end, length) < length || !isMark(p, length))
            break;
        p += length;
    }
    return p;
}

} // namespace

// The bytes of one feed: p is where reading stands, segment the start of what is still to
// be passed on to libvterm (bytes before p and after segment pass on at the next flush).
struct TerminalStreamFilter::Input {
    const char *p;
    const char *end;
    const char *segment;
    Sink &sink;

    void flush(const char *upTo)
    {
        if (upTo > segment)
            sink.passThrough(segment, size_t(upTo - segment));
        segment = upTo;
    }
    // Bytes up to here are taken out of the stream.
    void drop(const char *upTo) { segment = upTo; }
    unsigned char at(const char *where) const { return static_cast<unsigned char>(*where); }
};

void TerminalStreamFilter::feed(const char *bytes, size_t length, Sink &sink)
{
    Input input{bytes, bytes + length, bytes, sink};
    while (input.p < input.end) {
        switch (m_state) {
        case State::Ground:
            ground(input);
            break;
        case State::Utf8:
            heldUtf8(input);
            break;
        case State::Escape:
            heldEscape(input);
            break;
        case State::EscapeIntermediate:
            escapeIntermediate(input);
            break;
        case State::Csi:
            csi(input);
            break;
        case State::String:
            string(input);
            break;
        case State::StringEscape:
            stringEscape(input);
            break;
        }
    }
    // Held back (a string, an ESC or the start of a character) are not passed on yet.
    if (m_state == State::Ground || m_state == State::Csi || m_state == State::EscapeIntermediate)
        input.flush(input.end);
}

void TerminalStreamFilter::ground(Input &input)
{
    const auto *esc =
        static_cast<const char *>(std::memchr(input.p, EscByte, size_t(input.end - input.p)));
    groundText(input, esc ? esc : input.end);
    if (m_state != State::Ground || !esc) {
        input.p = input.end;
        return;
    }
    input.p = esc;
    escapeInGround(input);
}

// Whether a run of plain text worth handing over starts at q, before spanEnd: MinTextRun
// bytes of printable ASCII, or a line end that only moves the cursor.
bool TerminalStreamFilter::startsTextRun(const char *q, const char *spanEnd) const
{
    if (spanEnd - q >= MinTextRun &&
        TerminalPlainText::printableEnd(q, q + MinTextRun) == q + MinTextRun)
        return true;
    return (*q == '\r' || *q == '\n') && m_modes.plainLineControls();
}

// Text and controls up to spanEnd (the next ESC or the end).
void TerminalStreamFilter::groundText(Input &input, const char *spanEnd)
{
    const char *run = nullptr; // start of plain text
    bool lineEnds = false;     // the run holds CR or LF
    const auto endRun = [&](const char *at) {
        // Line ends are worth handing over alone: libvterm would have to catch up first.
        if (run && (at - run >= MinTextRun || lineEnds) && m_modes.plainText()) {
            input.flush(run);
            input.drop(input.sink.text(run, at, input.end));
        }
        run = nullptr;
        lineEnds = false;
    };
    const char *q = input.p;
    while (q < spanEnd) {
        if (!m_modes.singleShift()) {
            // Text that is surely long enough, or a line end, the sink reads as it writes it:
            // it ends where the run would have ended here.
            if (!run && startsTextRun(q, spanEnd) && m_modes.plainText()) {
                input.flush(q);
                q = input.sink.text(q, spanEnd, input.end);
                input.drop(q);
                m_afterCharacter = q[-1] != '\r' && q[-1] != '\n';
                continue;
            }
            if (const char *const printable =
                    TerminalPlainText::printableEnd(q, spanEnd, input.end);
                printable != q) {
                run = run ? run : q;
                q = printable;
                m_afterCharacter = true;
                continue;
            }
            if (const int length = TerminalPlainText::plainLength(q, spanEnd)) {
                run = run ? run : q;
                q += length;
                m_afterCharacter = true;
                continue;
            }
        }
        const unsigned char c = input.at(q);
        if ((c == '\r' || c == '\n') && m_modes.plainLineControls()) {
            // Line ends go with the text: the sink moves the cursor.
            run = run ? run : q;
            lineEnds = true;
            ++q;
            m_afterCharacter = false;
            continue;
        }
        endRun(q);
        if (c >= 0x20)
            m_modes.characterShifted();
        if (c < 0x80) {
            m_modes.shift(c);
            m_afterCharacter = c >= 0x20 && c != Del;
            ++q;
            continue;
        }
        // UTF-8. libvterm 0.1.4 keeps an unfinished character across controls and sequences
        // and finishes it with later bytes (a C1 control made of bytes far apart moves its
        // cursor off the screen): every character reaches it whole, or as U+FFFD.
        const bool afterCharacter = std::exchange(m_afterCharacter, true);
        if (c < 0xc0) {
            ++q; // a lone continuation byte: libvterm replaces it by itself
            continue;
        }
        const int length = utf8Length(c);
        const int have = utf8Bytes(q, input.end, length);
        if (length > 0 && have == length) {
            if (isC1(c, input.at(q + 1))) {
                input.flush(q); // a C1 control: dropped
                input.drop(q + 2);
                m_afterCharacter = false;
            } else if (const char *const marks = afterCharacter ? marksEnd(q, spanEnd) : q;
                       marks > q) {
                input.flush(q);
                input.sink.marks(q, size_t(marks - q));
                input.drop(marks);
                q = marks;
                continue;
            }
            q += length;
            // libvterm 0.1.4 picks the decoder by the first byte of each write and keeps it
            // to the write's end: ASCII after UTF-8 in the same write would skip the
            // character set, so it starts a write of its own, wherever reads were cut.
            if (q < spanEnd && m_modes.asciiTranslated() && input.at(q) >= 0x20 &&
                input.at(q) < 0x80) {
                endRun(q);
                input.flush(q);
            }
        } else if (length > 0 && q + have == input.end) {
            // Split across reads: the start is held back until the rest comes.
            input.flush(q);
            holdSplit(input, q, length);
            return;
        } else {
            input.flush(q);
            input.sink.passThrough(Replacement, 3);
            q += std::max(have, 1);
            input.drop(q);
        }
    }
    endRun(spanEnd);
}

// The start of a character of length bytes, at from, that the read ends inside: held back
// until the rest comes.
void TerminalStreamFilter::holdSplit(Input &input, const char *from, int length)
{
    m_utf8.assign(from, input.end);
    m_utf8Length = length;
    input.drop(input.end);
    input.p = input.end;
    m_state = State::Utf8;
}

// input.p is at an ESC.
void TerminalStreamFilter::escapeInGround(Input &input)
{
    m_afterCharacterAtEscape = std::exchange(m_afterCharacter, false);
    const char *esc = input.p;
    if (esc + 1 == input.end) {
        // Hold the ESC back until we know what follows it.
        input.flush(esc);
        input.p = input.end;
        input.drop(input.end);
        m_state = State::Escape;
        return;
    }
    const unsigned char next = input.at(esc + 1);
    if (isInnerControl(next)) {
        // Executed while the escape goes on: passed alone, the ESC held back.
        m_afterCharacterAtEscape = false;
        input.flush(esc);
        input.sink.passThrough(esc + 1, 1);
        input.p = esc + 2;
        input.drop(input.p);
        m_state = State::Escape;
    } else if (next == uint8_t(EscByte)) {
        input.p = esc + 1;     // libvterm starts over at the second ESC
        m_vtermPending = true; // until it sees it
    } else if (next >= 0x80) {
        // libvterm ignores it and goes on with the escape sequence.
        input.flush(esc);
        input.p = esc + 2;
        input.drop(input.p);
        m_state = State::Escape;
    } else if (isCancel(next)) {
        input.p = esc + 2;
    } else if (startsString(next)) {
        input.flush(esc);
        cancelPending(input.sink);
        beginString(next);
        input.p = esc + 2;
        input.drop(input.p);
    } else if (next == '[' && !m_vtermPending && quickSgr(input, esc)) {
        return;
    } else {
        m_vtermPending = false; // libvterm starts over at this ESC
        input.p = esc + 2;
        afterEscape(next);
        clampAfterRestore(input);
        reportModeChanges(input);
    }
}

void TerminalStreamFilter::heldUtf8(Input &input)
{
    while (input.p < input.end && int(m_utf8.size()) < m_utf8Length &&
           (input.at(input.p) & 0xc0) == 0x80)
        m_utf8.push_back(*input.p++);
    input.drop(input.p);
    if (int(m_utf8.size()) < m_utf8Length && input.p == input.end)
        return; // still incomplete
    m_state = State::Ground;
    if (int(m_utf8.size()) < m_utf8Length) {
        input.sink.passThrough(Replacement, 3); // cut short by what followed
        m_afterCharacter = true;
    } else if (isC1(static_cast<unsigned char>(m_utf8[0]), static_cast<unsigned char>(m_utf8[1]))) {
        m_afterCharacter = false; // dropped
    } else if (m_afterCharacter && isMark(m_utf8.data(), m_utf8Length)) {
        input.sink.marks(m_utf8.data(), m_utf8.size());
    } else {
        input.sink.passThrough(m_utf8.data(), m_utf8.size());
        m_afterCharacter = true;
    }
    m_utf8.clear();
}

// An ESC held back; input.segment == input.p.
void TerminalStreamFilter::heldEscape(Input &input)
{
    const unsigned char c = input.at(input.p);
    if (isInnerControl(c)) {
        m_afterCharacterAtEscape = false;
        input.sink.passThrough(input.p, 1);
        input.drop(++input.p);
        return;
    }
    if (c >= 0x80) {
        input.drop(++input.p); // ignored inside an escape sequence
        return;
    }
    if (startsString(c)) {
        cancelPending(input.sink);
        beginString(c);
        input.drop(++input.p);
        return;
    }
    input.sink.passThrough(&EscByte, 1);
    m_vtermPending = false;
    if (c == uint8_t(EscByte)) {
        input.drop(++input.p); // this one is held now
        return;
    }
    m_state = State::Ground;
    if (isCancel(c))
        return; // passed on with the ground text
    ++input.p;
    afterEscape(c);
    clampAfterRestore(input);
    reportModeChanges(input);
}

void TerminalStreamFilter::escapeIntermediate(Input &input)
{
    const unsigned char c = input.at(input.p);
    if (c >= 0x20 && c <= 0x2f) {
        if (m_intermediates.size() < MaxIntermediates)
            m_intermediates.push_back(char(c));
        else
            m_sequenceOverflow = true;
        ++input.p;
    } else if (c == '[') {
        // libvterm starts a CSI at '[' whatever came before it.
        ++input.p;
        afterEscape(c);
    } else if (c == ']' || c == 'P') {
        // So does a string: CAN ends libvterm's escape, the string is ours.
        endLibvtermEscape(input);
        beginString(c);
        input.drop(++input.p);
    } else if (c == '8' && m_intermediates == "#" && !m_sequenceOverflow &&
               !input.sink.fillScreen()) {
        // DECALN past the sink's share: libvterm's escape ends before its final byte.
        endLibvtermEscape(input);
        input.drop(++input.p);
        m_state = State::Ground;
    } else if (c >= 0x30 && c <= 0x7e) {
        ++input.p;
        m_state = State::Ground;
        finishEscape(char(c));
    } else if (c == uint8_t(EscByte)) {
        m_state = State::Ground;
        m_vtermPending = true; // until libvterm sees this ESC
    } else if (isCancel(c)) {
        ++input.p;
        m_state = State::Ground;
    } else {
        ++input.p; // a control executed, or a high byte libvterm ignores here
        m_afterCharacterAtEscape = false;
    }
}

void TerminalStreamFilter::csi(Input &input)
{
    while (input.p < input.end && m_state == State::Csi) {
        // Parameters in bulk: digits are most of what a CSI holds.
        const char *digits = input.p;
        while (input.p < input.end && *input.p >= '0' && *input.p <= '9')
            ++input.p;
        if (input.p > digits) {
            if (m_csiParams.size() + size_t(input.p - digits) <= MaxCsiParams)
                m_csiParams.append(digits, size_t(input.p - digits));
            else
                m_sequenceOverflow = true;
            if (m_csiHeld)
                input.drop(input.p);
            if (input.p == input.end)
                break;
        }
        const unsigned char c = input.at(input.p++);
        if (c >= 0x40 && c <= 0x7e) {
            m_state = State::Ground;
            if (m_csiHeld)
                input.drop(input.p);
            completeCsi(c, input);
            continue;
        }
        if (c >= 0x30 && c <= 0x3f) {
            if (c >= 0x3c && m_csiParams.empty() && !m_csiLeader) {
                m_csiLeader = char(c);
            } else {
                if ((c == ';' || c == ':') &&
                    ++m_csiSeparators == TerminalCsiParts::MaxSeparators + 1 && !m_csiHeld) {
                    // libvterm 0.1.4 writes past its table of 16 parameters and crashes:
                    // CAN ends the sequence there, the rest stays here.
                    input.flush(input.p - 1);
                    input.sink.passThrough(&Can, 1);
                    m_csiHeld = true;
                }
                if (m_csiParams.size() < MaxCsiParams)
                    m_csiParams.push_back(char(c));
                else
                    m_sequenceOverflow = true;
            }
        } else if (c >= 0x20 && c <= 0x2f) {
            if (m_intermediates.size() < MaxIntermediates)
                m_intermediates.push_back(char(c));
            else
                m_sequenceOverflow = true;
        } else if (isCancel(c)) {
            m_state = State::Ground;
        } else if (c == uint8_t(EscByte)) {
            --input.p;
            m_state = State::Ground; // read again as ground
            m_vtermPending = true;   // until libvterm sees this ESC
            break;
        } else if (c >= 0x80) {
            m_state = State::Ground; // libvterm drops the sequence and this byte
        } else {
            m_afterCharacterAtEscape = false; // C0 controls act inside a CSI
            if (m_csiHeld)
                input.sink.passThrough(input.p - 1, 1);
        }
        if (m_csiHeld)
            input.drop(input.p);
    }
    if (m_state == State::Ground)
        m_csiHeld = false;
}

// The final byte went by; input.p is after it.
void TerminalStreamFilter::completeCsi(unsigned char final, Input &input)
{
    const CsiAction action = finishCsi(final);
    const bool legacyAlternate = !m_sequenceOverflow && m_csiLeader == '?' &&
                                 m_intermediates.empty() && (final == 'h' || final == 'l') &&
                                 TerminalCsiParts::hasParam(m_csiParams, "47");
    const auto passAll = [&input](const std::vector<std::string> &sequences) {
        for (const std::string &sequence : sequences)
            input.sink.passThrough(sequence.data(), sequence.size());
    };
    // A colour change leaves the character before it the one that marks combine with.
    if (!m_sequenceOverflow && m_csiLeader == 0 && m_intermediates.empty() && final == 'm')
        m_afterCharacter = m_afterCharacterAtEscape;
    if (m_csiHeld) {
        // Too many parameters for libvterm: an SGR list is passed on in parts, a list of
        // modes one by one; anything else is dropped.
        m_csiHeld = false;
        if (m_sequenceOverflow) {
        } else if (m_csiLeader == 0 && m_intermediates.empty() && final == 'm') {
            passAll(TerminalCsiParts::sgrInParts(m_csiParams));
        } else if (action == CsiAction::SplitModes) {
            passAll(TerminalCsiParts::modesOneByOne(m_csiLeader, m_csiParams, char(final), 0));
        }
    } else {
        switch (action) {
        case CsiAction::None:
            break;
        case CsiAction::SplitModes:
            // libvterm 0.1.4 sets or resets only the first mode of a list (ncurses enables
            // the mouse with CSI ? 1006 ; 1000 h): it gets the others one by one after it.
            input.flush(input.p);
            passAll(TerminalCsiParts::modesOneByOne(m_csiLeader, m_csiParams, char(final), 1));
            break;
        case CsiAction::ClearScrollback:
            input.flush(input.p);
            input.sink.clearScrollback();
            break;
        case CsiAction::SaveCursor:
        case CsiAction::RestoreCursor:
            // SCOSC and SCORC act as DECSC and DECRC, as in xterm (libvterm takes CSI s for
            // DECSLRM and moves the cursor home). The final byte never reaches libvterm: the
            // ESC of DECSC or DECRC ends the sequence there.
            input.flush(input.p - 1);
            input.sink.passThrough(action == CsiAction::SaveCursor ? "\x1b"
                                                                     "7"
                                                                   : "\x1b"
                                                                     "8",
                                   2);
            input.drop(input.p);
            m_restored = action == CsiAction::RestoreCursor;
            clampAfterRestore(input);
            break;
        case CsiAction::Repeat: {
            // REP loops forever in libvterm 0.1.4 when the last character it wrote has no
            // width (nothing written yet, or a combining mark without its base): CAN ends the
            // sequence before its final byte and the emulator repeats the character itself.
            input.flush(input.p - 1);
            input.sink.passThrough(&Can, 1);
            input.drop(input.p);
            const long count =
                TerminalCsiParts::leadingNumber(std::string_view(m_csiParams), 1L << 30);
            input.sink.repeat(std::max(count, 1L));
            m_afterCharacter = true; // the repeated character was written last
            break;
        }
        }
    }
    // Mode 47, the old alternate screen that libvterm does not know, goes on as 1047.
    if (legacyAlternate) {
        input.flush(input.p);
        input.sink.passThrough(final == 'h' ? "\x1b[?1047h" : "\x1b[?1047l", 9);
    }
    reportModeChanges(input);
}

// An SGR whose bytes are all in this read, taken without the CSI state machine (most
// sequences in a stream of text are colour changes): the sink takes it, or libvterm reads
// it. False, with nothing done, for anything else and for lists too long for libvterm.
bool TerminalStreamFilter::quickSgr(Input &input, const char *esc)
{
    const char *const start = esc + 2;
    const char *const limit = std::min(input.end, start + ptrdiff_t(MaxCsiParams));
    // Read into parameters as the end is looked for: the sink takes them as they are.
    TerminalSgr::Params params;
    const char *const q = TerminalSgr::read(start, limit, params);
    if (q == limit || *q != 'm' || params.count > TerminalCsiParts::MaxSeparators + 1)
        return false;
    input.flush(esc); // what came before is drawn with the pen it had
    input.p = q + 1;
    m_afterCharacter = m_afterCharacterAtEscape;
    // The list is read once more only when the sink leaves it to libvterm: by the modes.
    if (uint16_t attributes = m_modes.penAttributes(); input.sink.sgr(params, attributes)) {
        input.drop(input.p);
        m_modes.setPenAttributes(attributes);
        m_penAttributes = attributes; // the sink has them
    } else {
        m_modes.sgr(std::string_view(start, size_t(q - start)));
    }
    reportModeChanges(input);
    return true;
}

// DECRC puts back the cursor saved before the screen got smaller, outside the screen, where
// libvterm 0.1.4 goes on writing outside its tables. A mode set that means nothing
// (CSI ? 0 h) makes it bring the cursor back inside, as it does after every CSI.
void TerminalStreamFilter::clampAfterRestore(Input &input)
{
    if (!m_restored)
        return;
    m_restored = false;
    input.flush(input.p);
    input.sink.passThrough("\x1b[?0h", 6);
}

void TerminalStreamFilter::reportModeChanges(Input &input)
{
    if (m_modes.cursorSaves() != m_cursorSaves) {
        m_cursorSaves = m_modes.cursorSaves();
        input.flush(input.p);
        input.sink.cursorSaved(m_modes.lastSaveLeftNormalScreen());
    }
    if (m_modes.cursorRestores() != m_cursorRestores) {
        m_cursorRestores = m_modes.cursorRestores();
        input.flush(input.p);
        input.sink.cursorRestored();
    }
    if (m_modes.penAttributes() != m_penAttributes) {
        m_penAttributes = m_modes.penAttributes();
        input.flush(input.p);
        input.sink.penAttributes(m_penAttributes);
    }
}

bool TerminalStreamFilter::libvtermInSequence() const
{
    return m_vtermPending || (m_state == State::Csi && !m_csiHeld) ||
           m_state == State::EscapeIntermediate;
}

std::string TerminalStreamFilter::libvtermSequenceSoFar() const
{
    if (m_vtermPending)
        return {}; // an ESC held here ends it anyway
    if (m_state == State::Csi && !m_csiHeld) {
        std::string sequence = "\x1b[";
        if (m_csiLeader)
            sequence += m_csiLeader;
        return sequence + m_csiParams + m_intermediates;
    }
    if (m_state == State::EscapeIntermediate)
        return "\x1b" + m_intermediates;
    return {};
}

void TerminalStreamFilter::string(Input &input)
{
    const char *q = input.p;
    while (q < input.end) {
        const unsigned char c = input.at(q);
        if (c == Bel || c == uint8_t(EscByte) || isCancel(c))
            break;
        ++q;
    }
    appendString(input.p, size_t(q - input.p));
    input.p = q;
    if (q < input.end) {
        const unsigned char c = input.at(q);
        ++input.p;
        if (c == Bel) {
            finishString(input.sink);
            m_state = State::Ground;
        } else if (c == uint8_t(EscByte)) {
            m_state = State::StringEscape;
        } else {
            m_string.clear(); // cancelled
            m_state = State::Ground;
        }
    }
    input.drop(input.p);
}

void TerminalStreamFilter::stringEscape(Input &input)
{
    if (*input.p == '\\') {
        input.drop(++input.p);
        finishString(input.sink);
        m_state = State::Ground;
    } else {
        // Any other escape ends the string unfinished and starts anew.
        m_string.clear();
        m_state = State::Escape;
    }
}

void TerminalStreamFilter::afterEscape(unsigned char c)
{
    m_intermediates.clear();
    m_sequenceOverflow = false;
    if (c == '[') {
        m_state = State::Csi;
        m_csiLeader = 0;
        m_csiParams.clear();
        m_csiSeparators = 0;
        m_csiHeld = false;
    } else if (c >= 0x20 && c <= 0x2f) {
        m_state = State::EscapeIntermediate;
        m_intermediates.push_back(char(c));
    } else {
        m_state = State::Ground;
        finishEscape(char(c));
    }
}

void TerminalStreamFilter::beginString(unsigned char introducer)
{
    m_state = State::String;
    m_kind = introducer == ']'   ? StringKind::Osc
             : introducer == 'P' ? StringKind::Dcs
                                 : StringKind::Ignored;
    m_string.clear();
    m_overflow = false;
}

void TerminalStreamFilter::appendString(const char *bytes, size_t length)
{
    if (m_kind == StringKind::Ignored || m_overflow || length == 0)
        return;
    const size_t cap = m_kind == StringKind::Osc ? MaxOscLength : MaxDcsLength;
    if (m_string.size() + length > cap) {
        m_overflow = true;
        m_string.clear();
        m_string.shrink_to_fit();
        return;
    }
    m_string.append(bytes, length);
}

// DECRQSS with a setting libvterm cannot report: libvterm answers "m", "r", "s", " q" and
// "\"q" and nothing else.
bool TerminalStreamFilter::isUnansweredStatusRequest(std::string_view body)
{
    if (body.substr(0, 2) != "$q")
        return false;
    const std::string_view setting = body.substr(2);
    return setting != "m" && setting != "r" && setting != "s" && setting != " q" &&
           setting != "\"q";
}

void TerminalStreamFilter::finishString(Sink &sink)
{
    if (!m_overflow) {
        if (m_kind == StringKind::Osc) {
            sink.osc(m_string);
        } else if (m_kind == StringKind::Dcs && isUnansweredStatusRequest(m_string)) {
            sink.answer("\x1bP0$r\x1b\\");
        } else if (m_kind == StringKind::Dcs) {
            std::string whole;
            whole.reserve(m_string.size() + 4);
            whole.append("\x1bP").append(m_string).append("\x1b\\");
            sink.passThrough(whole.data(), whole.size());
        }
    }
    m_string.clear();
    if (m_string.capacity() > 4096)
        m_string.shrink_to_fit();
}

void TerminalStreamFilter::finishEscape(char final)
{
    if (m_intermediates.empty() && final == '8')
        m_restored = true; // DECRC
    m_modes.escape(m_intermediates, m_sequenceOverflow, final);
}

TerminalStreamFilter::CsiAction TerminalStreamFilter::finishCsi(unsigned char final)
{
    if (m_sequenceOverflow)
        return CsiAction::None;
    m_modes.csi(m_csiLeader, m_csiParams, m_intermediates, char(final));
    if (!m_intermediates.empty() || (m_csiLeader != 0 && m_csiLeader != '?'))
        return CsiAction::None;
    if (final == 'h' || final == 'l')
        return m_csiParams.find(';') != std::string::npos ? CsiAction::SplitModes : CsiAction::None;
    if (m_csiLeader != 0)
        return CsiAction::None;
    if (final == 'J' && m_csiParams == "3")
        return CsiAction::ClearScrollback;
    if (final == 's' && m_csiParams.empty() && !m_modes.sideMargins())
        return CsiAction::SaveCursor;
    if (final == 'u' && m_csiParams.empty())
        return CsiAction::RestoreCursor;
    if (final == 'b')
        return CsiAction::Repeat;
    return CsiAction::None;
}

void TerminalStreamFilter::endLibvtermEscape(Input &input)
{
    input.flush(input.p);
    m_vtermPending = true;
    cancelPending(input.sink);
}

void TerminalStreamFilter::cancelPending(Sink &sink)
{
    if (!m_vtermPending)
        return;
    m_vtermPending = false;
    sink.passThrough(&Can, 1);
}
