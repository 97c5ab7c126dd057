#pragma once

#include "terminal/TerminalSession.h"

#include <QByteArray>
#include <memory>
#include <mutex>

// Everything a session sends its program from now on, gathered on whichever thread sends it
// (input that waited for a busy emulator goes from the parser's thread).
class SentBytes {
public:
    explicit SentBytes(TerminalSession *session) : m_state(std::make_shared<State>())
    {
        QObject::connect(
            session, &TerminalSession::sentToProgram, session,
            [state = m_state](const QByteArray &bytes) {
                const std::lock_guard guard(state->mutex);
                state->bytes += bytes;
            },
            Qt::DirectConnection);
    }
    QByteArray bytes() const
    {
        const std::lock_guard guard(m_state->mutex);
        return m_state->bytes;
    }
    void clear()
    {
        const std::lock_guard guard(m_state->mutex);
        m_state->bytes.clear();
    }

private:
    struct State {
        std::mutex mutex;
        QByteArray bytes;
    };
    std::shared_ptr<State> m_state;
};
