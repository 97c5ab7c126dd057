#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Reads a descriptor (a pseudo terminal's master side) on a thread of its own, so that
// whatever the owner's thread is busy with, parsing or drawing, never holds up the program
// that writes to the terminal. What is read waits in a bounded buffer: when it is full the
// thread stops reading and the program waits in its write until the owner takes some, so a
// flood never grows memory without bound.
//
// The thread waits for output inside read() when the descriptor is blocking: one system call
// per piece of output, as a plain read loop makes (waiting in poll() first costs a call more
// each time, which a terminal's output, handed over a few kilobytes at a time, feels). A
// signal of its own wakes it to stop. Where that signal is not free, or the descriptor is
// non-blocking, it waits in poll().
//
// readyRead() is posted to the owner's thread once whenever data arrives while none was
// waiting, and again after a take() that left some behind.
//
// Or what is read goes to a consumer on a second thread of the reader's own, so that
// reading and the consumer's work (parsing a terminal's output) overlap and neither waits
// for the owner's thread: the consumer is called with what waits, in order, up to about
// MaxPerConsume bytes at a time; nothing is taken and readyRead() is never sent.
class PtyReader : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype DefaultCapacity = 4 << 20;
    static constexpr qsizetype MaxPerConsume = 512 * 1024;
    using Consumer = std::function<void(const QList<QByteArray> &chunks)>;

    // The descriptor stays the caller's and must outlive stop().
    explicit PtyReader(int descriptor, qsizetype capacity = DefaultCapacity,
                       QObject *parent = nullptr);
    PtyReader(int descriptor, Consumer consumer, qsizetype capacity = DefaultCapacity,
              QObject *parent = nullptr);
    ~PtyReader() override;

    // Up to about max bytes of what has been read, in order, in the pieces it is kept in (of
    // up to 64 KiB; the last one can go past max).
    QList<QByteArray> take(qsizetype max);
    qsizetype buffered() const;
    // The descriptor reported its end (end of file, or EIO: no process holds the terminal).
    bool atEnd() const;
    // Ends the thread; what it read stays to be taken. A consumer is let finish the call it
    // is in and gets nothing more.
    void stop();
    // Ends the thread, then reads what is still waiting (at most a buffer's worth more), to
    // be taken: for the end of the program.
    void finish();
    // The same with a consumer, which gets the rest on its thread; drained runs on the
    // owner's thread once it has had all of it (at once without a consumer). Destroying the
    // reader first means drained never runs.
    void finish(std::function<void()> drained);

Q_SIGNALS:
    void readyRead();

private:
    // One read: the bytes it gave and whether the descriptor ended.
    struct Read {
        size_t bytes = 0;
        bool ended = false;
        bool wouldBlock = false; // nothing there (a non-blocking descriptor)
    };
    void run();
    // wait: a read that may wait for output; otherwise only what is there now. Interrupted:
    // nothing.
    Read readOnce(std::vector<char> &buffer, bool wait);
    // Keeps what was read; notify posts readyRead.
    void keep(const std::vector<char> &buffer, Read read, bool notify);
    void waitForWake(bool orOutput);
    void wake();
    void consume();
    void readRest();
    void stopReading();
    void stopConsumer();

    const int m_descriptor;
    const Consumer m_consumer;
    const qsizetype m_capacity;
    const bool m_interruptible; // the stop signal is ours: the thread may wait in read()
    int m_wake = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    QList<QByteArray> m_chunks; // guarded by m_mutex, like everything below it
    qsizetype m_size = 0;
    bool m_posted = false;
    bool m_paused = false;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_running = true;
    bool m_consumerStopping = false;
    std::function<void()> m_drained;      // set by finish(): the consumer ends once all is had
    std::condition_variable m_consumable; // chunks came, or the consumer is to stop or end
    std::thread m_thread;
    std::thread m_consumerThread;
};
