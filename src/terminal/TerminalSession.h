#pragma once

#include "terminal/ParserReports.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PtyProcess;
class SessionLogWriter;
class TerminalEmulator;
class ScreenCopy;

// One terminal session without a display: a program on a pseudo terminal (PtyProcess), the
// emulator its output is parsed into, and the raw-output log. Views draw it and turn keys,
// mouse and clipboard into calls on it; the session goes on whichever view shows it, or none.
// A program may set the clipboard (clipboardWriteRequested) but never reads it: OSC 52 reads
// are not answered.
//
// The output is read and parsed on threads of the session's own, so a flood in one session
// holds up neither the interface nor other sessions. The emulator is shared with them: it is
// reached only through emulator() (or under lock()), which keeps the parser out while the
// caller reads, so no one sees a half-parsed screen. Typed input never waits for the parser
// (with every core busy, a parser that lost its core inside a piece of output may wait long
// for it again): text goes to the program at once, and what the terminal's modes decide
// (special keys, pastes, focus and mouse reports) is encoded now if the emulator is free, else by
// the parser after its piece, in the order typed. Answers the emulator writes to the program
// (device reports) go out from the parser thread as it parses them; neither they nor typed
// input are ever split by the other. The session's signals come on the main thread, after the
// raw output that caused them went to the log; closed() comes last. What the program reports
// about itself (title, folder, clipboard, notifications, bell) comes as the latest of each, in
// one go, perhaps before the outputArrived() of output parsed earlier (ParserReports).
//
// Never hold the lock while the session is terminated or destroyed: both wait for the parser,
// which may be waiting for the lock. Main thread, apart from what the parser does.
class TerminalSession : public QObject {
    Q_OBJECT
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    // The emulator, with the parser kept out while this lives.
    template <typename Emulator> class Locked {
    public:
        Locked(Lock lock, Emulator *emulator) : m_lock(std::move(lock)), m_emulator(emulator) {}
        Emulator *operator->() const { return m_emulator; }
        Emulator &operator*() const { return *m_emulator; }
        Emulator *get() const { return m_emulator; }

    private:
        Lock m_lock;
        Emulator *m_emulator;
    };

    explicit TerminalSession(QObject *parent = nullptr);
    // Stops a program that still runs (hang-up, then kill); the log folder is let go.
    ~TerminalSession() override;

    Locked<TerminalEmulator> emulator() { return {lock(), m_emulator.get()}; }
    Locked<const TerminalEmulator> emulator() const { return {lock(), m_emulator.get()}; }
    // Keeps the parser out while the lock lives (it may be taken again on this thread). The
    // parser lets the caller in after the piece of output it is at.
    [[nodiscard]] Lock lock() const;
    // The lock if it is free now (owns_lock()), for what may as well be left for later.
    [[nodiscard]] Lock tryLock() const;
    // Counts the changes of the screen's content (output, printText, resize): a view tells by
    // it whether its copy of the screen is out of date.
    quint64 generation() const { return m_generation; }

    // Whether the live screen's cursor line reads as a password prompt
    // (PasswordPrompt::isAtPasswordPrompt), without waiting for the parser: while it is at work,
    // as the screen was after the last output it parsed. Deciding where a key typed into
    // many panes goes, or watching every burst of output, never waits for a flood's piece.
    bool atPasswordPrompt(bool fullScreenToo) const;

    // A copy of the screen for a view, made without waiting for the parser: the live screen,
    // or a screenful from line top (kept between the scrollback's first line and the live
    // screen). When the parser is not at work it is made into into at once (true); otherwise
    // the parser makes it after the piece of output it is at, and frameReady() says
    // takeFrame() has it. (One copy is made at a time: for the one view that shows the
    // session.)
    bool copyScreen(ScreenCopy &into, std::optional<qint64> top = std::nullopt);
    // Swaps the parser's copy into into; false when there is none yet (or it is being made:
    // frameReady comes again).
    bool takeFrame(ScreenCopy &into);

