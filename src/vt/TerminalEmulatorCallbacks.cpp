/*
 * Translates what libvterm's state layer reports into changes to one TerminalEmulator, reached
 * through the user pointer. Glyphs, scrolls and erases are drawn on its screen at once with the
 * current pen, while modes, the bell and replies are left in its fields for the emulator to pass
 * on. The emulator's Sink also writes plain text straight to the screen and then replays it to
 * libvterm with m_catchingUp set, so putGlyph and moveCursor must not draw it again.
 */
#include "vt/TerminalEmulatorCallbacks.h"

#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"

#include <algorithm>

namespace {

// Both sides use exclusive ends, with rows before columns: a full 24 by 80 screen is {0, 24, 0,
// 80}.
TerminalRect toRect(VTermRect rect)
{
    return {rect.start_row, rect.end_row, rect.start_col, rect.end_col};
}

// The default flag has to be tested first: a default colour also carries an index or RGB value,
// and the later tests would turn it into a fixed colour.
uint32_t packColor(const VTermColor &color, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return TerminalColor::Default;
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

} // namespace

// libvterm's state layer calls these; user is the emulator.
struct TerminalEmulatorCallbacks {
    // The pointer comes back from void * without adjustment, so the user data must be registered
    // as a TerminalEmulator *.
    static TerminalEmulator &self(void *user) { return *static_cast<TerminalEmulator *>(user); }

