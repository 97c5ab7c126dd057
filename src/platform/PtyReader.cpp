#include "platform/PtyReader.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// More than one read of a terminal ever gives (the kernel hands its output over a few
// kilobytes at a time).
constexpr size_t ReadSize = 64 * 1024;

// A consumer gets what was read once this much waits, or this long after the first of it
// came.
constexpr qsizetype MinPerConsume = 64 * 1024;
constexpr auto ConsumeDelay = std::chrono::microseconds(1000);

// Sent to the thread to end a read that waits for output; it does nothing but interrupt.
int stopSignal()
{
    return SIGRTMIN + 6;
}

void onStopSignal(int) {}

// The reader's threads give way to the interface thread when the cores are all busy (several
// terminals flooding at once): output waits a moment in the terminal, the interface never.
// The weight matters because the kernel shares the cores between this process as a whole and
// each program (a session of its own) and the kernel's own workers: the interface thread gets
// the process's share in proportion to its weight against these threads'. At 5, eight
// flooding terminals kept it waiting for a core for up to 30 ms at a time; at 10 for about
// half that, and the threads still take their turn whenever the programs wait for them.
constexpr int ThreadNiceness = 10;

void yieldToTheInterface()
{
    setpriority(PRIO_PROCESS, id_t(gettid()), ThreadNiceness);
}

