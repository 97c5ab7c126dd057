#include "platform/PtyInput.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The thread that writes every terminal's input: it writes what was queued, then waits in
// poll() for more (a wake-up) or for room in the terminals that had none.
class Writer {
public:
    static Writer &instance()
    {
        // Never destroyed: a terminal may still close while the process exits, and the thread
        // waits in poll() until the process ends.
        static Writer *const writer = new Writer;
        return *writer;
    }

    void add(std::shared_ptr<PtyInput> input)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(input));
        }
        wake();
    }

    // Once for any number of calls until the thread looks again: a key typed into many
    // terminals costs one system call here, not one for each.
    void wake()
    {
        if (m_woken.exchange(true))
            return;
        const std::uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    Writer() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run()
    {
        // Woken, it waits for a free core rather than taking the core of the thread that woke
        // it (Linux's batch policy: no preemption on wake-up): the typist goes on with its
        // key while the input goes out beside it.
        pthread_setname_np(pthread_self(), "pty input");
        // A descriptor whose other end is gone fails the write (EPIPE) rather than ending the
        // process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const sched_param normal{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
        std::vector<std::shared_ptr<PtyInput>> waiting; // for room in their terminal
        std::vector<pollfd> watched;
        for (;;) {
            std::uint64_t count = 0;
            while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
            // Before the queue is taken: an input queued after this wakes the thread again.
            m_woken = false;
            std::vector<std::shared_ptr<PtyInput>> ready;
            {
                const std::lock_guard lock(m_mutex);
                ready.swap(m_ready);
            }
            // Those that had no room get another try (room, or a close, woke the thread).
            ready.insert(ready.end(), waiting.begin(), waiting.end());
            waiting.clear();
            for (const std::shared_ptr<PtyInput> &input : ready) {
                if (!input->flush())
                    waiting.push_back(input);
            }
            watched.assign(1, pollfd{m_wake, POLLIN, 0});
            for (const std::shared_ptr<PtyInput> &input : waiting)
                watched.push_back(pollfd{input->descriptor(), POLLOUT, 0});
            while (::poll(watched.data(), nfds_t(watched.size()), -1) < 0 && errno == EINTR) {
            }
        }
    }

    const int m_wake; // an eventfd
    std::atomic<bool> m_woken = false;
    std::mutex m_mutex; // m_ready
    std::vector<std::shared_ptr<PtyInput>> m_ready;
};

} // namespace

std::shared_ptr<PtyInput> PtyInput::open(int descriptor)
{
    Writer::instance(); // its thread runs before the first key needs it
    return std::make_shared<PtyInput>(descriptor, Private());
}

PtyInput::PtyInput(int descriptor, Private) : m_descriptor(descriptor) {}

PtyInput::~PtyInput()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void PtyInput::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_pending += bytes;
        // Already with the writer: it writes these after what waits.
        if (std::exchange(m_queued, true))
            return;
    }
    Writer::instance().add(shared_from_this());
}

void PtyInput::close()
{
    const std::lock_guard lock(m_mutex);
    if (std::exchange(m_closed, true))
        return;
    m_pending.clear();
    if (m_queued) {
        // The writer may be inside a write or poll() with the descriptor: it closes it.
        Writer::instance().wake();
        return;
    }
    ::close(m_descriptor);
    m_descriptor = -1;
}

int PtyInput::descriptor() const
{
    const std::lock_guard lock(m_mutex);
    return m_descriptor;
}

bool PtyInput::flush()
{
    std::unique_lock lock(m_mutex);
    // While queued the descriptor is this thread's alone: no one closes it meanwhile, so it
    // is used with the lock let go (the lock is never held across a system call: whoever
    // queues input never waits for one), and input queued meanwhile goes behind.
    const int descriptor = m_descriptor;
    bool done = true;
    if (!m_closed) {
        lock.unlock();
        // Non-blocking for these writes only: a program that reads no input must not hold
        // up the others' input. (The flag is the reader's too; a read that finds it set waits
        // in poll().)
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags >= 0)
            fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
        lock.lock();
        while (!m_closed && !m_pending.isEmpty()) {
            ssize_t written;
            int error;
            {
                const QByteArray out = m_pending;
                lock.unlock();
                written = ::write(descriptor, out.constData(), size_t(out.size()));
                error = errno;
            }
            lock.lock();
            if (written > 0) {
                m_pending.remove(0, written);
            } else if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
                done = false;
                break;
            } else if (written == 0 || error != EINTR) {
                m_pending.clear(); // the terminal is gone: the input has nowhere to go
            }
        }
        lock.unlock();
        if (flags >= 0)
            fcntl(descriptor, F_SETFL, flags);
        lock.lock();
    }
    if (m_closed) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
        done = true;
    }
    if (done)
        m_queued = false;
    return done;
}
