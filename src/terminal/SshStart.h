#pragma once

#include "model/Host.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class TerminalSession;

namespace QCoro {
template <typename T> class Task;
}

// Starts the ssh of a terminal session. On the window's control socket it waits for its turn
// (ControlMasters): it starts at once when a master listens there or none is being made, and
// otherwise once the master listens (it shares it), once the connection making it gave up
// (then it makes it), or, after ControlMasters::WaitMs, alone. A wait that lasts more than a
// moment is said in the terminal. Main thread only.
namespace SshStart {

// A wait shorter than this is not worth a line in the terminal.
inline constexpr int QuietWaitMs = 1000;

// Starts ssh for host in session with the environment entries ("KEY=value"); the session's
// started() is true from the call on. True once ssh runs; false when it could not start (the
// terminal says why), or the session was terminated or went while it waited.
QCoro::Task<bool> start(QPointer<TerminalSession> session, Host host, int keepAlive,
                        std::optional<QString> controlPath, QStringList environment);

} // namespace SshStart
