#pragma once

#include "editor/EditorSession.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class FileEditorView;
class QAction;
class QMainWindow;
class QWidget;

namespace QCoro {
template <typename T> class Task;
}

// The built-in editor's window for one remote text file: it shows an EditorSession, which
// reads the file through the server's single files and writes it back, and hands it the user's text
// and answers. One editor per server and path: opening it again brings its window forward.
// Editors stay open without the file panel they came from, their session holding the server's
// session until their window closes. Main thread only.
class FileEditor : public QObject {
    Q_OBJECT
public:
    using State = EditorSession::State;

    // What open() did: the editor it opened or brought forward, or why it opened none.
    struct Opened {
        FileEditor *editor = nullptr;
        // Why the file can't be edited, for the caller to show: it is over the limit or no
        // regular file.
        std::optional<QString> refusal;
    };

    // Opens the editor of file, a row of the remote folder on the server, or brings the one
    // open for that server and path forward. A file over the limit, or one that is not a
    // regular file, gets no editor but the refusal. Nothing without the server's session.
    static Opened open(const RemoteFile &file, const QString &folder, const EditedServer &server);
    // The open editors, in opening order.
    static QList<FileEditor *> editors();
    // The open editors whose text is edited, in opening order.
    static QList<FileEditor *> unsaved();
    // The editor whose window is window; none for any other.
    static FileEditor *of(const QWidget *window);
    // At quit, once the user let the changes go: closes every editor without asking.
    static void closeAll();

    ~FileEditor() override;

    EditorSession &session() const { return *m_session; }
    QString path() const { return m_session->path(); }
    QString name() const { return m_session->name(); }
    const RemoteFile &file() const { return m_session->file(); }
    // The text in the editor's view, in the view's form (EditorText); while a loaded text is
    // still going into the view, that text.
    QString text() const;
    QString saved() const { return m_session->saved(); }
    State state() const { return m_session->state(); }
    QString failure() const { return m_session->failure(); }
    std::optional<QString> problem() const { return m_session->problem(); }
    bool edited() const { return m_session->edited(); }
    QString title() const { return m_session->title(); }
    QMainWindow *window() const;
    // The window's Save (Ctrl+S), which the menu bar shows as its own.
    QAction *saveAction() const { return m_saveAction; }

    // Reads the file again (the view's Try Again).
    QCoro::Task<void> load();
    // Saves the text as the view holds it now (EditorSession::save()).
    QCoro::Task<void> save();
    // Save from the menu bar, Ctrl+S or the Save button.
    void saveFile();

    // The question before a save replaces changes someone made on the server: an
    // application-modal alert over parent; true for "Replace".
    static QCoro::Task<bool> replaceChanged(QString name, QWidget *parent);

Q_SIGNALS:
    void stateChanged();
    void problemChanged();
    void editedChanged(bool edited);
    // The editor's window closed; the editor goes next.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileEditor(const RemoteFile &file, const QString &folder, const EditedServer &server);

    void show();
    void raise();
    // Hands the view's text to the session once the current event has been handled: typing
    // fast hands it over once per turn of the event loop.
    void scheduleSend();
    // Hands the view's text to the session.
    void sendText();
    // Tells the session of a change of the view's text not handed over yet, which it takes
    // where it needs it; nothing when none waits.
    void sendChange();
    // The window asks to close: true when it may.
    bool mayClose();
    QCoro::Task<void> askToClose();
    void closeNow();
    // The window closed: the editor leaves the list, its session ends, and it goes itself.
    void windowClosed();

    EditorSession *m_session;
    const Defaults &m_settings;
    bool m_sendPending = false;
    // The close sheet is open.
    bool m_asking = false;
    bool m_gone = false;
    QPointer<QMainWindow> m_window;
    FileEditorView *m_view = nullptr;
    QAction *m_saveAction = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
