/*
 * Opens server files in editor windows, raising the one already open for the same host and path,
 * and keeps the open editors in one list for the whole process. open() shows the window before it
 * starts the load, so that the text the session reads has a view to arrive in. Typed changes are
 * gathered until the event loop turns and then handed to the session, while a save hands over the
 * full text first. A close passes through the event filter, which may hold it back for a question;
 * windowClosed() then ends the session and deletes the editor.
 */
#include "editor/ui/FileEditor.h"

#include "editor/EditorEvents.h"
#include "editor/ui/BoxAnswer.h"
#include "editor/ui/CodeTextView.h"
#include "editor/ui/FileEditorView.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Shortcuts.h"
#include "platform/ui/OutsideText.h"
#include "remote/ServerSession.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoroTask>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

QList<FileEditor *> &openEditors()
{
    // Holds plain pointers and owns nothing: windowClosed() or the destructor takes an editor out
    // before its pointer dangles.
    static QList<FileEditor *> list;
    return list;
}

} // namespace

FileEditor::Opened FileEditor::open(const RemoteFile &file, const QString &folder,
                                    const EditedServer &server)
{
    QM_ASSERT_MAIN_THREAD();
    if (!server.session || !server.settings)
        return {};
    const QString path = Paths::joined(folder, file.name);
    // One editor per server and path, whichever window asks.
    for (FileEditor *editor : std::as_const(openEditors())) {
        if (editor->m_session->host() == server.session->host().id && editor->path() == path) {
            editor->raise();
            return {editor, std::nullopt};
        }
    }
    // Checked after the search, so an editor already open is raised even if this row would now be
    // refused.
    if (std::optional<QString> refused = EditorSession::refusal(file))
        return {nullptr, std::move(refused)};
    auto *editor = new FileEditor(file, folder, server);
    openEditors().append(editor);
    editor->show();
    // The returned task is dropped: the load runs on by itself, and open() doesn't wait for the
    // text.
    editor->load();
    return {editor, std::nullopt};
}

QList<FileEditor *> FileEditor::editors()
{
    return openEditors();
}

QList<FileEditor *> FileEditor::unsaved()
{
    QList<FileEditor *> edited;
    for (FileEditor *editor : std::as_const(openEditors())) {
        if (editor->edited())
            edited.append(editor);
    }
    return edited;
}

FileEditor *FileEditor::of(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (FileEditor *editor : std::as_const(openEditors())) {
        if (editor->m_window == window)
            return editor;
    }
    return nullptr;
}

void FileEditor::closeAll()
{
    QM_ASSERT_MAIN_THREAD();
    // A copy, because closeNow() can reach windowClosed() within the call, which removes the
    // editor from the shared list.
    const QList<FileEditor *> editors = openEditors();
    for (FileEditor *editor : editors)
        editor->closeNow();
}

// Dereferences server.settings, so the caller must have checked it, as open() does.
FileEditor::FileEditor(const RemoteFile &file, const QString &folder, const EditedServer &server)
    : m_session(new EditorSession(
          file, folder, server,
          // Asked with the editor's window in front.
          [this](QString name) {
              raise();
              return replaceChanged(std::move(name), m_window);
          },
          this)),
      m_settings(*server.settings)
{
    connect(m_session, &EditorSession::stateChanged, this, &FileEditor::stateChanged);
    connect(m_session, &EditorSession::problemChanged, this, &FileEditor::problemChanged);
    connect(m_session, &EditorSession::editedChanged, this, &FileEditor::editedChanged);
}

FileEditor::~FileEditor()
{
    // For an editor destroyed without windowClosed() having run, which would otherwise stay
    // listed.
    if (!m_gone)
        openEditors().removeAll(this);
    // The window has no parent and doesn't delete itself on close, so it goes with the editor.
    delete m_window.data();
}

QString FileEditor::text() const
{
    if (!m_view)
        return {};
    // A large file fills the view over a few turns, read-only meanwhile: until it is in
    // whole, the user's text is the text as read.
    if (m_view->text()->isLoading())
        return m_session->text();
    return m_view->text()->rawText();
}

QMainWindow *FileEditor::window() const
{
    return m_window;
}

void FileEditor::show()
{
    auto *window = new QMainWindow();
    window->setObjectName(QStringLiteral("fileEditor"));
    // A close just hides the window, which has to outlive its own close event until the queued
    // windowClosed() runs.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new FileEditorView(*this, m_settings, window);
    window->setCentralWidget(m_view);
    window->setMinimumSize(420, 260);
    window->setWindowTitle(title());
    window->resize(760, 560);
    // Centred on the screen's available area: with 1920 by 1040 at the origin, the 760 by 560
    // window goes to (580, 240).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_saveAction = new QAction(tr("Save"), window);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_saveAction->setShortcuts({Shortcuts::Save, Shortcuts::SaveOutput});
    m_saveAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_saveAction, &QAction::triggered, this, &FileEditor::saveFile);
    window->addAction(m_saveAction);
    window->installEventFilter(this);
    connect(m_view->text(), &CodeTextView::edited, this, &FileEditor::scheduleSend);
    connect(m_session, &EditorSession::textLoaded, m_view->text(), &CodeTextView::load);
    // Set before windowShown() is emitted, and open() has listed the editor by then, so a receiver
    // can already find it with of().
    m_window = window;
    Q_EMIT EditorEvents::instance().windowShown(window);
    window->show();
    raise();
}

