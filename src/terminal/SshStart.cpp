/*
 * Brings ssh up in a terminal session as a coroutine that may pause for its turn on a shared
 * control socket. The turn it gets decides whether this ssh may become the master or may only join
 * one. A turn to make the master is given back at once when ssh does not start, otherwise when the
 * session closes. The session can end during the pause, so it is checked again before ssh is
 * started.
 */
#include "terminal/SshStart.h"

#include "platform/Cancellation.h"
#include "platform/ControlMasters.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "terminal/TerminalSession.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <memory>

namespace {
// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(SshStart)
};
} // namespace

QCoro::Task<bool> SshStart::start(QPointer<TerminalSession> session, Host host, int keepAlive,
                                  std::optional<QString> controlPath, QStringList environment)
{
    QM_ASSERT_MAIN_THREAD();
    if (!session)
        co_return false;
    session->startLater();
    ControlMasters::Turn turn = ControlMasters::Turn::Make;
    if (controlPath) {
        // Shared with the timer's callback, which can run after this coroutine has finished and
        // its locals are gone.
        const auto waiting = std::make_shared<bool>(true);
        QTimer::singleShot(QuietWaitMs, session.data(), [session, waiting, host] {
            if (*waiting && !session->terminated())
                session->printText(
                    Messages::tr("[Waiting for this window's connection to %1, to share it…]")
                        .arg(host.name.isEmpty() ? host.address : host.name) +
                    QStringLiteral("\r\n"));
        });
        try {
            turn = co_await ControlMasters::turn(*controlPath, session);
        } catch (const Cancelled &) {
            co_return false; // the session went
        }
        *waiting = false;
    }
    // Make is also the starting value when there is no control path, so the path is tested too;
    // release() needs one.
    const bool making = controlPath && turn == ControlMasters::Turn::Make;
    if (!session || session->terminated()) {
        if (making && session)
            ControlMasters::release(*controlPath, session);
        co_return false;
    }
    const Host::Sharing sharing =
        turn == ControlMasters::Turn::Alone ? Host::Sharing::JoinOnly : Host::Sharing::MayBeMaster;
    if (!session->start(OpenSSH::ssh(), host.sshArgs(keepAlive, controlPath, sharing),
                        environment)) {
        if (making)
            ControlMasters::release(*controlPath, session);
        // Said in the pane rather than leaving it blank.
        session->printText(QStringLiteral("\r\n") + session->errorString() +
                           QStringLiteral("\r\n"));
        co_return false;
    }
    // An ssh that ends before its master listens (a login refused) hands the turn on.
    if (making) {
        // The callback below gets its own copies, as this coroutine's parameters are gone by the
        // time the session closes.
        TerminalSession *maker = session;
        QObject::connect(
            session, &TerminalSession::closed, session,
            [socket = *controlPath, maker] { ControlMasters::release(socket, maker); });
    }
    co_return true;
}
