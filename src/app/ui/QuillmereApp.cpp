#include "app/ui/QuillmereApp.h"

#include "app/QuitQuestions.h"
#include "app/SingleInstance.h"
#include "app/UnsavedEditors.h"
#include "app/ui/Appearance.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/WindowRequests.h"
#include "editor/ExternalEdits.h"
#include "editor/ui/FileEditor.h"
#include "files/TemporaryFolders.h"
#include "files/WindowFiles.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/WindowShow.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "platform/InstanceFolders.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "platform/ui/OutsideText.h"
#include "remote/ReadingPool.h"
#include "remote/SFTPConnection.h"
#include "settings/ui/SettingsView.h"
#include "terminal/TerminalRef.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "transfers/Downloads.h"
#include "transfers/SavedTransfers.h"
#include "window/ui/TerminalWindow.h"

#include <QApplication>
#include <QCoroTask>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

namespace {
// A window of the application's own that a person would call a window: no menu, tooltip
// or other popup.
bool isShownWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}
} // namespace

QuillmereApp::QuillmereApp(Defaults &settings, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_savedTransfers(std::make_unique<SavedTransfers>(settings))
{
    QApplication::setQuitOnLastWindowClosed(false);
    // What instances that crashed left in the temporary folder goes now, off the main thread;
    // another running instance's folder is locked and stays.
    sweepTemporaryFolder();
    connect(&m_settings, &Defaults::writeFailed, this, &QuillmereApp::warnUnsaved);
    // Values read before the application was made (the theme, the language) too.
    for (const auto &kept : settings.keptBackups())
        warnUnreadable(kept.second);
    connect(&m_settings, &Defaults::backupKept, this,
            [this](const QString &, const QString &backupKey) { warnUnreadable(backupKey); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (focused && QApplication::activeWindow())
            m_lastActive = QApplication::activeWindow();
    });
    // The terminal windows ask for what lies above them (the server editor) by signal.
    WindowRequests::answerPlaced(this);
    // Every "Settings…" is answered from now on.
    connect(&SettingsRequest::instance(), &SettingsRequest::openRequested, this,
            &QuillmereApp::showSettings);
    SettingsRequest::instance().setAnswered(true);
    // The quit question names the editors with unsaved changes.
    UnsavedEditors::followEditors();
    // However the program ends, the logs are joined and the masters ended.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QuillmereApp::runTermination);
#if QT_CONFIG(sessionmanager)
    // A desktop logout asks as Quit does; the user's Cancel cancels the logout. Nothing ends
    // here: the same request comes when the session is only being saved, and another program
    // may still cancel the logout. The session's end itself comes as a Quit event.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) {
            if (!manager.allowsInteraction())
                return;
            const bool go = userLetsQuit();
            manager.release();
            if (!go)
                manager.cancel();
        },
        Qt::DirectConnection);
#endif
    // Told by the system to quit (the desktop session ends): quit as on SIGTERM, asking
    // nothing and keeping the windows to reopen. Qt would otherwise close the windows one by
    // one, each forgetting itself.
    qApp->installEventFilter(this);
}

// The windows go before the store they show.
QuillmereApp::~QuillmereApp()
{
    SettingsRequest::instance().setAnswered(false);
    m_settingsWindow.reset();
    m_hosts.reset();
}

void QuillmereApp::showSettings()
{
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<SettingsView>(m_settings, store(), Updates::shared());
        connect(m_settingsWindow.get(), &SettingsView::appearanceChanged, this,
                [] { Prefs::applyAppearance(); });
    }
    m_settingsWindow->open();
}

HostStore &QuillmereApp::store()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_store)
        m_store = std::make_unique<HostStore>(m_settings);
    return *m_store;
}

OpenWindows &QuillmereApp::openWindows()
{
    if (!m_openWindows)
        m_openWindows = std::make_unique<OpenWindows>(m_settings);
    return *m_openWindows;
}

