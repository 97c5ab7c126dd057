#pragma once

#include <QPointer>
#include <QString>
#include <optional>

class QuillmereTerminalView;

// The handle a pane keeps across rebuilds of the interface: it owns the running terminal
// view and what was last applied to it, and it ends the session. Main thread only.
class TerminalRef {
public:
    TerminalRef();
    ~TerminalRef();
    TerminalRef(const TerminalRef &) = delete;
    TerminalRef &operator=(const TerminalRef &) = delete;

    QPointer<QuillmereTerminalView> view;
    std::optional<QString> directory; // the remote folder the shell last reported
    bool hiddenBehindFiles = false;
    std::optional<QString> logFolder; // the chunk folder while the session is logged

    // Starts logging into folder (none: no log) and records it.
    void setLogFolder(const std::optional<QString> &folder);
    // Hands the log folder to the join queue, once.
    void joinLog();
    // Ends the session quietly: no closing line, the process terminated, the log joined.
    void end();

    // At quit: stops every recording, queues every join, waits at most 5 seconds.
    static void joinAllLogs();

    // The object that relays a view's events to its pane carries this name.
    static constexpr char CoordinatorName[] = "quillmerePaneCoordinator";
    // Cuts the view's current relays off its events and deletes them later.
    static void retireCoordinators(QuillmereTerminalView *view);

private:
    int m_logLock = -1; // held while the session writes into logFolder
};
