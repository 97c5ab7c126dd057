/*
 * Reads the parameters of an SGR sequence, applies them to a pen, and writes a pen's look back out
 * as sequences. read() fills Params with numbers and notes which are followed by a colon; apply()
 * works through them on copies and stores the result only if it could handle the whole list. A
 * false result therefore leaves the pen as it was, and the same sequence can still be handled in
 * another way. sequence() starts from a reset, so its output does not build on attributes set
 * earlier.
 */
#include "vt/TerminalSgr.h"

#include <array>
#include <charconv>

namespace {

using TerminalSgr::Arg;
using TerminalSgr::MaxArgs;
using Args = std::array<Arg, MaxArgs>;

// Numbers with more digits are not read here (libvterm's arithmetic on them overflows).
constexpr int MaxDigits = 9;

// 38 or 48 at args[at]: 5;n or 2;r;g;b, all separated by ';'. Returns the index of the
// colour's last argument, or -1 for a form left to libvterm.
int color(const Args &args, int count, int at, uint32_t &target)
{
    // Holds for an argument that is present, within 0 to 255 and not followed by a colon. It is
    // applied to the 38 or 48 itself too, so 38:5:1 is turned down at the first check.
    const auto plain = [&](int i) {
        return i < count && !args[size_t(i)].more && args[size_t(i)].value >= 0 &&
               args[size_t(i)].value <= 255;
    };
    if (!plain(at) || !plain(at + 1))
        return -1;
    if (args[size_t(at + 1)].value == 5 && plain(at + 2)) {
        target = TerminalColor::indexed(args[size_t(at + 2)].value);
        // For 38;5;208 starting at index 0 this is 2, the index of 208; the skip loop in apply()
        // then moves on to index 3.
        return at + 2;
    }
    if (args[size_t(at + 1)].value == 2 && plain(at + 2) && plain(at + 3) && plain(at + 4)) {
        target = TerminalColor::rgb(args[size_t(at + 2)].value, args[size_t(at + 3)].value,
                                    args[size_t(at + 4)].value);
        return at + 4;
    }
    return -1;
}

void appendColor(std::string &out, uint32_t color, int base, int brightBase)
{
    // Three digits are the most needed, as no value passed exceeds 255; to_chars writes no
    // terminating zero.
    char number[4];
    const auto append = [&](int value) {
        out += ';';
        out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    // Uses the shortest form for each colour. With bases 30 and 90, index 1 gives ;31, index 9
    // gives ;91 (90 + 9 - 8) and index 208 gives ;38;5;208. A colour that is neither indexed nor
    // RGB adds nothing.
    if (TerminalColor::isIndexed(color) && TerminalColor::index(color) < 8) {
        append(base + TerminalColor::index(color));
    } else if (TerminalColor::isIndexed(color) && TerminalColor::index(color) < 16) {
        append(brightBase + TerminalColor::index(color) - 8);
    } else if (TerminalColor::isIndexed(color)) {
        append(base + 8);
        append(5);
        append(TerminalColor::index(color));
    } else if (TerminalColor::isRgb(color)) {
        append(base + 8);
        append(2);
        append(TerminalColor::red(color));
        append(TerminalColor::green(color));
        append(TerminalColor::blue(color));
    }
}

} // namespace

namespace TerminalSgr {

// Returns the first byte that is neither digit nor separator, or limit. "4:3;1" gives 4 with more
// set, then 3 and 1 without. Empty input still counts as one parameter, with the value -1.
const char *read(const char *bytes, const char *limit, Params &params)
{
    // No default values: the kept parameters are filled as they are read.
    int count = 0;
    bool tooLong = false;
    const char *p = bytes;
    for (;;) {
        // The number in one run (unsigned: a long one wraps harmlessly before it is refused).
        const char *const digits = p;
        uint32_t value = 0;
        for (; p < limit && *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + uint32_t(*p - '0');
        // Once set it stays set for the whole list. Nine digits reach at most 999999999, which
        // fits an int.
        tooLong = tooLong || p - digits > MaxDigits;
        const bool separator = p < limit && (*p == ';' || *p == ':');
        if (count < MaxArgs)
            params.args[size_t(count)] = {p == digits ? -1 : int(value), separator && *p == ':'};
        // Counts parameters beyond MaxArgs too, though they are not stored; that is how apply()
        // learns that the list is incomplete.
        ++count;
        if (!separator)
            break;
        ++p;
    }
    params.count = count;
    params.tooLong = tooLong;
    return p;
}

bool apply(const Params &params, TerminalCell &pen, uint16_t &penAttributes)
{
    // Must come before the loop: a count above MaxArgs would index past the end of the array.
    if (params.count > MaxArgs || params.tooLong)
        return false;
    const Args &args = params.args;
    const int count = params.count;
    // All changes go to these copies, so giving up halfway, as in 1;38:5:1, does not leave the pen
    // bold.
    TerminalCell next = pen;
    uint16_t attributes = penAttributes;
    // No step in the header: the skip loop at the end advances i past the parameter and its
    // sub-parameters.
    for (int i = 0; i < count;) {
        const int value = args[size_t(i)].value;
        switch (value) {
        case -1:
        case 0:
            // Clears only the attributes named here, leaving other bits of the cell alone. Faint
            // and Conceal are held in attributes and reach the pen after the loop.
            next.setAttr(TerminalAttr::Bold | TerminalAttr::Italic | TerminalAttr::AnyUnderline |
                             TerminalAttr::Blink | TerminalAttr::Reverse | TerminalAttr::Strike,
                         false);
            next.fg = TerminalColor::Default;
            next.bg = TerminalColor::Default;
            attributes = 0;
            break;
        case 1:
            next.setAttr(TerminalAttr::Bold, true);
            break;
        case 3:
            next.setAttr(TerminalAttr::Italic, true);
            break;
        case 4: {
            uint16_t kind = TerminalAttr::Underline;
            // Moves i onto the style: 4:0 removes the underline, 4:3 makes it curly, and an empty
            // or unknown style gives a plain one. The skip loop continues from there.
            if (args[size_t(i)].more && ++i < count) {
                const int style = args[size_t(i)].value;
                kind = style == 0   ? 0
                       : style == 2 ? TerminalAttr::DoubleUnderline
                       : style == 3 ? TerminalAttr::CurlyUnderline
                                    : TerminalAttr::Underline;
            }
            // Replaces whichever underline was set, so the kinds do not add up.
            next.setAttrs(TerminalAttr::AnyUnderline, kind);
            break;
        }
        case 5:
            next.setAttr(TerminalAttr::Blink, true);
            break;
        case 7:
            next.setAttr(TerminalAttr::Reverse, true);
            break;
        case 9:
            next.setAttr(TerminalAttr::Strike, true);
            break;
        case 21:
            next.setAttrs(TerminalAttr::AnyUnderline, TerminalAttr::DoubleUnderline);
            break;
        case 2:
            attributes |= TerminalAttr::Faint;
            break;
        case 8:
            attributes |= TerminalAttr::Conceal;
            break;
        // Ends both bold and faint, which are kept in different places until the loop is done.
        case 22:
            next.setAttr(TerminalAttr::Bold, false);
            attributes &= uint16_t(~TerminalAttr::Faint);
            break;
        case 28:
            attributes &= uint16_t(~TerminalAttr::Conceal);
            break;
        case 23:
            next.setAttr(TerminalAttr::Italic, false);
            break;
        case 24:
            next.setAttrs(TerminalAttr::AnyUnderline, 0);
            break;
        case 25:
            next.setAttr(TerminalAttr::Blink, false);
            break;
        case 27:
            next.setAttr(TerminalAttr::Reverse, false);
            break;
        case 29:
            next.setAttr(TerminalAttr::Strike, false);
            break;
        case 38:
        case 48:
            // The colour is written into next through the reference, and i lands on its last
            // argument, so 38;5;1;4 goes on with 4 as an underline.
            i = color(args, count, i, value == 38 ? next.fg : next.bg);
            if (i < 0)
                return false;
            break;
        case 39:
            next.fg = TerminalColor::Default;
            break;
        case 49:
            next.bg = TerminalColor::Default;
            break;
        // The second eight colours follow the first in the index: 97 becomes 97 - 90 + 8 = 15.
        default:
            if (value >= 30 && value <= 37)
                next.fg = TerminalColor::indexed(value - 30);
            else if (value >= 40 && value <= 47)
                next.bg = TerminalColor::indexed(value - 40);
            else if (value >= 90 && value <= 97)
                next.fg = TerminalColor::indexed(value - 90 + 8);
            else if (value >= 100 && value <= 107)
                next.bg = TerminalColor::indexed(value - 100 + 8);
            else if (value >= 10 && value <= 19)
                return false; // fonts: libvterm keeps them, we do not
            // Anything else libvterm ignores, and so do we.
            break;
        }
        // Sub-parameters of what was just read are skipped, as libvterm does.
        while (i < count && args[size_t(i++)].more) {
        }
    }
    // Set here, in the same store as the rest of the pen: a later write of some of its bytes
    // would make the next read of the whole pen wait for both.
    next.setAttrs(TerminalAttr::Faint | TerminalAttr::Conceal, attributes);
    pen = next;
    penAttributes = attributes;
    return true;
}

std::string sequence(const TerminalCell &pen)
{
    // The leading 0 clears earlier attributes and colours, so only what is set needs to be
    // written.
    std::string out = "\x1b[0";
    if (pen.attrs & TerminalAttr::Bold)
        out += ";1";
    if (pen.attrs & TerminalAttr::Italic)
        out += ";3";
    if (pen.attrs & TerminalAttr::Underline)
        out += ";4";
    if (pen.attrs & TerminalAttr::DoubleUnderline)
        out += ";21";
    if (pen.attrs & TerminalAttr::CurlyUnderline)
        out += ";4:3";
    if (pen.attrs & TerminalAttr::Blink)
        out += ";5";
    if (pen.attrs & TerminalAttr::Reverse)
        out += ";7";
    if (pen.attrs & TerminalAttr::Strike)
        out += ";9";
    out += 'm';
    // Colours in a sequence of their own: with every attribute they would pass libvterm's
    // 16 parameters.
    if (!TerminalColor::isDefault(pen.fg) || !TerminalColor::isDefault(pen.bg)) {
        out += "\x1b[";
        // appendColor() puts a ';' before every number, so the one at start has to go: ";31;44"
        // becomes "31;44". This relies on at least one colour having been written, hence the check
        // above.
        const size_t start = out.size();
        appendColor(out, pen.fg, 30, 90);
        appendColor(out, pen.bg, 40, 100);
        out.erase(start, 1); // the first ';'
        out += 'm';
    }
    return out;
}

} // namespace TerminalSgr
