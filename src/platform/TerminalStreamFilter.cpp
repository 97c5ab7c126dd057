#include "platform/TerminalStreamFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr unsigned char ShiftOut = 0x0e;
constexpr unsigned char ShiftIn = 0x0f;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;
// UTF-8 lead byte of U+0080-U+00BF; followed by 0x80-0x9F it encodes a C1 control.
constexpr unsigned char C1Lead = 0xc2;
constexpr char Replacement[] = "\xef\xbf\xbd"; // U+FFFD
// Longest CSI parameter list worth reading; longer ones are passed on but not interpreted.
constexpr size_t MaxCsiParams = 256;
// libvterm 0.1.4 keeps 16 parameters: the 16th separator starts one too many.
constexpr int MaxVtermSeparators = 16;
constexpr size_t MaxIntermediates = 4;
// Shorter runs of text are not worth handing over separately.
constexpr ptrdiff_t MinTextRun = 4;

// Eight bytes at once, all in 0x20-0x7E.
bool allPrintableAscii(const char *bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    uint64_t x;
    std::memcpy(&x, bytes, sizeof x);
    const uint64_t below = (x - Ones * 0x20) & ~x;               // a byte < 0x20
    const uint64_t del = ((x ^ (Ones * 0x7f)) - Ones) & ~(x ^ (Ones * 0x7f)); // a byte == 0x7F
    return ((x | below | del) & Highs) == 0;
}

bool startsString(unsigned char c)
{
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// A control executed inside an escape sequence, leaving it pending.
bool isInnerControl(unsigned char c)
{
    return (c < 0x20 && c != uint8_t(Esc) && c != Can && c != Sub) || c == Del;
}

} // namespace

bool TerminalStreamFilter::plainText() const
{
    return m_charsets[m_leftCharset] == 'B' && !m_insert && !m_sideMargins && !m_protected;
}

