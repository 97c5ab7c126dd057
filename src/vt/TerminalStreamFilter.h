#pragma once

#include "vt/TerminalModes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace TerminalSgr {
struct Params;
}

// Reads the program's output ahead of libvterm and takes out what libvterm 0.1.4 gets wrong
// or does not know:
// - OSC strings (title, current folder, hyperlinks, clipboard, notifications) are collected
//   here, across reads, and handed over whole; libvterm never sees them (it corrupts a
//   string split across two writes).
// - DCS strings are held back until complete and then passed on in one piece; APC, PM and
//   SOS strings are dropped, as xterm does.
// - Strings are capped: one longer than the cap is dropped, never stored whole.
// - C1 controls encoded in UTF-8 are dropped: libvterm gives them a width of -1 and walks
//   its cursor off the left edge, where later operations write outside its tables.
// - UTF-8 reaches libvterm one whole character at a time: a character split across reads
//   is held back until complete (libvterm 0.1.4 turns it into a replacement character when
//   other text came before it in the write), and one cut short by other bytes becomes
//   U+FFFD (libvterm would finish it with bytes that come after a control or a sequence).
// - Combining marks that come right after a character, or with nothing but colour changes
//   (SGR) between, in this read or an earlier one, go to Sink::marks: they belong to that
//   character, as in xterm (libvterm 0.1.4 adds them only when they share its write, or when
//   its cursor stands right after the character).
// - CSI 3 J (clear the scrollback) is reported; libvterm swallows it.
// - SCOSC and SCORC (CSI s, CSI u), unknown to libvterm, are passed on as DECSC and DECRC.
// - After DECRC the cursor is brought back inside the screen (libvterm 0.1.4 puts back a
//   position saved before the screen got smaller and writes outside its tables there).
// - A CSI with more parameters than libvterm's 16 (it crashes on them) never reaches it
//   whole: an SGR list is passed on in parts, a list of modes one by one.
// - Mode 47 (the old alternate screen), unknown to libvterm, is passed on as 1047.
// - A list of modes to set or reset (CSI ? 1006 ; 1000 h) is passed on one mode at a time:
//   libvterm 0.1.4 acts on the first one only.
// - A status request (DECRQSS, DCS $ q) for a setting libvterm does not report never reaches
//   it (libvterm 0.1.4 formats its refusal from a wrong argument): it is refused here, as
//   xterm refuses it (DCS 0 $ r ST), through Sink::answer.
// - Faint and conceal (SGR 2 and 8), which libvterm ignores, are followed here and reported
//   to Sink::penAttributes where they change, after the sequence that changed them; so are
//   cursor saves and restores (libvterm does not move a saved cursor when the screen is
//   resized and rewrapped).
// - REP (CSI b) never reaches libvterm (it loops forever after a character of no width):
//   it is reported to Sink::repeat.
// - The modes libvterm does not let us query are tracked: bracketed paste (CSI ? 2004 h/l),
//   the mouse encoding, and the cursor style asked for with DECSCUSR (CSI Ps SP q).
// Everything else goes through unchanged, in order, to Sink::passThrough. The filter keeps
// track of where libvterm's parser stands (inside an escape sequence or not) so that what it
// takes out never changes how libvterm reads the rest.
//
// It also finds runs of plain text (TerminalPlainText) written while nothing changes how
// they are drawn (character set ASCII, no insert mode, no side margins, no protected pen)
// and hands them to Sink::text (which finds the end of a run that starts with enough ASCII
// itself, as it writes it), with the carriage returns and line feeds among them while
// those only move the cursor (TerminalModes::plainLineControls), and offers each SGR read
// whole to Sink::sgr: the emulator writes most of such text itself instead of letting
// libvterm handle it one character at a time, and sets its pen without libvterm.
class TerminalStreamFilter {
public:
    using MouseEncoding = TerminalModes::MouseEncoding;
    static constexpr size_t MaxOscLength = 1 << 20;
    static constexpr size_t MaxDcsLength = 1 << 16;

    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void passThrough(const char *bytes, size_t length) = 0;
        // Whole combining marks, nothing else, for the character written last.
        virtual void marks(const char *bytes, size_t length) { passThrough(bytes, length); }
        // Plain text in the ground state, drawn as it is, with CR and LF among it while
        // TerminalModes::plainLineControls: from bytes on, before end, as far as it is plain
        // (TerminalPlainText; a character cut short by end is not), read and written in one
        // pass; returns where it stopped. It starts with a plain character or such a line
        // end. Bytes up to readable (end or later) may be read but are never taken.
        virtual const char *text(const char *bytes, const char *end, const char *readable) = 0;
        // A whole SGR (CSI params m) read in one piece while libvterm waits between
        // sequences, its parameters already split: true when the sink took it, with
        // penAttributes (TerminalAttr::Faint and Conceal as they were) changed as the list
        // says; false to pass it on to libvterm.
        virtual bool sgr(const TerminalSgr::Params & /*params*/, uint16_t & /*penAttributes*/)
        {
            return false;
        }
        // The body of a complete OSC string, without ESC ] and the terminator.
        virtual void osc(std::string_view body) = 0;
        virtual void clearScrollback() = 0;
        // REP: the last character written, count more times.
        virtual void repeat(long count) = 0;
        // DECALN (fill the screen with E): true to let libvterm fill it, false to drop it.
        virtual bool fillScreen() = 0;
        // A reply for the program, as if the terminal had sent it.
        virtual void answer(std::string_view bytes) = 0;
        // The pen's attributes that libvterm ignores (TerminalAttr::Faint, Conceal) from here
        // on.
        virtual void penAttributes(uint16_t attributes) = 0;
        // libvterm has just saved the cursor (onNormalScreen: the position is the normal
        // screen's, as with mode 1049), or put back the one it saved.
        virtual void cursorSaved(bool onNormalScreen) = 0;
        virtual void cursorRestored() = 0;
    };

    void feed(const char *bytes, size_t length, Sink &sink);

    // Whether libvterm's parser stands inside a sequence, and the bytes of it that it has
    // taken, so that bytes of the emulator's own can be slipped in between (CAN ends the
    // sequence in libvterm; the bytes given back afterwards take it up again).
    bool libvtermInSequence() const;
    std::string libvtermSequenceSoFar() const;

    bool bracketedPaste() const { return m_modes.bracketedPaste(); }
    bool scrollRegionSet() const { return m_modes.scrollRegionSet(); }
    bool plainLineControls() const { return m_modes.plainLineControls(); }
    void scrollRegionReset() { m_modes.scrollRegionReset(); }
    TerminalPosition originOffset() const { return m_modes.originOffset(); }
    // The mouse report encoding as libvterm uses it.
    MouseEncoding mouseEncoding() const { return m_modes.mouseEncoding(); }
    // DECSCUSR's parameter: 0 for the user's own style, 1-6 for the program's choice.
    int cursorStyleRequest() const { return m_modes.cursorStyle(); }

