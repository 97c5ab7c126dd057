#pragma once

#include "vt/TerminalEmulator.h"
#include "vt/TerminalStreamFilter.h"

// What the stream filter hands over, for one feed: bytes for libvterm, plain text and SGR
// the emulator handles itself, combining marks for the last character, OSC strings, REP and
// CSI 3 J.
//
// Text the emulator writes itself moves its own cursor, and SGR it reads changes its own
// pen; libvterm is told (settle) only before it reads bytes whose effect depends on them,
// and at the end of the feed: most runs of text and colour changes then never reach it.
class TerminalEmulator::Sink : public TerminalStreamFilter::Sink {
public:
    explicit Sink(TerminalEmulator &emulator) : m_emulator(emulator) {}

    void passThrough(const char *bytes, size_t length) override;
    void marks(const char *bytes, size_t length) override;
    void text(const char *bytes, size_t length) override;
    bool sgr(std::string_view params) override;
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
    // Before libvterm reads bytes (none: the feed ends): moves its cursor past the text
    // written here and gives it the pen, where those bytes may depend on either.
    void settle(const char *bytes, size_t length);
    void catchUpCursor(bool rewriteLast);
    void catchUpPen();

    TerminalEmulator &m_emulator;
    // Columns written here since libvterm's cursor last moved; its cursor is that far left.
    int m_pendingColumns = 0;
    // The last character written here, with the pen it was drawn with: libvterm writes it
    // again as it catches up, so that a combining mark after it finds its base.
    char m_lastText[4] = {};
    int m_lastTextLength = 0;
    int m_lastTextWidth = 0;
    TerminalCell m_lastTextPen;
    // The pen changed here since libvterm last had it.
    bool m_penChanged = false;
};
