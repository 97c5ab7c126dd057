/*
 * Carries signals from an asynchronous handler to the Qt event loop through a socket pair kept in
 * file-wide state. The handlers are installed only once the pair exists, and default actions
 * return before it is closed.
 */
#include "platform/TerminationSignals.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read on the main thread.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full socket buffer already holds a pending quit: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    QM_ASSERT_MAIN_THREAD();
    // A second instance keeps a null notifier, so its destructor leaves the first one's handlers
    // and sockets alone.
    if (signalPipe[0] >= 0) {
        qCWarning(lcApp) << "The termination signals are watched already";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qCWarning(lcApp) << "Cannot watch termination signals:" << qt_error_string(errno);
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handled)
        ::sigaction(signal, &action, nullptr);
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : handled)
        ::sigaction(signal, &action, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    // Back to -1, so a later instance passes the constructor's check.
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    // Drains every pending byte, one emission each; the nonblocking socket makes read() fail once
    // empty instead of stalling the event loop.
    while (::read(signalPipe[1], &number, 1) == 1)
        Q_EMIT received(number);
}
