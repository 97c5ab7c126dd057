#include "terminal/ui/TerminalRef.h"

#include "platform/MainThread.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/SessionLogs.h"

#include <QSet>

namespace {
// The handles whose session is being logged; a handle leaves when it goes.
QSet<TerminalRef *> &logging()
{
    static QSet<TerminalRef *> set;
    return set;
}
} // namespace

TerminalRef::TerminalRef() = default;

TerminalRef::~TerminalRef()
{
    logging().remove(this);
    SessionLogs::unlockFolder(m_logLock);
}

void TerminalRef::setLogFolder(const std::optional<QString> &folder)
{
    SessionLogs::unlockFolder(m_logLock);
    m_logLock = -1;
    logFolder = folder;
    if (folder) {
        m_logLock = SessionLogs::lockFolder(*folder);
        logging().insert(this);
    } else {
        logging().remove(this);
    }
}

void TerminalRef::joinLog()
{
    QM_ASSERT_MAIN_THREAD();
    if (!logFolder)
        return;
    const QString folder = *logFolder;
    setLogFolder(std::nullopt);
    SessionLogs::queueJoin(folder);
}

void TerminalRef::end()
{
    QM_ASSERT_MAIN_THREAD();
    if (view) {
        // No closing line and no report of the end: the pane's relays go first.
        retireCoordinators(view);
        view->onBell = nullptr;
        view->setRawOutputHandler(nullptr);
        view->setLogDirectory(std::nullopt);
        view->terminateProcess();
        // A view in a window goes with the interface; one that is nowhere goes now.
        if (!view->parentWidget())
            view->deleteLater();
    }
    view = nullptr;
    joinLog();
}

void TerminalRef::retireCoordinators(QuillmereTerminalView *view)
{
    for (QObject *child : view->findChildren<QObject *>(QLatin1String(CoordinatorName),
                                                        Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(view, nullptr, child, nullptr);
        child->setObjectName(QString());
        child->deleteLater();
    }
}

void TerminalRef::joinAllLogs()
{
    QM_ASSERT_MAIN_THREAD();
    const QSet<TerminalRef *> recording = logging();
    for (TerminalRef *ref : recording) {
        if (ref->view)
            ref->view->setLogDirectory(std::nullopt);
        ref->joinLog();
    }
    SessionLogs::waitForJoins(5000);
}
