#pragma once

#include "editor/EditorText.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>

class FileBrowser;
class FileEditorView;
class QAction;
class QMainWindow;
class QWidget;

namespace QCoro {
template <typename T> class Task;
}

// The built-in editor of one remote text file: a window of its own that fetches the file
// through a server browser, lets the user edit it as plain text and writes it back, first
// checking whether someone changed it on the server meanwhile. One editor per server and
// path: opening it again brings its window forward. Editors stay open without the file panel
// they came from and keep its browser (BrowserHolds) until their window closes. Main thread
// only.
class FileEditor : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Saving, Failed };
    Q_ENUM(State)

    // The largest file the editor opens, in bytes.
    static constexpr qint64 Limit = 5'000'000;

    // Opens the editor of file, a row of the remote folder on browser's server, or brings the
    // one open for that server and path forward. A file over the limit, or one that is not a
    // regular file, gets a message on the browser's problem line instead. Returns the
    // editor, none when refused.
    static FileEditor *open(const RemoteFile &file, const QString &folder, FileBrowser *browser);
    // The open editors, in opening order.
    static QList<FileEditor *> editors();
    // The open editors whose text is edited, in opening order.
    static QList<FileEditor *> unsaved();
    // The editor whose window is window; none for any other.
    static FileEditor *of(const QWidget *window);
    // Answers the file lists' requests for an editor (EditRequest) from now on.
    static void answerRequests();
    // At quit, once the user let the changes go: closes every editor without asking.
    static void closeAll();

    ~FileEditor() override;

    FileBrowser *browser() const;
    QString path() const { return m_path; }
    QString name() const { return m_name; }
    const RemoteFile &file() const { return m_file; }
    // The text in the editor and the text as last read from or written to the server, in
    // the view's form (EditorText).
    QString text() const;
    QString saved() const { return m_saved.body; }
    State state() const { return m_state; }
    // The message of a failed load.
    QString failure() const { return m_failure; }
    // The message of the last failed save; none once a save succeeded.
    std::optional<QString> problem() const { return m_problem; }
    // Loaded, and the text differs from the saved one.
    bool edited() const { return m_edited; }
    // The window's title: name, server and folder, on one line of plain text.
    QString title() const;
    QMainWindow *window() const;
    // The window's Save (Ctrl+S), which the menu bar shows as its own.
    QAction *saveAction() const { return m_saveAction; }

    // Reads the file again (the view's Try Again).
    QCoro::Task<void> load();
    // Writes the text back when it is edited and ready, after the change check; one save at a
    // time (a Save while one runs does nothing).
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
    FileEditor(const RemoteFile &file, const QString &path, const QString &folder,
               FileBrowser *browser);

    void show();
    // The server's name, its address when it has none.
    QString serverName() const;
    QString closedMessage() const;
    void raise();
    void setState(State state, const QString &failure = {});
    void setProblem(const std::optional<QString> &problem);
    // Compares the text with the saved one once the current event has been handled: typing
    // fast asks once per turn of the event loop.
    void scheduleCheck();
    void check();
    // The window asks to close: true when it may.
    bool mayClose();
    QCoro::Task<void> askToClose();
    void closeNow();
    // The window closed: the editor leaves the list, lets the browser go and goes itself.
    void windowClosed();
    // Whether the server's bytes differ from those last read or written there.
    QCoro::Task<bool> changedOnServer();

    QPointer<FileBrowser> m_browser;
    QUuid m_host;
    QString m_path;
    QString m_name;
    QString m_folder;
    RemoteFile m_file;
    EditorText m_saved;
    // The digest of the file's bytes as last read from or written to the server.
    QByteArray m_onServer;
    State m_state = State::Loading;
    QString m_failure;
    std::optional<QString> m_problem;
    bool m_edited = false;
    bool m_checkPending = false;
    // A save runs, from its change check on.
    bool m_saving = false;
    // The close sheet is open.
    bool m_asking = false;
    bool m_closing = false;
    bool m_gone = false;
    QPointer<QMainWindow> m_window;
    FileEditorView *m_view = nullptr;
    QAction *m_saveAction = nullptr;
    // Last: goes first.
    AwaitGuard m_guard;
};
