#pragma once

#include "editor/EditedServer.h"
#include "editor/EditorText.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class FileEditing;
class ServerSession;

namespace QCoro {
template <typename T> class Task;
}

// One remote text file open in the editor, as the file stands between the server and the
// user: it is read whole through the server's single files (loading, then ready or failed),
// compared with the text the user has (edited or not), and written back (saving, then ready again,
// with the problem of a save that failed), after a check whether someone changed it on the server
// meanwhile, which the user is asked about. It also says what the window shows of that (its
// title, heading and status, whether Save may run) and whether closing must ask first. It
// holds the server's session, and so the browser that owns it (BrowserHolds), until it ends.
// Main thread only.
class EditorSession : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Saving, Failed };
    Q_ENUM(State)

    // The largest file the editor opens, in bytes.
    static constexpr qint64 Limit = 5'000'000;

    // Asks whether to replace the server file of that name, which changed since it was read:
    // true for "Replace", false for "Don't Save".
    using ReplaceQuestion = std::function<QCoro::Task<bool>(QString name)>;

    // A name as the editor's messages quote it.
    static QString quoted(const QString &name);
    // Why a listing row can't be opened in the editor: it is over the limit, or it is no
    // regular file (a link is checked where it leads, while loading). None when it can.
    static std::optional<QString> refusal(const RemoteFile &file);

    // The file of the listing row file in folder on the server; loading, until load() has read
    // it. replace is asked when a save finds the server's copy changed; without one, the
    // server's copy is kept.
    EditorSession(const RemoteFile &file, const QString &folder, const EditedServer &server,
                  ReplaceQuestion replace, QObject *parent = nullptr);
    ~EditorSession() override;

    // The identifier of the server.
    QUuid host() const { return m_host; }
    QString path() const { return m_path; }
    QString name() const { return m_name; }
    const RemoteFile &file() const { return m_file; }
    // The user's text, and the text as last read from or written to the server, both in the
    // view's form (EditorText).
    QString text() const { return m_text; }
    QString saved() const { return m_saved.body; }
    State state() const { return m_state; }
    // The message of a failed load.
    QString failure() const { return m_failure; }
    // The message of the last failed save; none once a save succeeded.
    std::optional<QString> problem() const { return m_problem; }
    // Read, and the user's text differs from the saved one.
    bool edited() const { return m_edited; }
    // The editor closes itself: its close asks nothing more.
    bool closing() const { return m_closing; }

    // The window's title: name, server and folder, on one line of plain text.
    QString title() const;
    // What the main area says instead of the text: "Opening …" while loading, "Can't Open …"
    // after a failed load; empty when it shows the text.
    QString heading() const;
    // What the status row says: the last save's problem, else "Saving…", "Edited", "Saved on
    // the server", or nothing while there is no text.
    QString status() const;
    // Whether Save may start now: the text is edited and nothing is read or written.
    bool canSave() const;
    // Whether closing the window must first ask about unsaved changes.
    bool asksBeforeClose() const;

    // The user's text changed.
    void setText(const QString &text);
    // The user's text changed to one of length characters, which text() gives. Where that
    // length alone tells the text from the saved one (it differs, and no save reads the text
    // now), text() is not called: a copy of a file of megabytes for each keystroke would hold
    // the window. Until the next setText(), this object's own text() is then the one last
    // handed over (and the text counts as edited), so a save must be preceded by setText().
    void textChanged(qsizetype length, const std::function<QString()> &text);
    // Reads the file (again: Try Again); not while a write runs.
    QCoro::Task<void> load();
    // Writes the text back when it is edited and ready, after the change check; one save at a
    // time (a save while one runs does nothing).
    QCoro::Task<void> save();
    // The editor is about to close its own window.
    void setClosing();
    // The window closed: the text counts as edited no more, for anyone, and the server's
    // session is let go. Nothing is written or asked from here on.
    void end();

Q_SIGNALS:
    void stateChanged();
    void problemChanged();
    void editedChanged(bool edited);
    // The file was read: the text to show, which is the user's text from now on.
    void textLoaded(const QString &text);

private:
    // The server's name, its address when it has none.
    QString serverName() const;
    QString closedMessage() const;
    // The server's single files; throws the refusal when there are none, or the closed
    // connection's message once the session has gone.
    FileEditing &files() const;
    void setState(State state, const QString &failure = {});
    void setProblem(const std::optional<QString> &problem);
    void updateEdited();
    // Whether the server's bytes differ from those last read or written there.
    QCoro::Task<bool> changedOnServer();

    QPointer<ServerSession> m_server;
    QPointer<FileEditing> m_files;
    // The server was handed over with single files.
    bool m_editable;
    QUuid m_host;
    QString m_path;
    QString m_name;
    RemoteFile m_file;
    ReplaceQuestion m_replace;
    QString m_text;
    // The user's text has changed since it was last handed over (textChanged()).
    bool m_textBehind = false;
    EditorText m_saved;
    // The digest of the file's bytes as last read from or written to the server.
    QByteArray m_onServer;
    State m_state = State::Loading;
    QString m_failure;
    std::optional<QString> m_problem;
    bool m_edited = false;
    // A save runs, from its change check on.
    bool m_saving = false;
    bool m_closing = false;
    bool m_ended = false;
    // Last: goes first.
    AwaitGuard m_guard;
};
