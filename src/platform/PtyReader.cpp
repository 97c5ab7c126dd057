#include "platform/PtyReader.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

// One round of reads before the result is handed over: the kernel gives a terminal's
// output out a few kilobytes per read, so a round gathers many reads.
constexpr size_t RoundSize = 256 * 1024;

} // namespace

PtyReader::PtyReader(int descriptor, qsizetype capacity, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_capacity(qMax<qsizetype>(capacity, 1)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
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
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void PtyReader::wake()
{
    const uint64_t one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

QByteArray PtyReader::take(qsizetype max)
{
    QByteArray result;
    bool resume = false;
    {
        std::lock_guard lock(m_mutex);
        while (!m_chunks.isEmpty() && (result.isEmpty() || result.size() < max)) {
            if (result.isEmpty())
                result = m_chunks.takeFirst();
            else
                result += m_chunks.takeFirst();
        }
        m_size -= result.size();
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
    pthread_setname_np(pthread_self(), "pty reader");
    std::vector<char> round(RoundSize);
    for (;;) {
        bool reading;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            reading = !m_paused && !m_ended;
        }
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {reading ? m_descriptor : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return; // cannot happen with valid descriptors; the owner still reads at exit
        }
        if (fds[0].revents) {
            uint64_t count;
            while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
        if (!reading || !fds[1].revents)
            continue;

        readRound(round, true);
    }
}

PtyReader::Round PtyReader::readRound(std::vector<char> &round, bool notify)
{
    size_t got = 0;
    bool ended = false;
    while (got < round.size()) {
        const ssize_t n = ::read(m_descriptor, round.data() + got, round.size() - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    std::lock_guard lock(m_mutex);
    if (got > 0) {
        m_chunks.append(QByteArray(round.data(), qsizetype(got)));
        m_size += qsizetype(got);
        if (m_size >= m_capacity)
            m_paused = true;
    }
    if (ended)
        m_ended = true;
    if (notify && (got > 0 || ended) && !m_posted) {
        m_posted = true;
        QMetaObject::invokeMethod(this, &PtyReader::readyRead, Qt::QueuedConnection);
    }
    return {got, ended};
}

void PtyReader::finish()
{
    stop();
    // What arrived after the thread's last round; bounded, as a process left behind on the
    // terminal may write on without end.
    std::vector<char> round(RoundSize);
    qsizetype total = 0;
    while (!atEnd() && total < m_capacity) {
        const Round last = readRound(round, false);
        if (last.bytes == 0)
            break;
        total += qsizetype(last.bytes);
    }
}