// Installs the do-nothing handler once, unless the signal is already someone else's.
bool claimStopSignal()
{
    static const bool claimed = [] {
        struct sigaction current {};
        if (sigaction(stopSignal(), nullptr, &current) != 0 ||
            (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            return false;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the read it interrupts returns EINTR
        return sigaction(stopSignal(), &action, nullptr) == 0;
    }();
    return claimed;
}

} // namespace

PtyReader::PtyReader(int descriptor, qsizetype capacity, QObject *parent)
    : PtyReader(descriptor, Consumer(), capacity, parent)
{
}

PtyReader::PtyReader(int descriptor, Consumer consumer, qsizetype capacity, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_consumer(std::move(consumer)),
      m_capacity(qMax<qsizetype>(capacity, 1)), m_interruptible(claimStopSignal()),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // The reader starts the consumer: starting a thread is not cheap, and the caller (a new
    // pane, on the interface thread) need not wait for two.
    m_thread = std::thread([this] { run(); });
}

PtyReader::~PtyReader()
{
    stop();
    if (m_wake >= 0)
        ::close(m_wake);
}

void PtyReader::stop()
{
    stopReading();
    stopConsumer();
}

void PtyReader::stopReading()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (!m_thread.joinable())
        return;
    if (m_interruptible) {
        // Again and again: a signal that comes just before the thread enters read() is lost.
        std::unique_lock lock(m_mutex);
        while (m_running) {
            pthread_kill(m_thread.native_handle(), stopSignal());
            m_done.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    m_thread.join();
}

void PtyReader::stopConsumer()
{
    {
        std::lock_guard lock(m_mutex);
        m_consumerStopping = true;
    }
    m_consumable.notify_all();
    if (m_consumerThread.joinable())
        m_consumerThread.join();
}

void PtyReader::consume()
{
    pthread_setname_np(pthread_self(), "pty consumer");
    yieldToTheInterface();
    for (;;) {
        QList<QByteArray> chunks;
        qsizetype size = 0;
        bool resume = false;
        {
            std::unique_lock lock(m_mutex);
            m_consumable.wait(
                lock, [this] { return !m_chunks.isEmpty() || m_consumerStopping || m_drained; });
            // While output pours in, a little more is let gather: a consumer woken for every
            // few kilobytes read spends more on waking than on the output.
            m_consumable.wait_for(lock, ConsumeDelay, [this] {
                return m_size >= MinPerConsume || m_paused || m_ended || m_consumerStopping ||
                       m_drained;
            });
            if (m_consumerStopping)
                break;
            if (m_chunks.isEmpty() && m_drained) {
                // Everything read has been consumed: the owner hears of it on its thread.
                QMetaObject::invokeMethod(this, m_drained, Qt::QueuedConnection);
                break;
            }
            while (!m_chunks.isEmpty() && (chunks.isEmpty() || size < MaxPerConsume)) {
                size += m_chunks.first().size();
                chunks.append(m_chunks.takeFirst());
            }
            m_size -= size;
            // The reader goes on while this is consumed: it stops again at the capacity.
            if (m_paused && m_size < m_capacity) {
                m_paused = false;
                resume = true;
            }
        }
        if (resume)
            wake();
        m_consumer(chunks);
    }
}

void PtyReader::wake()
{
    const uint64_t one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

QList<QByteArray> PtyReader::take(qsizetype max)
{
    QList<QByteArray> result;
    qsizetype size = 0;
    bool resume = false;
    {
        std::lock_guard lock(m_mutex);
        while (!m_chunks.isEmpty() && (result.isEmpty() || size < max)) {
            size += m_chunks.first().size();
            result.append(m_chunks.takeFirst());
        }
        m_size -= size;
        if (m_chunks.isEmpty())
            m_posted = false;
        else
            QMetaObject::invokeMethod(this, &PtyReader::readyRead, Qt::QueuedConnection);
        if (m_paused && m_size < m_capacity) {
            m_paused = false;
            resume = true;
        }
    }
    if (resume)
        wake();
    return result;
}

qsizetype PtyReader::buffered() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

bool PtyReader::atEnd() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

void PtyReader::run()
{
    // Whoever stops the reader joins this thread before it looks at the consumer's.
    if (m_consumer)
        m_consumerThread = std::thread([this] { consume(); });
    pthread_setname_np(pthread_self(), "pty reader");
    yieldToTheInterface();
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, stopSignal());
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::vector<char> buffer(ReadSize);
    for (;;) {
        bool reading;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            reading = !m_paused && !m_ended;
        }
        if (!reading) {
            waitForWake(false);
            continue;
        }
        const Read read = readOnce(buffer, m_interruptible);
        if (read.bytes > 0 || read.ended)
            keep(buffer, read, true);
        else if (read.wouldBlock)
            waitForWake(true);
    }
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_done.notify_all();
}

void PtyReader::waitForWake(bool orOutput)
{
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {orOutput ? m_descriptor : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) > 0 && fds[0].revents) {
        uint64_t count;
        while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
}

PtyReader::Read PtyReader::readOnce(std::vector<char> &buffer, bool wait)
{
    if (!wait) {
        pollfd output{m_descriptor, POLLIN, 0};
        if (::poll(&output, 1, 0) <= 0)
            return {0, false, true};
    }
    const ssize_t n = ::read(m_descriptor, buffer.data(), buffer.size());
    if (n > 0)
        return {size_t(n), false, false};
    if (n < 0 && errno == EINTR)
        return {};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return {0, false, true};
    return {0, true, false}; // end of file, or EIO: no process holds the terminal
}

void PtyReader::keep(const std::vector<char> &buffer, Read read, bool notify)
{
    std::lock_guard lock(m_mutex);
    if (read.bytes > 0) {
        // Reads of a few kilobytes each join the last chunk instead of making one each.
        if (m_chunks.isEmpty() ||
            m_chunks.last().size() + qsizetype(read.bytes) > qsizetype(ReadSize)) {
            m_chunks.append(QByteArray());
            m_chunks.last().reserve(qsizetype(ReadSize));
        }
        m_chunks.last().append(buffer.data(), qsizetype(read.bytes));
        m_size += qsizetype(read.bytes);
        if (m_size >= m_capacity)
            m_paused = true;
    }
    if (read.ended)
        m_ended = true;
    if (m_consumer) {
        if ((read.bytes > 0 && m_size == qsizetype(read.bytes)) || m_size >= MinPerConsume ||
            m_paused || read.ended)
            m_consumable.notify_one();
    } else if (notify && !m_posted) {
        m_posted = true;
        QMetaObject::invokeMethod(this, &PtyReader::readyRead, Qt::QueuedConnection);
    }
}

void PtyReader::finish()
{
    readRest();
}

void PtyReader::finish(std::function<void()> drained)
{
    readRest();
    if (!m_consumerThread.joinable()) {
        drained();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_drained = std::move(drained);
    }
    m_consumable.notify_all();
}

void PtyReader::readRest()
{
    stopReading();
    // What arrived after the thread's last read; bounded, as a process left behind on the
    // terminal may write on without end.
    std::vector<char> buffer(ReadSize);
    qsizetype total = 0;
    while (!atEnd() && total < m_capacity) {
        const Read read = readOnce(buffer, false);
        if (read.bytes == 0 && !read.ended)
            break;
        keep(buffer, read, false);
        total += qsizetype(read.bytes);
    }
}