void FileEditor::raise()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FileEditor::scheduleSend()
{
    // A burst of changes in one turn leads to a single sendChange().
    if (m_sendPending)
        return;
    m_sendPending = true;
    QTimer::singleShot(0, this, &FileEditor::sendChange);
}

void FileEditor::sendText()
{
    // Cleared here too, so that a timer still waiting finds nothing left to send.
    m_sendPending = false;
    m_session->setText(text());
}

void FileEditor::sendChange()
{
    // Nothing waits: no change since the text or its length was last handed over.
    if (!m_sendPending)
        return;
    m_sendPending = false;
    // While a large text loads, the document may hold just its first lines and its length would
    // mislead, so the full text is handed over instead.
    if (!m_view || m_view->text()->isLoading()) {
        sendText();
        return;
    }
    // The document counts the last block's break, which its text has not.
    const qsizetype length = m_view->text()->document()->characterCount() - 1;
    // For "abc" the document counts 4 characters and 3 is passed on. The text itself is copied
    // when the session calls the function.
    m_session->textChanged(length, [this] { return text(); });
}

QCoro::Task<void> FileEditor::load()
{
    return m_session->load();
}

QCoro::Task<bool> FileEditor::replaceChanged(QString name, QWidget *parent)
{
    QMessageBox *box = OutsideText::messageBox(
        QMessageBox::Warning, QString(),
        tr("%1 changed on the server since you opened it.").arg(EditorSession::quoted(name)),
        tr("Saving replaces those changes with yours. Don't Save leaves the server's version as "
           "it is."),
        parent);
    box->setObjectName(QStringLiteral("replaceChanged"));
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton *replace = box->addButton(tr("Replace"), QMessageBox::AcceptRole);
    QPushButton *dontSave = box->addButton(tr("Don't Save"), QMessageBox::RejectRole);
    box->setDefaultButton(replace);
    box->setEscapeButton(dontSave);
    const QList<QAbstractButton *> buttons{replace, dontSave};
    const int answer = co_await BoxAnswer::ask(box, buttons);
    // Replace has index 0. Don't Save or Escape gives 1 and a box that went away gives -1, both of
    // which keep the server's version.
    co_return answer == 0;
}

QCoro::Task<void> FileEditor::save()
{
    QM_ASSERT_MAIN_THREAD();
    // The full text, not just its length, has to be with the session before it saves.
    sendText();
    return m_session->save();
}

void FileEditor::saveFile()
{
    save();
}

bool FileEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        if (!mayClose()) {
            event->ignore();
            // Filtering the event out keeps it from the window, which stays open.
            return true;
        }
        // Once the window has handled the close.
        QMetaObject::invokeMethod(this, &FileEditor::windowClosed, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Never waits for an answer: it refuses this close, and askToClose() closes the window later if
// the user so chooses. While a question is up, further closes are refused without a second box.
bool FileEditor::mayClose()
{
    // The session knows whether the text is edited once a change still waiting is handed over:
    // the text itself, a copy of megabytes, is taken only where its length can't tell (or a save
    // needs it).
    sendChange();
    if (!m_session->asksBeforeClose())
        return true;
    if (!m_asking)
        askToClose();
    return false;
}

QCoro::Task<void> FileEditor::askToClose()
{
    m_asking = true;
    raise();
    QMessageBox *box =
        OutsideText::messageBox(QMessageBox::Warning, QString(),
                                tr("Save the changes to %1?").arg(EditorSession::quoted(name())),
                                tr("If you don't, your changes are lost."), m_window);
    box->setObjectName(QStringLiteral("closeQuestion"));
    box->setWindowModality(Qt::WindowModal);
    QPushButton *saveButton = box->addButton(tr("Save"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *dontSave = box->addButton(tr("Don't Save"), QMessageBox::DestructiveRole);
    box->setDefaultButton(saveButton);
    box->setEscapeButton(cancel);
    const QList<QAbstractButton *> buttons{saveButton, cancel, dontSave};
    const int answer = co_await m_guard(BoxAnswer::ask(box, buttons));
    m_asking = false;
    // Cancel (1) and a box closed without a click (-1) match neither branch, so the window stays
    // open.
    if (answer == 2) {
        closeNow();
    } else if (answer == 0) {
        co_await m_guard(save());
        // A refused change alert or a failed write keeps the window and its text.
        sendChange();
        // Text typed while the save was running counts as well, since sendChange() has just
        // reported it.
        if (!m_session->asksBeforeClose())
            closeNow();
    }
}

void FileEditor::closeNow()
{
    // Must precede close(), which runs eventFilter() and so mayClose() before it returns: the
    // session has to know of the closing by then.
    m_session->setClosing();
    if (m_window && m_window->isVisible())
        m_window->close();
    else
        windowClosed();
}

void FileEditor::windowClosed()
{
    // Two closes can each queue this call, or closeNow() can call it directly; the session must
    // end and closed() be emitted just once.
    if (m_gone)
        return;
    m_gone = true;
    // Unlisted at once, so that open() on the same path makes a new editor instead of raising one
    // about to be deleted.
    openEditors().removeAll(this);
    m_session->end();
    Q_EMIT closed();
    // Deferred, because closeNow() can lead here straight from askToClose(), which is still
    // running on this object.
    deleteLater();
}
