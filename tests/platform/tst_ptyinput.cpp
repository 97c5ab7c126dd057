#include "platform/PtyInput.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe stands in for a terminal: its reading end is the program, which reads nothing until
// the test lets it, so the pipe fills up (64 KiB) and the input has to wait for room.
struct Pipe {
    Pipe()
    {
        int fds[2];
        QCOMPARE(pipe2(fds, O_CLOEXEC), 0);
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    ~Pipe()
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    // Reads into into until the writing end closes (true), until it holds size bytes (true),
    // or for ms at most (false). No event loop runs meanwhile: nothing here needs one.
    bool read(QByteArray &into, int ms = 20000, qsizetype size = -1)
    {
        fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
        const QDeadlineTimer deadline(ms);
        char buffer[65536];
        while (!deadline.hasExpired()) {
            if (size >= 0 && into.size() >= size)
                return true;
            const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
            if (got == 0)
                return true;
            if (got > 0)
                into.append(buffer, got);
            else if (errno == EAGAIN)
                QTest::qSleep(1);
            else if (errno != EINTR)
                return false;
        }
        return false;
    }
    // No room for a write: the writer of more has to wait.
    bool full() const
    {
        pollfd room{writeEnd, POLLOUT, 0};
        return ::poll(&room, 1, 0) == 0;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

QByteArray numbered(char tag, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += tag + QByteArray::number(i) + '\n';
    return text;
}

} // namespace

class TestPtyInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Far more than the terminal holds goes in while nothing reads it: every write returns at
    // once, and once the program reads, all of it arrives whole and in the order written.
    void waitsForRoomAndKeepsTheOrder()
    {
        Pipe pipe;
        const auto input = PtyInput::open(pipe.writeEnd);
        QByteArray sent;
        for (int i = 0; i < 2000; ++i) {
            const QByteArray line = QByteArray::number(i) + ':' + QByteArray(500, 'x') + '\n';
            input->write(line);
            sent += line;
        }
        // The writer filled the pipe and waits for room.
        QTRY_VERIFY(pipe.full());
        QByteArray received;
        QVERIFY(pipe.read(received, 20000, sent.size()));
        input->close();
        QVERIFY(pipe.read(received)); // then the end
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
    }

    // Input written from two threads at once keeps each thread's order, and no piece is split
    // by another.
    void keepsEachWritersOrder()
    {
        Pipe pipe;
        const auto input = PtyInput::open(pipe.writeEnd);
        std::thread other([&] {
            for (int i = 0; i < 5000; ++i)
                input->write('b' + QByteArray::number(i) + '\n');
        });
        for (int i = 0; i < 5000; ++i)
            input->write('a' + QByteArray::number(i) + '\n');
        other.join();
        QByteArray received;
        QVERIFY(pipe.read(received, 20000, numbered('a', 5000).size() * 2));
        input->close();
        QVERIFY(pipe.read(received));
        QByteArray a, b;
        for (const QByteArray &line : received.split('\n')) {
            if (line.startsWith('a'))
                a += line + '\n';
            else if (line.startsWith('b'))
                b += line + '\n';
            else
                QVERIFY2(line.isEmpty(), line.constData());
        }
        QCOMPARE(a, numbered('a', 5000));
        QCOMPARE(b, numbered('b', 5000));
    }

    // A program that never reads: closing drops what waits and closes the descriptor (the
    // program sees the end), although the writing thread was waiting for room in it.
    void closeWhileWaitingForRoom()
    {
        Pipe pipe;
        const auto input = PtyInput::open(pipe.writeEnd);
        input->write(QByteArray(1 << 20, 'x'));
        // The writer fills the pipe and waits for room.
        QTRY_VERIFY(pipe.full());
        input->close();
        QByteArray received;
        input->write("after the close\n");
        QVERIFY(pipe.read(received));
        QVERIFY(received.size() < (1 << 20));
        QVERIFY(!received.contains("after"));
    }

    // Closed while nothing waits: the descriptor closes at once.
    void closesAtOnceWhenIdle()
    {
        Pipe pipe;
        const auto input = PtyInput::open(pipe.writeEnd);
        input->write("hello\n");
        QByteArray received;
        QVERIFY(pipe.read(received, 20000, 6));
        QCOMPARE(received, QByteArray("hello\n"));
        input->close();
        QVERIFY(pipe.read(received));
        QCOMPARE(received, QByteArray("hello\n"));
    }
};

QTEST_GUILESS_MAIN(TestPtyInput)
#include "tst_ptyinput.moc"
