#include "terminal/TerminalRef.h"

#include "platform/MainThread.h"
#include "terminal/QuillmereTerminalView.h"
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
}

void TerminalRef::setLogFolder(const std::optional<QString> &folder)
{
    logFolder = folder;
    if (folder)
        logging().insert(this);
    else
        logging().remove(this);
}

void TerminalRef::joinLog()
{
    QM_ASSERT_MAIN_THREAD();
    if (!logFolder)
        return;
    const QString folder = *logFolder;
    logFolder.reset();
    logging().remove(this);
    SessionLogs::queueJoin(folder);
}

void TerminalRef::end()
{
    QM_ASSERT_MAIN_THREAD();
    if (view) {
        view->disconnect(); // no closing line, no report of the end
        view->setLogDirectory(std::nullopt);
        view->terminateProcess();
        view->deleteLater();
    }
    view = nullptr;
    joinLog();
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
