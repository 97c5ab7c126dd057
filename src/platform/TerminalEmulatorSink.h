#pragma once

#include "platform/TerminalEmulator.h"
#include "platform/TerminalStreamFilter.h"

// What the stream filter hands over, for one feed: bytes for libvterm, plain text the
// emulator writes itself, OSC strings, REP and CSI 3 J.
class TerminalEmulator::Sink : public TerminalStreamFilter::Sink {
public:
    explicit Sink(TerminalEmulator &emulator) : m_emulator(emulator) {}

    void passThrough(const char *bytes, size_t length) override;
    void text(const char *bytes, size_t length) override;
    void osc(std::string_view body) override;
    void repeat(long count) override;
    void clearScrollback() override;
    void answer(std::string_view bytes) override;
    void penAttributes(uint16_t attributes) override;
    void cursorSaved(bool onNormalScreen) override { m_emulator.cursorSaved(onNormalScreen); }
    void cursorRestored() override { m_emulator.cursorRestored(); }

private:
    void passThrough(const QByteArray &bytes);

    TerminalEmulator &m_emulator;
};
