#include "platform/PtyProcess.h"

#include "platform/ChildSetup.h"
#include "platform/PtyInput.h"
#include "platform/PtyReader.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Output handed out at once: large enough for throughput, small enough that a flood still
// lets the event loop (input, drawing) run between batches.
constexpr qsizetype MaxPerBatch = 512 * 1024;
// While output pours in, it is handed out at most once a millisecond, unless this much is
// waiting: a terminal's output is read a few kilobytes at a time, and handing each read
// over on its own costs the event loop more than the output itself. Output after a pause
// goes out at once.
constexpr qint64 BatchIntervalNs = 1'000'000;
constexpr qsizetype MinBatch = 64 * 1024;

// Runs in the vforked child: only async-signal-safe calls until exec, and no writes to memory
// it shares with this process.
[[noreturn]] void execChild(int slave, int errorPipe, const char *directory, char *const argv[],
                            char *const envp[], int descriptorLimit)
{
    auto report = [errorPipe](int error) {
        while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    };

    ChildSetup::resetSignals();

    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0)
        report(errno);
    for (int fd = 0; fd < 3; ++fd) {
        if (dup2(slave, fd) < 0)
            report(errno);
    }
    if (slave > 2)
        close(slave);

    // The error pipe stays open until exec closes it.
    ChildSetup::closeDescriptorsOnExec(descriptorLimit);

    if (directory && chdir(directory) != 0)
        report(errno);
    execve(argv[0], argv, envp);
    report(errno);
    _exit(127);
}

// vfork: the child borrows this process's memory until exec instead of copying its page
// tables, so starting a program costs the same however large this process has grown, and
// nothing here takes copy-on-write faults afterwards. Kept apart so that no local of the
// caller lives across the vfork.
[[gnu::noinline]] pid_t startChild(int slave, int errorPipe, const char *directory,
                                   char *const argv[], char *const envp[], int descriptorLimit)
{
    const pid_t pid = vfork();
    if (pid == 0)
        execChild(slave, errorPipe, directory, argv, envp, descriptorLimit);
    return pid;
}

} // namespace

PtyProcess::PtyProcess(QObject *parent) : QObject(parent), m_batchTimer(new QTimer(this))
{
    m_batchTimer->setSingleShot(true);
    m_batchTimer->setTimerType(Qt::PreciseTimer);
    m_batchTimer->setInterval(int(BatchIntervalNs / 1'000'000));
    connect(m_batchTimer, &QTimer::timeout, this, &PtyProcess::deliverBatch);
}

PtyProcess::~PtyProcess()
{
    if (m_pid <= 0) {
        closeMaster(); // the output of an ended program may still be going to a consumer
        return;
    }
    const pid_t pid = pid_t(m_pid);
    ::kill(-pid, SIGHUP);
    ::kill(pid, SIGHUP);
    closeMaster();
    int status = 0;
    for (int waited = 0; waited < 100; waited += 5) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = 0;
            break;
        }
        usleep(5000);
    }
    if (m_pid > 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool PtyProcess::start(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment, int rows, int columns,
                       const QString &workingDirectory)
{
    if (m_pid > 0) {
        fail(tr("The program is already running."));
        return false;
    }
    m_error.clear();
    m_exitCode = 0;
    m_exitStatus = ExitStatus::NormalExit;

    const QString path = ChildSetup::resolveProgram(program, environment);
    if (path.isEmpty()) {
        fail(tr("Can't start %1: the program was not found.").arg(program));
        return false;
    }

    // Everything the child needs is built before fork: it may not allocate.
    ChildSetup::ExecVectors vectors(path, arguments, environment);
    const QByteArray directory = QFile::encodeName(workingDirectory);
    const int descriptorLimit = ChildSetup::descriptorLimit();

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        fail(tr("Can't open a terminal: %1").arg(SystemError::message(errno)));
        return false;
    }
    char slaveName[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        const int error = errno;
        ::close(master);
        fail(tr("Can't open a terminal: %1").arg(SystemError::message(error)));
        return false;
    }
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const int error = errno;
        ::close(master);
        fail(tr("Can't open a terminal: %1").arg(SystemError::message(error)));
        return false;
    }
    m_rows = qMax(1, rows);
    m_columns = qMax(1, columns);
    struct winsize size {};
    size.ws_row = ushort(m_rows);
    size.ws_col = ushort(m_columns);
    ioctl(master, TIOCSWINSZ, &size);
    setTerminalModes(slave);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(slave);
        ::close(master);
        fail(tr("Can't start %1: %2").arg(program, SystemError::message(error)));
        return false;
    }

    // Every signal stays blocked across the start, so no handler of ours runs in the child,
    // which sets the defaults before it unblocks them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = startChild(slave, errorPipe[1],
                                 workingDirectory.isEmpty() ? nullptr : directory.constData(),
                                 vectors.argv(), vectors.envp(), descriptorLimit);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(slave);
    ::close(errorPipe[1]);
    if (pid < 0) {
        ::close(errorPipe[0]);
        ::close(master);
        fail(tr("Can't start %1: %2").arg(program, SystemError::message(forkError)));
        return false;
    }

    // The pipe closes on a successful exec; otherwise it carries the child's errno.
    int childError = 0;
    ssize_t got;
    while ((got = ::read(errorPipe[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
    if (got == sizeof childError) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(master);
        fail(tr("Can't start %1: %2").arg(program, SystemError::message(childError)));
        return false;
    }

    m_pid = pid;
    m_master = master;
    // Left blocking: the reader waits for output inside read(). Writes never wait (below).
    m_reader = m_consumer ? new PtyReader(m_master, m_consumer, PtyReader::DefaultCapacity, this)
                          : new PtyReader(m_master, PtyReader::DefaultCapacity, this);
    connect(m_reader, &PtyReader::readyRead, this, &PtyProcess::deliverOutput);
    m_sinceDelivery.invalidate();
    {
        const std::lock_guard lock(m_inputMutex);
        m_input = PtyInput::open(m_master);
    }

    m_pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &PtyProcess::checkExit);
    } else {
        // Kernels before 5.3 have no process descriptors: poll instead.
        m_exitPoll = new QTimer(this);
        m_exitPoll->setInterval(50);
        connect(m_exitPoll, &QTimer::timeout, this, &PtyProcess::checkExit);
        m_exitPoll->start();
    }
    return true;
}

