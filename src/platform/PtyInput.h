#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>

// The input side of a pseudo terminal (its master descriptor): what is written goes out on one
// thread that every terminal of the process shares, never on the caller's. A write into a
// terminal costs the kernel's terminal code and the wake-up of the program that reads it; a key
// typed into many terminals at once (typing into all panes) would pay that many times on the
// interface's thread, and be held up whenever the kernel hands that thread's core to a woken
// program. Input goes out in the order written, whole: what a terminal cannot take yet (a
// program that reads no input) waits, in order, until the terminal has room, while the others'
// input goes on. Any thread.
class PtyInput : public std::enable_shared_from_this<PtyInput> {
    struct Private {};

public:
    // Takes descriptor, which close() closes.
    static std::shared_ptr<PtyInput> open(int descriptor);
    explicit PtyInput(int descriptor, Private);
    ~PtyInput();
    PtyInput(const PtyInput &) = delete;
    PtyInput &operator=(const PtyInput &) = delete;

    // Queues bytes behind what waits; nothing after close().
    void write(const QByteArray &bytes);
    // Drops what waits and closes the descriptor: now, or as soon as the writing thread lets
    // go of it (it never writes to a descriptor number that may have been reused).
    void close();

    // On the writing thread: writes what waits until it is all out (true), or the terminal
    // has no room (false: the thread waits until it has, for descriptor()).
    bool flush();
    int descriptor() const;

private:
    mutable std::mutex m_mutex;
    int m_descriptor;
    QByteArray m_pending;
    // The writing thread has it: to write now, or once the terminal has room.
    bool m_queued = false;
    bool m_closed = false;
};
