#pragma once

#include "vt/TerminalCell.h"

#include <cstdint>
#include <string_view>

// The modes libvterm 0.1.4 keeps that the emulator needs to know and libvterm does not let
// it ask for, followed as the program's sequences go by, with libvterm's own rules (it saves
// no character sets with the cursor, knows no soft reset, and of the mouse encodings takes
// the last one set, going back to X10 when any of them is reset). Also the attributes
// libvterm ignores, faint (SGR 2) and conceal (SGR 8), kept like the rest of the pen: saved
// and restored with the cursor.
class TerminalModes {
public:
    enum class MouseEncoding { X10, Utf8, Sgr, Urxvt };

    // ESC intermediates final, ESC-less C0 shifts, and CSI leader params intermediates final.
    void escape(std::string_view intermediates, bool overflow, char final);
    void shift(unsigned char control);
    void csi(char leader, std::string_view params, std::string_view intermediates, char final);
    // The parameters of an SGR (CSI ... m), as csi() takes them.
    void sgr(std::string_view params);
    // A single shift (SS2, SS3) applies to the next character only.
    bool singleShift() const { return m_singleShift; }
    void characterShifted() { m_singleShift = false; }

    bool bracketedPaste() const { return m_bracketedPaste; }
    MouseEncoding mouseEncoding() const { return m_mouseEncoding; }
    // DECSCUSR's parameter: 0 for the user's own style, 1-6 for the program's choice.
    int cursorStyle() const { return m_cursorStyle; }
    bool sideMargins() const { return m_sideMargins; }
    // Whether the program set a scrolling region (DECSTBM), and forgetting it when the
    // emulator resets it on a resize.
    bool scrollRegionSet() const { return m_scrollRegion > 0; }
    void scrollRegionReset() { m_scrollRegion = 0; }
    // Where a cursor position (CUP) counts from: the region's top and left margin in origin
    // mode (DECOM), else the screen's corner.
    TerminalPosition originOffset() const;
    // TerminalAttr::Faint and TerminalAttr::Conceal, as the pen has them now; set by an SGR
    // read elsewhere.
    uint16_t penAttributes() const { return m_pen; }
    void setPenAttributes(uint16_t attributes) { m_pen = attributes; }
    // Counts of cursor saves (DECSC, SCOSC, modes 1048 and 1049 set) and restores, so that
    // a reader sees each go by; whether the last save came with a switch to the alternate
    // screen (1049: the position saved is on the normal screen).
    unsigned cursorSaves() const { return m_cursorSaves; }
    unsigned cursorRestores() const { return m_cursorRestores; }
    bool lastSaveLeftNormalScreen() const { return m_saveLeftNormalScreen; }
    // ASCII is drawn as it is: character set ASCII, no insert mode, no side margins and no
    // protected pen.
    bool plainText() const
    {
        return m_charsets[m_leftCharset] == 'B' && !m_insert && !m_sideMargins && !m_protected;
    }

    // Carriage return and line feed do only that, and a character after the last column
    // goes to the next line: no scrolling region (the whole screen scrolls), autowrap on
    // (DECAWM) and no new line mode (LNM).
    bool plainLineControls() const { return m_autowrap && !m_newline && m_scrollRegion == 0; }

    // ASCII goes through a character set other than ASCII (DEC line drawing, say).
    bool asciiTranslated() const { return m_charsets[m_leftCharset] != 'B'; }

private:
    void reset();
    void saveCursor(bool leavingNormalScreen = false)
    {
        m_savedPen = m_pen;
        ++m_cursorSaves;
        m_saveLeftNormalScreen = leavingNormalScreen;
    }
    void restoreCursor()
    {
        m_pen = m_savedPen;
        ++m_cursorRestores;
    }

    bool m_bracketedPaste = false;
    MouseEncoding m_mouseEncoding = MouseEncoding::X10;
    int m_cursorStyle = 0;
    char m_charsets[4] = {'B', 'B', 'B', 'B'};
    int m_leftCharset = 0;
    bool m_singleShift = false;
    bool m_insert = false;
    bool m_autowrap = true;
    bool m_newline = false;
    bool m_sideMargins = false;
    bool m_originMode = false;
    int m_scrollRegion = 0; // DECSTBM's top row, counted from 1; 0 when none is set
    int m_leftMargin = 0;   // DECSLRM's, counted from 0
    bool m_protected = false;
    uint16_t m_pen = 0;
    uint16_t m_savedPen = 0;
    unsigned m_cursorSaves = 0;
    unsigned m_cursorRestores = 0;
    bool m_saveLeftNormalScreen = false;
};