void PtyProcess::setTerminalModes(int terminal)
{
    struct termios modes {};
    if (tcgetattr(terminal, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        tcsetattr(terminal, TCSANOW, &modes);
    }
}

void PtyProcess::setWindowSize(int rows, int columns)
{
    m_rows = qMax(1, rows);
    m_columns = qMax(1, columns);
    if (m_master < 0)
        return;
    struct winsize size {};
    size.ws_row = ushort(m_rows);
    size.ws_col = ushort(m_columns);
    ioctl(m_master, TIOCSWINSZ, &size);
}

void PtyProcess::write(const QByteArray &data)
{
    std::shared_ptr<PtyInput> input;
    {
        const std::lock_guard lock(m_inputMutex);
        input = m_input;
    }
    if (input)
        input->write(data);
}

void PtyProcess::deliverOutput()
{
    if (!m_reader)
        return;
    if (m_sinceDelivery.isValid() && m_sinceDelivery.nsecsElapsed() < BatchIntervalNs &&
        m_reader->buffered() < MinBatch) {
        // Until it is taken, the reader adds to what waits without signalling again.
        if (!m_batchTimer->isActive())
            m_batchTimer->start();
        return;
    }
    deliverBatch();
}

void PtyProcess::deliverBatch()
{
    m_batchTimer->stop();
    if (!m_reader)
        return;
    m_sinceDelivery.start();
    emitOutput(m_reader->take(MaxPerBatch));
}

// False when a slot stopped the process.
bool PtyProcess::emitOutput(const QList<QByteArray> &chunks)
{
    for (const QByteArray &chunk : chunks) {
        Q_EMIT output(chunk);
        if (!m_reader)
            return false;
    }
    return true;
}

void PtyProcess::drainOutput()
{
    if (!m_reader)
        return;
    m_reader->finish();
    QList<QByteArray> chunks;
    while (!(chunks = m_reader->take(MaxPerBatch)).isEmpty()) {
        if (!emitOutput(chunks))
            return;
    }
}

void PtyProcess::checkExit()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    const pid_t result = waitpid(pid_t(m_pid), &status, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR))
        return;
    reaped(result < 0 ? 0 : status);
    // Deliver everything the program wrote before it ended. A consumer parses the rest on its
    // thread, and the end is reported once it has, so this thread never waits for it.
    if (m_consumer && m_reader) {
        m_reader->finish([this] { ended(); });
        return;
    }
    drainOutput();
    ended();
}

void PtyProcess::reaped(int status)
{
    m_pid = 0;
    if (WIFSIGNALED(status)) {
        m_exitCode = WTERMSIG(status);
        m_exitStatus = ExitStatus::CrashExit;
    } else {
        m_exitCode = WEXITSTATUS(status);
        m_exitStatus = ExitStatus::NormalExit;
    }
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    delete m_exitPoll;
    m_exitPoll = nullptr;
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
    if (m_killTimer)
        m_killTimer->stop();
}

void PtyProcess::ended()
{
    closeMaster();
    Q_EMIT finished(m_exitCode, m_exitStatus);
}

void PtyProcess::terminate(int graceMs)
{
    if (m_pid <= 0)
        return;
    const pid_t pid = pid_t(m_pid);
    ::kill(-pid, SIGHUP);
    ::kill(pid, SIGHUP);
    closeMaster();
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, &PtyProcess::kill);
    }
    m_killTimer->start(graceMs);
}

void PtyProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(-pid_t(m_pid), SIGKILL);
    ::kill(pid_t(m_pid), SIGKILL);
}

void PtyProcess::closeMaster()
{
    // The reader's threads stop before the descriptor they use is closed (and before the
    // lock, which a consumer's answer may be waiting for).
    delete m_reader;
    m_reader = nullptr;
    std::shared_ptr<PtyInput> input;
    {
        const std::lock_guard lock(m_inputMutex);
        input = std::exchange(m_input, nullptr);
    }
    // The input closes the descriptor, once its thread is done with it.
    if (input)
        input->close();
    else if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PtyProcess::fail(const QString &message)
{
    m_error = message;
}
