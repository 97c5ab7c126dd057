#pragma once

#include "terminal/TerminalSession.h"
#include "vt/TerminalEmulator.h"

#include <QSemaphore>
#include <atomic>
#include <memory>

// Keeps a session's parser inside the piece of output it is at, the emulator held, each time
// the program writes OSC 1337 ("\033]1337;hold\007"), until release(); after a minute it
// lets go by itself and gaveUp() says so (something waited for the parser). A minute is far
// more than a test takes between a hold and its release, also on a busy machine.
class ParserHold {
public:
    explicit ParserHold(TerminalSession &session) : m_state(std::make_shared<State>())
    {
        m_observation =
            session.emulator()->observeOsc([state = m_state](int code, const QByteArray &) {
                if (code != 1337)
                    return;
                ++state->holds;
                if (!state->release.tryAcquire(1, 60000))
                    state->gaveUp = true;
            });
    }
    // How often the parser was held so far.
    int holds() const { return m_state->holds; }
    bool gaveUp() const { return m_state->gaveUp; }
    void release() { m_state->release.release(); }

private:
    struct State {
        std::atomic<int> holds = 0;
        std::atomic<bool> gaveUp = false;
        QSemaphore release;
    };
    std::shared_ptr<State> m_state;
    std::shared_ptr<void> m_observation;
};