    static int putGlyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        TerminalEmulator &e = self(user);
        // Returning this early also leaves m_lastGlyph alone, so marks that Sink::marks added for
        // REP survive the replay.
        if (e.m_catchingUp)
            return 1;
        // Only a glyph at the start of a line can continue a wrapped one; ask only then.
        bool atCursor = true;
        // libvterm reports a typed glyph before advancing its cursor, so the two positions agree;
        // a fill such as DECALN writes cells away from the cursor.
        if (pos.col == 0) {
            VTermPos cursor;
            vterm_state_get_cursorpos(e.m_state, &cursor);
            atCursor = cursor.row == pos.row && cursor.col == pos.col;
        }
        if (info->width > 0 && atCursor) {
            static_assert(std::tuple_size_v<decltype(e.m_lastGlyph)> >= VTERM_MAX_CHARS_PER_CELL);
            int length = 0;
            // A zero ends the characters unless the cell is full, hence both conditions. An e with
            // a combining acute gives length 2, and REP then repeats both.
            while (length < VTERM_MAX_CHARS_PER_CELL && info->chars[length]) {
                e.m_lastGlyph[size_t(length)] = char32_t(info->chars[length]);
                ++length;
            }
            e.m_lastGlyphLength = length;
        }
        // Protection comes with each glyph, so it goes on a copy; set in m_pen, it would spread to
        // later characters.
        if (info->protected_cell) {
            TerminalCell pen = e.m_pen;
            pen.attrs |= TerminalAttr::Protected;
            e.m_screen->putGlyph(pos.row, pos.col, info->chars, info->width, pen, atCursor);
        } else {
            e.m_screen->putGlyph(pos.row, pos.col, info->chars, info->width, e.m_pen, atCursor);
        }
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        TerminalEmulator &e = self(user);
        // libvterm can report a cursor off the screen after some mode and screen switches
        // (origin mode with the alternate screen); everything downstream indexes by it.
        e.m_cursor = {std::clamp(pos.row, 0, e.m_screen->rows() - 1),
                      std::clamp(pos.col, 0, e.m_screen->columns() - 1)};
        e.m_cursorVisible = visible != 0;
        // During a replay m_cursor still follows, but the screen already holds this text and is
        // not told of a move.
        if (!e.m_catchingUp)
            e.m_screen->cursorMoved(e.m_cursor);
        return 1;
    }
    static int scrollRect(VTermRect rect, int downward, int rightward, void *user)
    {
        TerminalEmulator &e = self(user);
        // A positive downward moves the content up, like the 1 that Sink::nextLine passes for a
        // line feed on the bottom row.
        e.m_screen->scrollRect(toRect(rect), downward, rightward, e.blankCell());
        return 1;
    }
    static int erase(VTermRect rect, int selective, void *user)
    {
        TerminalEmulator &e = self(user);
        e.m_screen->erase(toRect(rect), selective != 0, e.blankCell());
        return 1;
    }
    static int initPen(void *user)
    {
        TerminalEmulator &e = self(user);
        const uint16_t link = e.m_pen.link; // a hyperlink outlives SGR 0
        // This also drops Faint and Conceal, which setPenAttr does not handle; Sink::penAttributes
        // sets them.
        e.m_pen = TerminalCell{};
        e.m_pen.link = link;
        return 1;
    }
    static int setPenAttr(VTermAttr attr, VTermValue *value, void *user)
    {
        TerminalCell &pen = self(user).m_pen;
        switch (attr) {
        case VTERM_ATTR_BOLD:
            pen.setAttr(TerminalAttr::Bold, value->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            // The styles exclude one another, so the whole group is replaced: going from curly to
            // double must not leave both bits set.
            pen.setAttrs(TerminalAttr::AnyUnderline,
                         value->number == VTERM_UNDERLINE_SINGLE   ? TerminalAttr::Underline
                         : value->number == VTERM_UNDERLINE_DOUBLE ? TerminalAttr::DoubleUnderline
                         : value->number == VTERM_UNDERLINE_CURLY  ? TerminalAttr::CurlyUnderline
                                                                   : 0);
            break;
        case VTERM_ATTR_ITALIC:
            pen.setAttr(TerminalAttr::Italic, value->boolean);
            break;
        case VTERM_ATTR_BLINK:
            pen.setAttr(TerminalAttr::Blink, value->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            pen.setAttr(TerminalAttr::Reverse, value->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            pen.setAttr(TerminalAttr::Strike, value->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.fg = packColor(value->color, true);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.bg = packColor(value->color, false);
            break;
        default:
            break;
        }
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        TerminalEmulator &e = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            e.m_cursorVisible = value->boolean != 0;
            break;
        case VTERM_PROP_ALTSCREEN:
            e.m_screen->setAlternate(value->boolean != 0);
            break;
        case VTERM_PROP_REVERSE:
            e.m_reverseVideo = value->boolean != 0;
            break;
        case VTERM_PROP_MOUSE:
            e.m_mouseMode =
                value->number == VTERM_PROP_MOUSE_CLICK  ? TerminalEmulator::MouseMode::Click
                : value->number == VTERM_PROP_MOUSE_DRAG ? TerminalEmulator::MouseMode::Drag
                : value->number == VTERM_PROP_MOUSE_MOVE ? TerminalEmulator::MouseMode::Move
                                                         : TerminalEmulator::MouseMode::None;
            break;
        default:
            // Title and icon name arrive through our own OSC handling; the cursor shape
            // through the stream filter.
            break;
        }
        return 1;
    }
    static int bell(void *user)
    {
        // Only a flag, so several bells before it is read count as one.
        self(user).m_bellRang = true;
        return 1;
    }
    static int resize(int, int, VTermPos *delta, void *user)
    {
        // The screen has already been rewrapped; move libvterm's cursor along with the text.
        const TerminalPosition move = self(user).m_resizeDelta;
        // libvterm adds this to its own cursor: a delta of 3 takes row 10 to row 13. m_resizeDelta
        // must therefore be set before libvterm is resized.
        delta->row = move.row;
        delta->col = move.column;
        return 1;
    }
    static int setLineInfo(int, const VTermLineInfo *, const VTermLineInfo *, void *)
    {
        // Double-width lines are not drawn as such; refusing them keeps libvterm wrapping
        // those lines at the full width, as they are shown.
        return 0;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        // Sink::answer appends to the same buffer, which keeps all replies in the order they were
        // produced.
        self(user).m_toProgram.append(bytes, qsizetype(length));
    }

    // Entries are matched by position, so they must follow the member order of
    // VTermStateCallbacks.
    static constexpr VTermStateCallbacks table = {
        // No moverect: scrollRect handles every scroll, so libvterm never falls back to it.
        putGlyph,   moveCursor,  scrollRect, nullptr, erase,       initPen,
        setPenAttr, setTermProp, bell,       resize,  setLineInfo,
    };
};

// libvterm keeps the pointer it is given, which a static table can serve for the whole life of the
// terminal.
const VTermStateCallbacks &terminalStateCallbacks()
{
    return TerminalEmulatorCallbacks::table;
}

VTermOutputCallback *terminalOutputCallback()
{
    return &TerminalEmulatorCallbacks::output;
}
