#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class TerminalSession;

// The handle a pane keeps across rebuilds of the interface: it owns the pane's running
// session, keeps what the shell last reported and the session log's folder, and it ends the
// session. Whatever relays the session's events takes the relay here, and is told to stop
// when another takes it or the session ends. Main thread only.
class TerminalRef : public QObject {
    Q_OBJECT
public:
    explicit TerminalRef(QObject *parent = nullptr);
    // A session still held (by the view that draws it) stays until its holder goes; otherwise
    // it goes now.
    ~TerminalRef() override;

    // The session, owned here: none before the first openSession() and after end().
    TerminalSession *session() const;
    // The session, made now when there is none.
    TerminalSession *openSession();
    // Once let go (end(), or this handle gone), the session stays until holder goes: the view
    // that draws it must not outlive it.
    void holdWhile(QObject *holder);
    // What holds the session: the view that draws it, which the pane adopts when its interface
    // is rebuilt. None before holdWhile() and once the session is let go.
    QObject *holder() const { return m_holder; }

    // A new relay of the session's events takes over: the last one is told to stop
    // (relayTaken).
    void takeRelay();

    // The remote folder the shell last reported (OSC 7).
    std::optional<QString> directory() const { return m_directory; }
    bool hiddenBehindFiles() const { return m_hiddenBehindFiles; }
    void setHiddenBehindFiles(bool hidden) { m_hiddenBehindFiles = hidden; }

    // The chunk folder while the session is logged.
    std::optional<QString> logFolder() const { return m_logFolder; }
    // Logs the session into folder (none: no log) and records it.
    void setLogFolder(const std::optional<QString> &folder);
    // Stops the log and hands its folder to the join queue, once; the join runs after every
    // chunk written so far. Also done when the program ends.
    void joinLog();
    // Ends the session quietly: the relay cut off first (no closing line, nothing reported),
    // the program terminated, the log joined, the session let go (ended).
    void end();

    // At quit: stops every recording, queues every join, waits at most 5 seconds.
    static void joinAllLogs();

Q_SIGNALS:
    // The relay of the session's events is to stop: another took it, or the session ends.
    void relayTaken();
    // end() has let the session go.
    void ended();
    // A session was opened, or let go.
    void sessionChanged();
    // The shell reported another folder (directory()).
    void directoryChanged();

private:
    // Forgets the session; it lives on while its holder does.
    void letGo();

    QPointer<TerminalSession> m_session;
    QPointer<QObject> m_holder;
    std::optional<QString> m_directory;
    bool m_hiddenBehindFiles = false;
    std::optional<QString> m_logFolder;
};
