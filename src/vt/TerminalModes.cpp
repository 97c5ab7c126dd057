#include "vt/TerminalModes.h"

#include "vt/TerminalCell.h"
#include "vt/TerminalCsiParts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char ShiftOut = 0x0e;
constexpr unsigned char ShiftIn = 0x0f;

using TerminalCsiParts::forEachParam;

// The first parameter as a number (0 when empty or not a number).
int firstNumber(std::string_view params)
{
    return TerminalCsiParts::leadingNumber(params, 1 << 20);
}

} // namespace

void TerminalModes::escape(std::string_view intermediates, bool overflow, char final)
{
    if (intermediates.empty()) {
        switch (final) {
        case 'c':
            reset();
            break;
        case '7':
            saveCursor();
            break;
        case '8':
            restoreCursor();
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
    const char set = intermediates.size() == 1 && !overflow ? final : '\0';
    switch (intermediates.front()) {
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

void TerminalModes::shift(unsigned char control)
{
    if (control == ShiftOut)
        m_leftCharset = 1;
    else if (control == ShiftIn)
        m_leftCharset = 0;
}

void TerminalModes::csi(char leader, std::string_view params, std::string_view intermediates,
                        char final)
{
    if (intermediates.empty() && (final == 'h' || final == 'l')) {
        const bool set = final == 'h';
        forEachParam(params, [&](std::string_view param) {
            if (leader == '?') {
                if (param == "2004")
                    m_bracketedPaste = set;
                else if (param == "69") {
                    m_sideMargins = set;
                    m_leftMargin = 0;
                } else if (param == "6")
                    m_originMode = set;
                else if (firstNumber(param) == 7) // "07" too, as libvterm reads it
                    m_autowrap = set;
                else if (param == "1048" || param == "1049")
                    set ? saveCursor(param == "1049") : restoreCursor();
                else if (param == "1005" || param == "1006" || param == "1015")
                    m_mouseEncoding = !set              ? MouseEncoding::X10
                                      : param == "1005" ? MouseEncoding::Utf8
                                      : param == "1006" ? MouseEncoding::Sgr
                                                        : MouseEncoding::Urxvt;
            } else if (leader == 0 && param == "4") {
                m_insert = set;
            } else if (leader == 0 && firstNumber(param) == 20) {
                m_newline = set;
            }
        });
        return;
    }
    if (leader == 0 && intermediates.empty()) {
        if (final == 'm')
            sgr(params);
        else if (final == 'r')
            m_scrollRegion = params.empty() ? 0 : std::max(firstNumber(params), 1);
        else if (final == 's' && m_sideMargins)
            m_leftMargin = std::max(firstNumber(params), 1) - 1;
        else if (final == 's' && params.empty())
            saveCursor(); // SCOSC, taken as DECSC
        else if (final == 'u' && params.empty())
            restoreCursor();
        return;
    }
    if (leader == 0 && final == 'q' && intermediates == " ") {
        if (params.empty())
            m_cursorStyle = 0;
        else if (params.size() == 1 && params[0] >= '0' && params[0] <= '6')
            m_cursorStyle = params[0] - '0';
    } else if (leader == 0 && final == 'q' && intermediates == "\"") {
        m_protected = params == "1";
    }
}

// Colour arguments after 38 and 48 (5;n or 2;r;g;b) are not attributes of their own; colon
// forms (38:2::r:g:b) are one parameter. libvterm 0.1.4 does not know 58 (underline colour)
// and reads its arguments as attributes: so do we.
void TerminalModes::sgr(std::string_view params)
{
    // Most colour changes in a flood of text neither set faint or conceal (2, 8) nor clear
    // them (22, 28), which no list without those digits can: the list need not be read.
    if (m_pen == 0 && params.find_first_of("28") == std::string_view::npos)
        return;
    int skip = 0;
    bool color = false;
    forEachParam(params, [&](std::string_view param) {
        const int value = firstNumber(param);
        if (skip > 0) {
            --skip;
        } else if (color) {
            color = false;
            skip = value == 5 ? 1 : value == 2 ? 3 : 0;
        } else if (value == 0) {
            m_pen = 0;
        } else if (value == 2 || value == 22) {
            m_pen = value == 2 ? m_pen | TerminalAttr::Faint : m_pen & ~TerminalAttr::Faint;
        } else if (value == 8 || value == 28) {
            m_pen = value == 8 ? m_pen | TerminalAttr::Conceal : m_pen & ~TerminalAttr::Conceal;
        } else if ((value == 38 || value == 48) && param.find(':') == std::string_view::npos) {
            color = true;
        }
    });
}

void TerminalModes::reset()
{
    // The counts go on: they tell readers that something happened, not what is kept. The
    // saved pen survives, as libvterm's does.
    const TerminalModes before = *this;
    *this = TerminalModes();
    m_cursorSaves = before.m_cursorSaves;
    m_cursorRestores = before.m_cursorRestores;
    m_savedPen = before.m_savedPen;
}

TerminalPosition TerminalModes::originOffset() const
{
    if (!m_originMode)
        return {};
    return {std::max(m_scrollRegion, 1) - 1, m_sideMargins ? m_leftMargin : 0};
}