HostListWindow &QuillmereApp::hosts()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_hosts)
        m_hosts = std::make_unique<HostListWindow>(store(), m_settings, openWindows());
    return *m_hosts;
}

void QuillmereApp::showHosts()
{
    WindowShow::bringForward(&hosts());
}

TerminalWindow *QuillmereApp::openTerminal(const Session &session)
{
    return TerminalWindow::open(session, store(), m_settings, openWindows());
}

QWidget *QuillmereApp::windowToRaise() const
{
    if (m_lastActive && isShownWindow(m_lastActive))
        return m_lastActive;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (isShownWindow(window))
            return window;
    }
    return nullptr;
}

void QuillmereApp::activate(const QVariantMap &platformData)
{
    QM_ASSERT_MAIN_THREAD();
    // The window system lets a window take the focus from another program only with the
    // token the launcher gave to the start that asked: it goes with this one activation.
    const QVariantMap tokens = SingleInstance::accepted(platformData);
    Activation::LaunchTokens launch;
    launch.activationToken = tokens.value(QStringLiteral("activation-token")).toString();
    launch.startupId = tokens.value(QStringLiteral("desktop-startup-id")).toString();
    // The list, whatever else is open: a start of the program is how a user asks for it.
    WindowShow::bringForward(&hosts(), launch);
}

void QuillmereApp::warnUnsaved(const QString &filePath)
{
    showWarning(tr("Quillmere couldn't save its settings."),
                tr("“%1” can't be written. Your changes are kept while Quillmere runs, and it "
                   "tries to save them again with each change and when it quits. Free some disk "
                   "space or check the folder's permissions.")
                    .arg(filePath));
}

void QuillmereApp::warnUnreadable(const QString &backupKey)
{
    if (m_unreadable.isEmpty())
        QTimer::singleShot(0, this, &QuillmereApp::showUnreadable);
    m_unreadable.append(backupKey);
}

void QuillmereApp::showUnreadable()
{
    if (m_unreadable.isEmpty())
        return;
    showWarning(tr("Quillmere couldn't read some of its saved settings."),
                tr("It goes on without them. Their text is kept in “%1” under %2.")
                    .arg(m_settings.filePath(), m_unreadable.join(QStringLiteral(", "))));
    m_unreadable.clear();
}

void QuillmereApp::showWarning(const QString &text, const QString &informative)
{
    // Over the window in front, without a question that would stop anything, and without
    // taking the focus: it may come while the user types in a terminal. The texts hold a path.
    QMessageBox *box = OutsideText::messageBox(QMessageBox::Warning, QString(), text, informative,
                                               windowToRaise());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
}

bool QuillmereApp::ask(const QString &message, const QString &informative, const QString &first,
                       const QString &second, bool firstProceeds)
{
    QMessageBox box(QMessageBox::Warning, QString(), message);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.setWindowModality(Qt::ApplicationModal);
    // The first button is the default; "Cancel" takes Escape. The desktop orders them.
    QPushButton *firstButton = box.addButton(first, firstProceeds ? QMessageBox::DestructiveRole
                                                                  : QMessageBox::RejectRole);
    QPushButton *secondButton = box.addButton(second, firstProceeds ? QMessageBox::RejectRole
                                                                    : QMessageBox::DestructiveRole);
    box.setDefaultButton(firstButton);
    box.setEscapeButton(firstProceeds ? secondButton : firstButton);
    box.exec();
    return box.clickedButton() == (firstProceeds ? firstButton : secondButton);
}

int QuillmereApp::openTerminals()
{
    QList<QuitQuestions::Frame> frames;
    const QList<TerminalFrame *> all = TerminalFrames::frames();
    // A hidden window keeps a minimized state it had; only a shown one is minimized on screen.
    for (const TerminalFrame *frame : all)
        frames.append(
            {frame->isVisible(), frame->isMinimized() && !frame->isHidden(), frame->count()});
    return QuitQuestions::terminalCount(frames);
}