private:
    enum class State { Ground, Utf8, Escape, EscapeIntermediate, Csi, String, StringEscape };
    enum class CsiAction { None, ClearScrollback, SaveCursor, RestoreCursor, SplitModes, Repeat };
    enum class StringKind { Osc, Dcs, Ignored };
    struct Input;

    // One state each: they read from input.p on and leave it past what they took.
    void ground(Input &input);
    void groundText(Input &input, const char *spanEnd);
    bool startsTextRun(const char *q, const char *spanEnd) const;
    void escapeInGround(Input &input);
    void heldUtf8(Input &input);
    void holdSplit(Input &input, const char *from, int length);
    void heldEscape(Input &input);
    void escapeIntermediate(Input &input);
    void csi(Input &input);
    void string(Input &input);
    void stringEscape(Input &input);

    // The byte after an ESC that does not start a string.
    void afterEscape(unsigned char c);
    void finishEscape(char final);
    CsiAction finishCsi(unsigned char final);
    void completeCsi(unsigned char final, Input &input);
    bool quickSgr(Input &input, const char *esc);
    void clampAfterRestore(Input &input);
    // After a sequence: reports what TerminalModes saw change that the sink must know.
    void reportModeChanges(Input &input);
    void beginString(unsigned char introducer);
    void cancelPending(Sink &sink);
    // Ends the escape libvterm has taken so far (up to input.p) with a CAN.
    void endLibvtermEscape(Input &input);
    void appendString(const char *bytes, size_t length);
    void finishString(Sink &sink);
    static bool isUnansweredStatusRequest(std::string_view body);

    State m_state = State::Ground;
    StringKind m_kind = StringKind::Osc;
    std::string m_string;
    bool m_overflow = false;
    std::string m_utf8; // the start of a character split across reads
    int m_utf8Length = 0;
    // A character was written last, with nothing but SGR since: a combining mark that comes
    // now belongs to it. At an ESC it is kept aside until the sequence turns out an SGR.
    bool m_afterCharacter = false;
    bool m_afterCharacterAtEscape = false;
    char m_csiLeader = 0;
    std::string m_csiParams;
    int m_csiSeparators = 0;
    bool m_csiHeld = false; // too many parameters for libvterm: kept here
    std::string m_intermediates;
    bool m_sequenceOverflow = false;
    bool m_restored = false;      // DECRC just went by
    bool m_vtermPending = false;  // libvterm is inside a sequence that an ESC cut short
    uint16_t m_penAttributes = 0; // as last told to the sink
    unsigned m_cursorSaves = 0;
    unsigned m_cursorRestores = 0;

    TerminalModes m_modes;
};