    // Starts program with the environment entries ("KEY=value") on a terminal of rows x
    // columns (0: the emulator's size). False, with errorString(), when it cannot start.
    bool start(const QString &program, const QStringList &arguments, const QStringList &environment,
               int rows = 0, int columns = 0);
    QString errorString() const { return m_error; }
    // A start that waits for something first (its turn on a shared connection): started()
    // from now on, so nothing else starts the session meanwhile.
    void startLater() { m_started = true; }
    // Whether start() or startLater() was called, whatever came of it.
    bool started() const { return m_started; }
    bool isRunning() const;
    // The program's process id while it runs, else 0.
    qint64 pid() const;
    // Hangs up the program, as closing a terminal does; it is killed if it stays.
    void terminate();
    // Whether terminate() was called: a start still waiting (startLater) is not made then.
    bool terminated() const { return m_terminated; }
    // Typed input for the program.
    void send(const QString &text);
    // A key pressed in a view, encoded as the terminal's modes say; false when it types
    // nothing (the view passes it on).
    bool keyPress(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text, bool altAsMeta);
    // Pasted text (TerminalEmulator::paste).
    void paste(const QString &text);
    // Whether a view of the session has the keyboard focus, for programs that asked to know.
    void setFocused(bool focused);
    // The mouse at a screen cell, for programs that asked for reports (TerminalEmulator).
    void mouseMove(int row, int column, Qt::KeyboardModifiers modifiers);
    void mouseButton(int button, bool pressed, int row, int column,
                     Qt::KeyboardModifiers modifiers);
    // Shown as if the program had written it; nothing goes to the program or the log.
    void printText(const QString &text);
    // A new terminal size: the emulator rewraps, the program is told (SIGWINCH). Never
    // between the parts of one piece of output.
    void resize(int rows, int columns);

    // Every read of the program's output goes into folder as a chunk (SessionLogWriter),
    // numbered from "log-0"; none stops the log.
    void setLogFolder(const std::optional<QString> &folder);
    std::optional<QString> logFolder() const;

Q_SIGNALS:
    // The screen changed (output arrived, or printText): one signal for a burst, sent when
    // the main loop next runs.
    void outputArrived();
    // The parser made the copy copyScreen() asked for.
    void frameReady();
    // The program's title as one clean line (TerminalTitles::title).
    void titleChanged(const QString &title);
    // The OSC 7 text as sent (usually a file:// URL); empty when the program cleared it. A
    // report with a line break or NUL in its path is not passed on.
    void directoryChanged(const QString &directory);
    // The program asked for a desktop notification (NotificationText: OSC 9 or 777).
    void notification(const QString &text);
    // The program rang the bell (once for however often it rang since the last time).
    void bell();
    // The program asked to set the clipboard to text (OSC 52), as sent.
    void clipboardWriteRequested(const QByteArray &text);
    // Bytes went to the program: typed input and the emulator's answers, as they go out, on
    // the thread that sent them (the main thread or the parser's). It may come with the
    // session's locks held: a receiver connected directly neither types nor takes the lock.
    void sentToProgram(const QByteArray &bytes);
    // Raw-output logging stopped because a chunk could not be written.
    void logFailed(const QString &error);
    // The program ended, and everything it wrote has been parsed and signalled: its exit
    // code, none when a signal ended it.
    void closed(std::optional<int> exitCode);

private:
    // On the parser thread.
    void parse(const QList<QByteArray> &chunks);
    // Posts outputArrived unless one is on its way.
    void announceOutput();
    // After a report: first, the reports are delivered (deliverReports) when the main loop
    // next runs.
    void reported(bool first);
    // Emits what the parser reported since the last time.
    void deliverReports();
    // With the lock held; top < 0: the live screen.
    void captureScreen(ScreenCopy &into, qint64 top) const;
    // Hands the output the parser kept for the log to the log writer.
    void flushLog();
    // Writes to the program, whichever thread sends.
    void toProgram(const QByteArray &bytes);
    // Typed input: bytes as they are, and input the emulator encodes.
    void typeBytes(const QByteArray &bytes);
    void typeEncoded(std::function<void(TerminalEmulator &)> encode);
    // Encodes and sends what waits to be typed; with the lock held.
    void typeWaiting();

    mutable std::recursive_mutex m_mutex;   // the emulator
    mutable std::atomic<int> m_waiting = 0; // callers of lock() waiting for m_mutex
    std::unique_ptr<TerminalEmulator> m_emulator;
    std::unique_ptr<PtyProcess> m_process;
    SessionLogWriter *m_log;
    std::shared_ptr<void> m_oscObservation;
    QString m_error;
    bool m_started = false;
    bool m_terminated = false;
    std::atomic<quint64> m_generation = 0;
    std::atomic<bool> m_outputPending = false;
    ParserReports m_reports; // reported by the parser, not yet delivered
    std::atomic<bool> m_logging = false;
    std::mutex m_logMutex;
    QList<QByteArray> m_logPending; // kept by the parser for the log, not yet handed over
    std::mutex m_typedMutex;        // the typed input below, and writing it in order
    std::mutex m_sendMutex;         // a write to the program with its sentToProgram
    std::deque<std::function<void(TerminalEmulator &)>> m_typed; // waiting for the emulator
    std::atomic<bool> m_typedWaiting = false;
    // The password prompt as the parser left the screen: PromptState's bits.
    std::atomic<int> m_parsedPrompt = 0;
    std::atomic<bool> m_frameWanted = false;
    std::atomic<qint64> m_frameTop = -1; // where the wanted copy starts (captureScreen)
    std::mutex m_frameMutex;             // the two below
    std::unique_ptr<ScreenCopy> m_parsedFrame;
    bool m_frameMade = false;
};