bool QuillmereApp::eventFilter(QObject *watched, QEvent *event)
{
    // Our own quit has run the termination work already: its Quit event passes.
    if (watched == qApp && event->type() == QEvent::Quit && !m_terminated) {
        quitNow();
        return true;
    }
    // Whether it was the last window is known once the close has gone through (a window may
    // refuse it).
    if (event->type() == QEvent::Close && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow() && !m_lookPending && !m_terminated) {
        m_lookPending = true;
        QTimer::singleShot(0, this, &QuillmereApp::afterWindowClosed);
    }
    return QObject::eventFilter(watched, event);
}

void QuillmereApp::afterWindowClosed()
{
    m_lookPending = false;
    if (m_terminated || m_asking || windowToRaise())
        return;
    m_asking = true;
    const bool quits = mayQuit();
    m_asking = false;
    if (quits)
        quitNow();
    else
        showHosts();
}

bool QuillmereApp::mayQuit()
{
    if (!userLetsQuit())
        return false;
    openWindows().setQuitting();
    return true;
}

bool QuillmereApp::userLetsQuit()
{
    QM_ASSERT_MAIN_THREAD();
    // Drags and the clipboard carry their own data here: no shared drag data to clear.
    if (const std::optional<QString> unsaved =
            QuitQuestions::unsavedMessage(UnsavedEditors::names())) {
        if (!ask(*unsaved, QuitQuestions::unsavedInformative(), tr("Cancel"),
                 tr("Quit Without Saving"), false))
            return false;
    }
    if (const std::optional<QString> open = QuitQuestions::terminalsMessage(
            openTerminals(), m_settings.get(Settings::ConfirmQuit))) {
        if (!ask(*open, QuitQuestions::terminalsInformative(), tr("Quit Quillmere"), tr("Cancel"),
                 true))
            return false;
    }
    return true;
}

void QuillmereApp::quitNow()
{
    QM_ASSERT_MAIN_THREAD();
    // Marked before they close, so that the terminal windows stay recorded for the next start.
    openWindows().setQuitting();
    // Stored before the windows close: a closing browser clears its unfinished transfers.
    m_savedTransfers->saveForQuit();
    // Hidden terminal frames too: their sessions end as the shown ones do.
    const QList<TerminalFrame *> frames = TerminalFrames::frames();
    for (TerminalFrame *frame : frames)
        frame->close();
    // The user chose to lose the editors' changes: their windows close without asking.
    FileEditor::closeAll();
    QApplication::closeAllWindows();
    runTermination();
    QApplication::quit();
}

void QuillmereApp::quit()
{
    if (mayQuit())
        quitNow();
}

void QuillmereApp::sweepTemporaryFolder()
{
    const RuntimeDir::Result shared = RuntimeDir::sharedTemporaryFolder();
    if (shared.path.isEmpty())
        return;
    // Ours first: locked, it is never taken for a crashed instance's.
    InstanceFolders::current(shared.path);
    localFilesPool().start([base = shared.path] { InstanceFolders::sweep(base); });
}

void QuillmereApp::runTermination()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_terminated)
        return;
    m_terminated = true;
    // However the program ends, the windows still open stay recorded to reopen: they may yet
    // be closed on the way out.
    openWindows().setQuitting();
    m_savedTransfers->saveForQuit();
    // In this order: the logs are joined while their sessions' files are still there, and the
    // masters end after anything that still talks to a server.
    TerminalRef::joinAllLogs();
    WindowFiles::endAll();
    // After the masters: nothing writes into these folders any more, and no sftp starts from
    // a batch file. The staging folders that saved downloads go on from left the set when the
    // transfers were saved.
    SFTPConnection::removeBatchFiles();
    TemporaryFolders::removeDragFolders();
    Downloads::removeStaging();
}
