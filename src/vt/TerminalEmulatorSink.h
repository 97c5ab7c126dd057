#pragma once

#include "vt/TerminalEmulator.h"
#include "vt/TerminalStreamFilter.h"

// What the stream filter hands over, for one feed: bytes for libvterm, plain text (with
// carriage returns and line feeds) and SGR the emulator handles itself, combining marks for
// the last character, OSC strings, REP and CSI 3 J.
//
// Text the emulator writes itself moves a cursor of the sink's own (wrapping at the right
// margin and scrolling at the bottom as libvterm does), and SGR it reads changes its own pen;
// libvterm is told (settle) only before it reads bytes whose effect depends on them, and at
// the end of the feed: most runs of text, line ends and colour changes then never reach it.
class TerminalEmulator::Sink : public TerminalStreamFilter::Sink {
public:
    explicit Sink(TerminalEmulator &emulator) : m_emulator(emulator) {}

    void passThrough(const char *bytes, size_t length) override;
    void marks(const char *bytes, size_t length) override;
    const char *text(const char *bytes, const char *end, const char *readable) override;
    bool sgr(const TerminalSgr::Params &params, uint16_t &penAttributes) override;
    void osc(std::string_view body) override;
    void repeat(long count) override;
    bool fillScreen() override;
    void clearScrollback() override;
    void answer(std::string_view bytes) override;
    void penAttributes(uint16_t attributes) override;
    void cursorSaved(bool onNormalScreen) override { m_emulator.cursorSaved(onNormalScreen); }
    void cursorRestored() override { m_emulator.cursorRestored(); }
    // Brings libvterm up to date: the feed is over.
    void finish() { settle(nullptr, 0); }

private:
    void passThrough(const QByteArray &bytes);
    // Before libvterm reads bytes (none: the feed ends): puts its cursor where the text
    // written here left the sink's and gives it the pen, where those bytes may depend on
    // either.
    void settle(const char *bytes, size_t length);
    void catchUpCursor(bool rewriteLast);
    void catchUpPen();
    // The sink takes over the cursor from libvterm; false while libvterm may be waiting to
    // wrap (its cursor in the last two columns), which it alone knows.
    bool takeCursor();
    // Plain text up to the next line end, or a line end, through libvterm (which may be
    // waiting to wrap); returns where it stopped.
    const char *throughLibvterm(const char *p, const char *end);
    void carriageReturn();
    void lineFeed();
    // Down a line, scrolling the whole screen at the bottom.
    void nextLine();
    void cursorMoved();

    TerminalEmulator &m_emulator;
    // The sink moves the cursor (text written here); libvterm's stands where it was.
    bool m_ahead = false;
    int m_row = 0;
    int m_column = 0;
    // After a character in the last column: the cursor stays on it, and the next character
    // goes to the next line (libvterm's phantom column).
    bool m_wrapPending = false;
    // The last character written here and where it went, as libvterm counts (lines scrolled
    // since do not move it, in libvterm either): libvterm writes it again as it catches up,
    // so that a combining mark after it finds its base and a wrap waits after it.
    bool m_hasLast = false;
    char m_lastText[4] = {};
    int m_lastTextLength = 0;
    int m_lastTextWidth = 0;
    int m_lastRow = 0;
    int m_lastColumn = 0;
    // The pen changed here since libvterm last had it.
    bool m_penChanged = false;
};
