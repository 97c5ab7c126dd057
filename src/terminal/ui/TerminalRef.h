#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QuillmereTerminalView;
class TerminalPane;
class TerminalSession;

// The handle a pane keeps across rebuilds of the interface: it owns the pane's running
// session, holds the view that draws it and the pane that relays its events, keeps what the
// shell last reported and the session log's folder, and it ends the session. Main thread
// only.
class TerminalRef : public QObject {
    Q_OBJECT
public:
    explicit TerminalRef(QObject *parent = nullptr);
    // A session still drawn by a view stays until that view goes; otherwise it goes now.
    ~TerminalRef() override;

    // The session, owned here: none before the first openSession() and after end().
    TerminalSession *session() const;
    // The session, made now when there is none.
    TerminalSession *openSession();
    // The view that draws the session (the interface places it in a window).
    QuillmereTerminalView *view() const;
    void setView(QuillmereTerminalView *view);
    // The pane that relays the session's events (TerminalPane::make sets it).
    TerminalPane *pane() const;
    void setPane(TerminalPane *pane);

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
    // Ends the session quietly: the pane cut off (no closing line, nothing reported), the
    // program terminated, the log joined, the view let go (one that is in no window goes).
    void end();

    // At quit: stops every recording, queues every join, waits at most 5 seconds.
    static void joinAllLogs();

private:
    // Forgets the session and the view; the session lives on while the view does.
    void letGo();

    QPointer<TerminalSession> m_session;
    QPointer<QuillmereTerminalView> m_view;
    QPointer<TerminalPane> m_pane;
    std::optional<QString> m_directory;
    bool m_hiddenBehindFiles = false;
    std::optional<QString> m_logFolder;
};
