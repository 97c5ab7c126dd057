#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class PtyProcess;
class SessionLogWriter;
class TerminalEmulator;

// One terminal session without a display: a program on a pseudo terminal (PtyProcess), the
// emulator its output is parsed into (on the main thread, as it arrives), and the raw-output
// log. Views draw it and turn keys, mouse and clipboard into calls on it; the session goes on
// whichever view shows it, or none. A program may set the clipboard (the view takes
// clipboardWriteRequested from the emulator) but never reads it: OSC 52 reads are not
// answered. Main thread only.
class TerminalSession : public QObject {
    Q_OBJECT
public:
    explicit TerminalSession(QObject *parent = nullptr);
    // Stops a program that still runs (hang-up, then kill); the log folder is let go.
    ~TerminalSession() override;

    TerminalEmulator &emulator() { return *m_emulator; }
    const TerminalEmulator &emulator() const { return *m_emulator; }

    // Starts program with the environment entries ("KEY=value") on a terminal of rows x
    // columns (0: the emulator's size). False, with errorString(), when it cannot start.
    bool start(const QString &program, const QStringList &arguments, const QStringList &environment,
               int rows = 0, int columns = 0);
    QString errorString() const { return m_error; }
    bool isRunning() const;
    // Hangs up the program, as closing a terminal does; it is killed if it stays.
    void terminate();
    // Typed input for the program.
    void send(const QString &text);
    // Shown as if the program had written it; nothing goes to the program or the log.
    void printText(const QString &text);
    // A new terminal size: the emulator rewraps, the program is told (SIGWINCH).
    void resize(int rows, int columns);

    // Every read of the program's output goes into folder as a chunk (SessionLogWriter),
    // numbered from "log-0"; none stops the log.
    void setLogFolder(const std::optional<QString> &folder);
    std::optional<QString> logFolder() const;

    // The time spent parsing the program's output, in all: a view tells a flood by it.
    qint64 parsingNanoseconds() const { return m_parsingNs; }

Q_SIGNALS:
    // Output arrived: one signal for a burst of reads, sent when the main loop next runs.
    void outputArrived();
    // The program's title as one clean line (TerminalTitles::title).
    void titleChanged(const QString &title);
    // The OSC 7 text as sent (usually a file:// URL); empty when the program cleared it. A
    // report with a line break or NUL in its path is not passed on.
    void directoryChanged(const QString &directory);
    // The program asked for a desktop notification (NotificationText: OSC 9 or 777); sent
    // when the main loop next runs.
    void notification(const QString &text);
    // Sent while the output is parsed, whatever a view makes of it.
    void bell();
    // Raw-output logging stopped because a chunk could not be written.
    void logFailed(const QString &error);
    // The program ended: its exit code, none when a signal ended it.
    void closed(std::optional<int> exitCode);

private:
    void received(const QByteArray &bytes);

    std::unique_ptr<TerminalEmulator> m_emulator;
    std::unique_ptr<PtyProcess> m_process;
    SessionLogWriter *m_log;
    std::shared_ptr<void> m_oscObservation;
    QString m_error;
    qint64 m_parsingNs = 0;
    bool m_outputPending = false;
};
