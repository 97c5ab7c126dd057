#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class PtyInput;
class PtyReader;
class QSocketNotifier;
class QTimer;

// Runs one program under a new pseudo terminal: terminal panes and programs that behave
// differently on a terminal (sftp shows its progress meter only there). Output is read on a
// thread of its own as it arrives and handed out through the event loop, in pieces of up to
// 64 KiB (while it pours in, in batches at most once a millisecond); the exit is noticed
// through a process descriptor, after the remaining output has been delivered.
//
// Or, with an output consumer, the output goes to that consumer on a thread of its own
// instead (see setOutputConsumer).
//
// The child gets descriptors 0, 1 and 2 on the terminal and nothing else: every other
// descriptor is closed on exec, whoever opened it.
class PtyProcess : public QObject {
    Q_OBJECT
public:
    enum class ExitStatus { NormalExit, CrashExit };

    explicit PtyProcess(QObject *parent = nullptr);
    // Stops a child that still runs (hang-up, then kill) and reaps it.
    ~PtyProcess() override;

    // Starts program (a path, or a name looked up in the environment's PATH) with the given
    // environment and terminal size. Returns false, with errorString(), when the terminal
    // cannot be made or the program cannot be executed.
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               int rows = 24, int columns = 80, const QString &workingDirectory = {});

    // Before start: the output goes to consumer, called on a thread of its own with what was
    // read, in order, instead of the output signal. finished() comes after the consumer has
    // returned from its last call; nothing more reaches it after terminate() or kill().
    using OutputConsumer = std::function<void(const QList<QByteArray> &chunks)>;
    void setOutputConsumer(OutputConsumer consumer) { m_consumer = std::move(consumer); }

    QString errorString() const { return m_error; }
    bool isRunning() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    // Resizes the terminal; the kernel tells the foreground programs (SIGWINCH).
    void setWindowSize(int rows, int columns);
    // Queues input for the program, which goes out on the terminals' input thread (PtyInput):
    // the caller never waits in the kernel's terminal code. What the terminal cannot take at
    // once is sent as it can. Any thread (an output consumer answers the program from its
    // own): input is sent in the order of the calls.
    void write(const QByteArray &data);
    // Hangs up the program's session, as closing a terminal does; kills it when it has not
    // ended after graceMs.
    void terminate(int graceMs = 2000);
    void kill();

    int exitCode() const { return m_exitCode; }
    ExitStatus exitStatus() const { return m_exitStatus; }

    // Gives a new terminal (a descriptor of its program side) the modes every terminal here
    // starts with: line editing erases whole UTF-8 characters (IUTF8; ssh passes it on to the
    // server's terminal). The kernel's output processing then also checks each byte for a
    // UTF-8 continuation, which makes it slower on mixed text, so measurements of a bare
    // terminal set it too. Only tcgetattr and tcsetattr: safe between fork and exec.
    static void setTerminalModes(int terminal);

Q_SIGNALS:
    void output(const QByteArray &bytes);
    void finished(int exitCode, PtyProcess::ExitStatus status);

private:
    // Hands out what was read, or leaves it to the next batch while output pours in.
    void deliverOutput();
    void deliverBatch();
    bool emitOutput(const QList<QByteArray> &chunks);
    // At the exit: everything the program wrote, then nothing more to read.
    void drainOutput();
    void checkExit();
    // The program has ended: its status is kept (it runs no more).
    void reaped(int status);
    // Its output has been delivered: the terminal closes and finished() goes out.
    void ended();
    void closeMaster();
    void fail(const QString &message);

    int m_master = -1;
    int m_pidfd = -1;
    qint64 m_pid = 0;
    int m_rows = 24;
    int m_columns = 80;
    OutputConsumer m_consumer;
    std::mutex m_inputMutex; // m_input, which any thread may write to
    std::shared_ptr<PtyInput> m_input;
    QString m_error;
    int m_exitCode = 0;
    ExitStatus m_exitStatus = ExitStatus::NormalExit;
    PtyReader *m_reader = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
    QTimer *m_batchTimer = nullptr;
    QElapsedTimer m_sinceDelivery;
};
