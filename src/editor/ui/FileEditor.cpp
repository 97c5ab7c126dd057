#include "editor/ui/FileEditor.h"

#include "editor/CopyDigest.h"
#include "editor/EditorEvents.h"
#include "editor/SingleFiles.h"
#include "editor/ui/BoxAnswer.h"
#include "editor/ui/CodeTextView.h"
#include "editor/ui/FileEditorView.h"
#include "files/BrowserHolds.h"
#include "files/EditRequest.h"
#include "files/FileBrowser.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "platform/Shortcuts.h"
#include "platform/Text.h"
#include "platform/ui/OutsideText.h"
#include "remote/RemoteText.h"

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
    static QList<FileEditor *> list;
    return list;
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString tooBig(const QString &name)
{
    return FileEditor::tr("%1 is too big for the editor (at most 5 MB).").arg(quoted(name));
}

// A name from the server on one line of plain text: undecodable bytes and control characters
// show as marks, and a window title's "[*]" stays as it is.
QString shownName(const QString &text)
{
    QString shown = Text::oneLine(RemoteText::shown(text));
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return shown;
}

// The folder of a path, "/" when it has none.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

FileEditor *FileEditor::open(const RemoteFile &file, const QString &folder, FileBrowser *browser)
{
    QM_ASSERT_MAIN_THREAD();
    if (!browser)
        return nullptr;
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + file.name
                                                           : folder + QLatin1Char('/') + file.name;
    // One editor per server and path, whichever window asks.
    for (FileEditor *editor : std::as_const(openEditors())) {
        if (editor->m_host == browser->host().id && editor->m_path == path) {
            editor->raise();
            return editor;
        }
    }
    if (file.size > Limit) {
        browser->setProblem(tooBig(file.name));
        return nullptr;
    }
    // A device, a pipe or a socket would never end, or end somewhere else than its content.
    if (const std::optional<QString> refused = SingleFiles::notRegular(file, file.name)) {
        browser->setProblem(*refused);
        return nullptr;
    }
    auto *editor = new FileEditor(file, path, folder, browser);
    openEditors().append(editor);
    editor->show();
    editor->load();
    return editor;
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

void FileEditor::answerRequests()
{
    QM_ASSERT_MAIN_THREAD();
    EditRequest &request = EditRequest::instance();
    if (request.answered())
        return;
    connect(&request, &EditRequest::editRequested, &request,
            [](FileBrowser *browser, const RemoteFile &file, const QString &folder) {
                open(file, folder, browser);
            });
    request.setAnswered(true);
}

void FileEditor::closeAll()
{
    QM_ASSERT_MAIN_THREAD();
    const QList<FileEditor *> editors = openEditors();
    for (FileEditor *editor : editors)
        editor->closeNow();
}

FileEditor::FileEditor(const RemoteFile &file, const QString &path, const QString &folder,
                       FileBrowser *browser)
    : m_browser(browser), m_host(browser->host().id), m_path(path), m_name(file.name),
      m_folder(folder), m_file(file)
{
    // The editor works over the browser after its window closed.
    BrowserHolds::hold(browser);
}

FileEditor::~FileEditor()
{
    if (!m_gone) {
        openEditors().removeAll(this);
        BrowserHolds::release(m_browser.data());
        Q_EMIT EditorEvents::instance().editedChanged(this, m_name, false);
    }
    delete m_window.data();
}

FileBrowser *FileEditor::browser() const
{
    return m_browser;
}

QString FileEditor::text() const
{
    return m_view ? m_view->text()->rawText() : QString();
}

QString FileEditor::serverName() const
{
    if (!m_browser)
        return {};
    const Host &host = m_browser->host();
    return host.name.isEmpty() ? host.address : host.name;
}

QString FileEditor::closedMessage() const
{
    return tr("The connection to %1 was closed.").arg(serverName());
}

QString FileEditor::title() const
{
    // Name, em dash, server, en dash, folder.
    return shownName(m_name) + QStringLiteral(" \u2014 ") + shownName(serverName()) +
           QStringLiteral(" \u2013 ") + shownName(folderOf(m_path));
}

QMainWindow *FileEditor::window() const
{
    return m_window;
}

void FileEditor::show()
{
    auto *window = new QMainWindow();
    window->setObjectName(QStringLiteral("fileEditor"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new FileEditorView(*this, m_browser->settings(), window);
    window->setCentralWidget(m_view);
    window->setMinimumSize(420, 260);
    window->setWindowTitle(title());
    window->resize(760, 560);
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
    connect(m_view->text(), &CodeTextView::edited, this, &FileEditor::scheduleCheck);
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

void FileEditor::setState(State state, const QString &failure)
{
    if (m_state == state && m_failure == failure)
        return;
    m_state = state;
    m_failure = failure;
    Q_EMIT stateChanged();
    check();
}

void FileEditor::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void FileEditor::scheduleCheck()
{
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, &FileEditor::check);
}

void FileEditor::check()
{
    m_checkPending = false;
    const bool edited = m_state != State::Loading && m_state != State::Failed &&
                        EditorText::differ(text(), m_saved.body);
    if (edited == m_edited)
        return;
    m_edited = edited;
    Q_EMIT EditorEvents::instance().editedChanged(this, m_name, edited);
    Q_EMIT editedChanged(edited);
}

QCoro::Task<void> FileEditor::load()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_state == State::Saving)
        co_return;
    setState(State::Loading);
    QPointer<FileEditor> self(this);
    QPointer<FileBrowser> browser = m_browser;
    try {
        if (!browser)
            throw Failure(closedMessage());
        // A link is checked where it leads: the listing gave the link's own size.
        if (m_file.kind == RemoteFile::Kind::Link) {
            const std::optional<RemoteFile> target = co_await m_guard(browser->stamp(m_path));
            if (target && target->size > Limit)
                throw Failure(tooBig(m_name));
            if (target) {
                if (const std::optional<QString> refused = SingleFiles::notRegular(*target, m_name))
                    throw Failure(*refused);
            }
        }
        if (!browser)
            throw Failure(closedMessage());
        const QString read = co_await m_guard(browser->readText(m_path, Limit));
        std::optional<EditorText> loaded = EditorText::fromFile(read);
        if (!loaded)
            throw Failure(tr("Quillmere can't show this file in the editor without changing it."));
        m_saved = std::move(*loaded);
        // The text was decoded from strict UTF-8, so it encodes back to exactly the bytes read.
        m_onServer = CopyDigest::ofBytes(read.toUtf8());
        m_view->text()->load(m_saved.body);
        setProblem(std::nullopt);
        setState(State::Ready);
    } catch (const AwaitGuard::Gone &) {
        // The editor went, or the browser under it did.
        if (!self)
            throw;
        setState(State::Failed, closedMessage());
    } catch (const Failure &failure) {
        setState(State::Failed, failure.message());
    }
}

QCoro::Task<bool> FileEditor::changedOnServer()
{
    QPointer<FileBrowser> browser = m_browser;
    if (!browser)
        co_return false;
    // Byte for byte: a change of line ends (dos2unix) or of the byte order mark alone is a
    // change, which a save would undo. Bytes that are no longer text differ too.
    std::optional<QByteArray> now;
    try {
        now = CopyDigest::ofBytes(co_await m_guard(browser->contents(m_path, Limit)));
    } catch (const Failure &) {
    }
    if (now)
        co_return *now != m_onServer;
    // Too big or unreadable: changed while the server still lists it; gone (or not listed),
    // it is written again without a question.
    if (!browser)
        co_return false;
    const std::optional<RemoteFile> listed = co_await m_guard(browser->stamp(m_path));
    co_return listed.has_value();
}

QCoro::Task<bool> FileEditor::replaceChanged(QString name, QWidget *parent)
{
    QMessageBox *box = OutsideText::messageBox(
        QMessageBox::Warning, QString(),
        tr("%1 changed on the server since you opened it.").arg(quoted(name)),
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
    co_return answer == 0;
}

QCoro::Task<void> FileEditor::save()
{
    QM_ASSERT_MAIN_THREAD();
    check();
    // One save at a time: a second one would find the first one's write "changed".
    if (m_saving || m_state != State::Ready || !m_edited)
        co_return;
    m_saving = true;
    QPointer<FileEditor> self(this);
    try {
        const bool changed = co_await m_guard(changedOnServer());
        if (changed) {
            raise();
            QCoro::Task<bool> asking = replaceChanged(m_name, m_window);
            if (!co_await m_guard(std::move(asking))) {
                m_saving = false;
                co_return;
            }
        }
        QPointer<FileBrowser> browser = m_browser;
        if (!browser)
            throw Failure(closedMessage());
        setState(State::Saving);
        // The text as the write begins: typing meanwhile stays edited.
        EditorText written = m_saved;
        written.body = text();
        const QString file = written.toFile();
        co_await m_guard(browser->writeText(file, m_path, m_file));
        m_saved = written;
        m_onServer = CopyDigest::ofBytes(file.toUtf8());
        setProblem(std::nullopt);
    } catch (const AwaitGuard::Gone &) {
        if (!self)
            throw;
        setProblem(closedMessage());
    } catch (const Failure &failure) {
        setProblem(failure.message());
    }
    m_saving = false;
    setState(State::Ready);
    check();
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
            return true;
        }
        // Once the window has handled the close.
        QMetaObject::invokeMethod(this, &FileEditor::windowClosed, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool FileEditor::mayClose()
{
    check();
    if (m_closing || !m_edited)
        return true;
    if (!m_asking)
        askToClose();
    return false;
}

QCoro::Task<void> FileEditor::askToClose()
{
    m_asking = true;
    raise();
    QMessageBox *box = OutsideText::messageBox(
        QMessageBox::Warning, QString(), tr("Save the changes to %1?").arg(quoted(m_name)),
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
    if (answer == 2) {
        closeNow();
    } else if (answer == 0) {
        co_await m_guard(save());
        // A refused change alert or a failed write keeps the window and its text.
        check();
        if (!m_edited)
            closeNow();
    }
}

void FileEditor::closeNow()
{
    m_closing = true;
    if (m_window && m_window->isVisible())
        m_window->close();
    else
        windowClosed();
}

void FileEditor::windowClosed()
{
    if (m_gone)
        return;
    m_gone = true;
    openEditors().removeAll(this);
    if (m_edited) {
        m_edited = false;
        Q_EMIT EditorEvents::instance().editedChanged(this, m_name, false);
    }
    BrowserHolds::release(m_browser.data());
    Q_EMIT closed();
    deleteLater();
}