void TerminalStreamFilter::feed(const char *bytes, size_t length, Sink &sink)
{
    const char *p = bytes;
    const char *const end = bytes + length;
    const char *segment = p; // start of the bytes not yet passed on
    const auto flush = [&](const char *upTo) {
        if (upTo > segment)
            sink.passThrough(segment, size_t(upTo - segment));
        segment = upTo;
    };

    while (p < end) {
        switch (m_state) {
        case State::Ground: {
            const auto *esc = static_cast<const char *>(std::memchr(p, Esc, size_t(end - p)));
            const char *const spanEnd = esc ? esc : end;
            const char *run = nullptr; // start of printable ASCII
            const auto endRun = [&](const char *at) {
                if (run && at - run >= MinTextRun && plainText()) {
                    flush(run);
                    sink.text(run, size_t(at - run));
                    segment = at;
                }
                run = nullptr;
            };
            const char *q = p;
            while (q < spanEnd) {
                if (spanEnd - q >= 8 && !m_singleShift && allPrintableAscii(q)) {
                    if (!run)
                        run = q;
                    q += 8;
                    continue;
                }
                const auto c = static_cast<unsigned char>(*q);
                if (c >= 0x20 && c < Del && !m_singleShift) {
                    if (!run)
                        run = q;
                    ++q;
                    continue;
                }
                endRun(q);
                if (c >= 0x20)
                    m_singleShift = false; // the shifted character
                if (c == ShiftOut) {
                    m_leftCharset = 1;
                } else if (c == ShiftIn) {
                    m_leftCharset = 0;
                } else if (c >= 0x80) {
                    // UTF-8. libvterm 0.1.4 keeps an unfinished character across controls
                    // and sequences and finishes it with later bytes (a C1 control made of
                    // bytes far apart moves its cursor off the screen): every character
                    // reaches it whole, or as U+FFFD.
                    if (c < 0xc0) {
                        ++q; // a lone continuation byte: libvterm replaces it by itself
                        continue;
                    }
                    const int length = c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
                    int have = 1;
                    while (have < length && q + have < end &&
                           (static_cast<unsigned char>(q[have]) & 0xc0) == 0x80)
                        ++have;
                    if (length > 0 && have == length) {
                        if (c == C1Lead && static_cast<unsigned char>(q[1]) < 0xa0) {
                            flush(q); // a C1 control: dropped
                            segment = q + 2;
                        }
                        q += length;
                        continue;
                    }
                    if (length > 0 && q + have == end) {
                        // Split across reads: the start is held back until the rest comes.
                        flush(q);
                        m_utf8.assign(q, end);
                        m_utf8Length = length;
                        segment = end;
                        m_state = State::Utf8;
                        q = end;
                        break;
                    }
                    flush(q);
                    sink.passThrough(Replacement, 3);
                    q += std::max(have, 1);
                    segment = q;
                    continue;
                }
                ++q;
            }
            endRun(std::min(q, spanEnd));
            if (m_state != State::Ground || !esc) {
                p = end;
                break;
            }
            p = esc;
            if (p + 1 == end) {
                // Hold the ESC back until we know what follows it.
                flush(p);
                ++p;
                segment = p;
                m_state = State::Escape;
                break;
            }
            const auto next = static_cast<unsigned char>(p[1]);
            if (isInnerControl(next)) {
                flush(p);
                sink.passThrough(p + 1, 1);
                p += 2;
                segment = p;
                m_state = State::Escape;
            } else if (next == uint8_t(Esc)) {
                ++p; // libvterm starts over at the second ESC
            } else if (next >= 0x80) {
                // libvterm ignores it and goes on with the escape sequence.
                flush(p);
                p += 2;
                segment = p;
                m_state = State::Escape;
            } else if (next == Can || next == Sub) {
                p += 2;
            } else if (startsString(next)) {
                flush(p);
                beginString(next);
                p += 2;
                segment = p;
            } else {
                p += 2;
                afterEscape(next);
                clampAfterRestore(p, flush, sink);
            }
            break;
        }
        case State::Utf8: {
            // The start of a character held back from the previous read (segment == p).
            while (p < end && int(m_utf8.size()) < m_utf8Length &&
                   (static_cast<unsigned char>(*p) & 0xc0) == 0x80)
                m_utf8.push_back(*p++);
            segment = p;
            if (int(m_utf8.size()) < m_utf8Length && p == end)
                break; // still incomplete
            m_state = State::Ground;
            const auto lead = static_cast<unsigned char>(m_utf8[0]);
            const auto second = static_cast<unsigned char>(m_utf8[1]);
            if (int(m_utf8.size()) < m_utf8Length)
                sink.passThrough(Replacement, 3); // cut short by what followed
            else if (!(lead == C1Lead && second < 0xa0))
                sink.passThrough(m_utf8.data(), m_utf8.size());
            m_utf8.clear();
            break;
        }
        case State::Escape: {
            // An ESC held back (segment == p).
            const auto c = static_cast<unsigned char>(*p);
            if (isInnerControl(c)) {
                sink.passThrough(p, 1);
                ++p;
                segment = p;
                break;
            }
            if (c >= 0x80) {
                ++p; // ignored inside an escape sequence
                segment = p;
                break;
            }
            if (startsString(c)) {
                beginString(c);
                ++p;
                segment = p;
                break;
            }
            sink.passThrough(&Esc, 1);
            if (c == uint8_t(Esc)) {
                ++p;
                segment = p;
                break;
            }
            m_state = State::Ground;
            if (c == Can || c == Sub)
                break; // passed on with the ground text
            ++p;
            afterEscape(c);
            clampAfterRestore(p, flush, sink);
            break;
        }
        case State::EscapeIntermediate: {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c <= 0x2f) {
                if (m_intermediates.size() < MaxIntermediates)
                    m_intermediates.push_back(char(c));
                else
                    m_sequenceOverflow = true;
                ++p;
            } else if (c >= 0x30 && c <= 0x7e) {
                ++p;
                m_state = State::Ground;
                finishEscape(c);
            } else if (c == uint8_t(Esc)) {
                m_state = State::Ground;
            } else if (c >= 0x80) {
                ++p; // ignored inside an escape sequence
            } else if (c == Can || c == Sub) {
                ++p;
                m_state = State::Ground;
            } else {
                ++p;
            }
            break;
        }
        case State::Csi:
            while (p < end && m_state == State::Csi) {
                const auto c = static_cast<unsigned char>(*p++);
                if (c >= 0x40 && c <= 0x7e) {
                    m_state = State::Ground;
                    if (m_csiHeld)
                        segment = p;
                    completeCsi(c, p, segment, flush, sink);
                    continue;
                }
                if (c >= 0x30 && c <= 0x3f) {
                    if (c >= 0x3c && m_csiParams.empty() && !m_csiLeader) {
                        m_csiLeader = char(c);
                    } else {
                        if ((c == ';' || c == ':') && ++m_csiSeparators == MaxVtermSeparators &&
                            !m_csiHeld) {
                            // libvterm 0.1.4 writes past its table of 16 parameters and
                            // crashes: CAN ends the sequence there, the rest stays here.
                            flush(p - 1);
                            sink.passThrough("\x18", 1);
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
                } else if (c == Can || c == Sub) {
                    m_state = State::Ground;
                } else if (c == uint8_t(Esc)) {
                    --p;
                    m_state = State::Ground; // read again as ground
                    break;
                } else if (c >= 0x80) {
                    m_state = State::Ground; // libvterm drops the sequence and this byte
                } else if (m_csiHeld) {
                    sink.passThrough(p - 1, 1); // C0 controls act inside a CSI
                }
                if (m_csiHeld)
                    segment = p;
            }
            if (m_state == State::Ground)
                m_csiHeld = false;
            break;
        case State::String: {
            const char *q = p;
            while (q < end) {
                const auto c = static_cast<unsigned char>(*q);
                if (c == Bel || c == uint8_t(Esc) || c == Can || c == Sub)
                    break;
                ++q;
            }
            appendString(p, size_t(q - p));
            p = q;
            if (q < end) {
                const auto c = static_cast<unsigned char>(*q);
                ++p;
                if (c == Bel) {
                    finishString(sink);
                    m_state = State::Ground;
                } else if (c == uint8_t(Esc)) {
                    m_state = State::StringEscape;
                } else {
                    m_string.clear(); // cancelled
                    m_state = State::Ground;
                }
            }
            segment = p;
            break;
        }
        case State::StringEscape:
            if (*p == '\\') {
                ++p;
                segment = p;
                finishString(sink);
                m_state = State::Ground;
            } else {
                // Any other escape ends the string unfinished and starts anew.
                m_string.clear();
                m_state = State::Escape;
            }
            break;
        }
    }
    if (m_state != State::String && m_state != State::StringEscape &&
        m_state != State::Escape && m_state != State::Utf8)
        flush(end);
}

template <typename Flush>
void TerminalStreamFilter::completeCsi(unsigned char final, const char *p, const char *&segment,
                                       Flush &flush, Sink &sink)
{
    const CsiAction action = finishCsi(final);
    if (m_csiHeld) {
        // Too many parameters for libvterm: an SGR list is passed on in parts, a list of
        // modes one by one; anything else is dropped.
        m_csiHeld = false;
        if (m_sequenceOverflow)
            return;
        if (m_csiLeader == 0 && m_intermediates.empty() && final == 'm')
            passSgrInParts(sink);
        else if (action == CsiAction::SplitModes)
            passModesOneByOne(final, 0, sink);
        return;
    }
    switch (action) {
    case CsiAction::None:
        break;
    case CsiAction::SplitModes:
        // libvterm 0.1.4 sets or resets only the first mode of a list (ncurses enables the
        // mouse with CSI ? 1006 ; 1000 h): it gets the others one by one after it.
        flush(p);
        passModesOneByOne(final, 1, sink);
        break;
    case CsiAction::ClearScrollback:
        flush(p);
        sink.clearScrollback();
        break;
    case CsiAction::SaveCursor:
    case CsiAction::RestoreCursor:
        // SCOSC and SCORC act as DECSC and DECRC, as in xterm (libvterm takes CSI s for
        // DECSLRM and moves the cursor home). The final byte never reaches libvterm: the
        // ESC of DECSC or DECRC ends the sequence there.
        flush(p - 1);
        sink.passThrough(action == CsiAction::SaveCursor ? "\x1b" "7" : "\x1b" "8", 2);
        segment = p;
        m_restored = action == CsiAction::RestoreCursor;
        clampAfterRestore(p, flush, sink);
        break;
    case CsiAction::Repeat: {
        // REP loops forever in libvterm 0.1.4 when the last character it wrote has no width
        // (nothing written yet, or a combining mark without its base): CAN ends the
        // sequence before its final byte and the emulator repeats the character itself.
        flush(p - 1);
        sink.passThrough("\x18", 1);
        segment = p;
        long count = 0;
        for (const char digit : std::string_view(m_csiParams).substr(0, m_csiParams.find(';'))) {
            if (digit < '0' || digit > '9')
                break;
            count = std::min(count * 10 + (digit - '0'), 1L << 30);
        }
        sink.repeat(std::max(count, 1L));
        break;
    }
    }
}

void TerminalStreamFilter::passModesOneByOne(unsigned char final, size_t first, Sink &sink)
{
    size_t index = 0;
    std::string_view params = m_csiParams;
    for (;;) {
        const size_t semicolon = params.find(';');
        const std::string_view param = params.substr(0, semicolon);
        if (index++ >= first && !param.empty() && param.find(':') == std::string_view::npos) {
            std::string single = "\x1b[";
            if (m_csiLeader)
                single += m_csiLeader;
            single.append(param).push_back(char(final));
            sink.passThrough(single.data(), single.size());
        }
        if (semicolon == std::string_view::npos)
            break;
        params.remove_prefix(semicolon + 1);
    }
}

// Groups of parameters that belong together (38;5;n and 38;2;r;g;b) stay in one part.
void TerminalStreamFilter::passSgrInParts(Sink &sink)
{
    std::vector<std::string_view> tokens;
    for (std::string_view params = m_csiParams;;) {
        const size_t semicolon = params.find(';');
        tokens.push_back(params.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            break;
        params.remove_prefix(semicolon + 1);
    }
    const auto arguments = [](std::string_view token) {
        return 1 + size_t(std::count(token.begin(), token.end(), ':'));
    };
    std::string part;
    size_t partArguments = 0;
    const auto send = [&] {
        if (partArguments == 0)
            return;
        const std::string sequence = "\x1b[" + part + "m";
        sink.passThrough(sequence.data(), sequence.size());
        part.clear();
        partArguments = 0;
    };
    for (size_t i = 0; i < tokens.size();) {
        size_t count = 1;
        if ((tokens[i] == "38" || tokens[i] == "48" || tokens[i] == "58") && i + 1 < tokens.size())
            count = tokens[i + 1] == "5" ? 3 : tokens[i + 1] == "2" ? 5 : 1;
        count = std::min(count, tokens.size() - i);
        size_t groupArguments = 0;
        for (size_t k = i; k < i + count; ++k)
            groupArguments += arguments(tokens[k]);
        if (groupArguments < MaxVtermSeparators) {
            if (partArguments + groupArguments >= MaxVtermSeparators)
                send();
            for (size_t k = i; k < i + count; ++k) {
                if (partArguments++ > 0)
                    part += ';';
                part += tokens[k];
            }
            partArguments += groupArguments - count;
        }
        i += count;
    }
    send();
}

// DECRC puts back the cursor saved before the screen got smaller, outside the screen, where
// libvterm 0.1.4 goes on writing outside its tables. A mode set that means nothing
// (CSI ? 0 h) makes it bring the cursor back inside, as it does after every CSI.
template <typename Flush>
void TerminalStreamFilter::clampAfterRestore(const char *p, Flush &flush, Sink &sink)
{
    if (!m_restored)
        return;
    m_restored = false;
    flush(p);
    sink.passThrough("\x1b[?0h", 6);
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
        finishEscape(c);
    }
}

void TerminalStreamFilter::finishEscape(unsigned char final)
{
    if (m_intermediates.empty()) {
        switch (final) {
        case 'c':
            reset();
            break;
        case '8':
            m_restored = true;
            break;
        case 'N':
        case 'O':
            m_singleShift = true;
            break;
        case 'n':
            m_leftCharset = 2;
            break;
        case 'o':
            m_leftCharset = 3;
            break;
        default:
            break;
        }
        return;
    }
    // Character set designations: ESC ( ) * + for 94-character sets, ESC - . / for the
    // 96-character sets (never ASCII).
    const char kind = m_intermediates.front();
    const bool single = m_intermediates.size() == 1 && !m_sequenceOverflow;
    const char set = single ? char(final) : '\0';
    switch (kind) {
    case '(':
        m_charsets[0] = set;
        break;
    case ')':
        m_charsets[1] = set;
        break;
    case '*':
        m_charsets[2] = set;
        break;
    case '+':
        m_charsets[3] = set;
        break;
    case '-':
        m_charsets[1] = '\0';
        break;
    case '.':
        m_charsets[2] = '\0';
        break;
    case '/':
        m_charsets[3] = '\0';
        break;
    default:
        break;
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

void TerminalStreamFilter::finishString(Sink &sink)
{
    if (!m_overflow) {
        if (m_kind == StringKind::Osc) {
            sink.osc(m_string);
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

TerminalStreamFilter::CsiAction TerminalStreamFilter::finishCsi(unsigned char final)
{
    if (m_sequenceOverflow)
        return CsiAction::None;
    const auto hasParam = [this](std::string_view wanted) {
        std::string_view params = m_csiParams;
        for (;;) {
            const size_t semicolon = params.find(';');
            if (params.substr(0, semicolon) == wanted)
                return true;
            if (semicolon == std::string_view::npos)
                return false;
            params = params.substr(semicolon + 1);
        }
    };
    const bool set = final == 'h';
    if (m_intermediates.empty() && (final == 'h' || final == 'l')) {
        if (m_csiLeader == '?') {
            // In order: of the mouse encodings the last one set wins, and resetting any of
            // them goes back to the X10 encoding (as libvterm does).
            std::string_view params = m_csiParams;
            for (;;) {
                const size_t semicolon = params.find(';');
                const std::string_view param = params.substr(0, semicolon);
                if (param == "2004")
                    m_bracketedPaste = set;
                else if (param == "69")
                    m_sideMargins = set;
                else if (param == "1005" || param == "1006" || param == "1015")
                    m_mouseEncoding = !set             ? MouseEncoding::X10
                                      : param == "1005" ? MouseEncoding::Utf8
                                      : param == "1006" ? MouseEncoding::Sgr
                                                        : MouseEncoding::Urxvt;
                if (semicolon == std::string_view::npos)
                    break;
                params = params.substr(semicolon + 1);
            }
        } else if (m_csiLeader == 0 && hasParam("4")) {
            m_insert = set;
        }
        const bool several = m_csiParams.find(';') != std::string::npos;
        return several && (m_csiLeader == '?' || m_csiLeader == 0) ? CsiAction::SplitModes
                                                                   : CsiAction::None;
    }
    if (m_csiLeader == 0 && m_intermediates.empty()) {
        if (final == 'J' && m_csiParams == "3")
            return CsiAction::ClearScrollback;
        if (final == 's' && m_csiParams.empty() && !m_sideMargins)
            return CsiAction::SaveCursor;
        if (final == 'u' && m_csiParams.empty())
            return CsiAction::RestoreCursor;
        if (final == 'b')
            return CsiAction::Repeat;
    }
    if (m_csiLeader == 0 && final == 'q' && m_intermediates == " ") {
        if (m_csiParams.empty())
            m_cursorStyle = 0;
        else if (m_csiParams.size() == 1 && m_csiParams[0] >= '0' && m_csiParams[0] <= '6')
            m_cursorStyle = m_csiParams[0] - '0';
    }
    if (m_csiLeader == 0 && final == 'q' && m_intermediates == "\"")
        m_protected = m_csiParams == "1";
    return CsiAction::None;
}

void TerminalStreamFilter::reset()
{
    m_bracketedPaste = false;
    m_mouseEncoding = MouseEncoding::X10;
    m_cursorStyle = 0;
    std::memset(m_charsets, 'B', sizeof m_charsets);
    m_leftCharset = 0;
    m_singleShift = false;
    m_insert = false;
    m_sideMargins = false;
    m_protected = false;
}
