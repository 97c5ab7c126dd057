#include "terminal/ui/TerminalRef.h"

#include "platform/MainThread.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TerminalPane.h"

#include <QSet>

namespace {
// The handles whose session is being logged; a handle leaves when it goes.
QSet<TerminalRef *> &logging()
{
    static QSet<TerminalRef *> set;
    return set;
}
} // namespace

TerminalRef::TerminalRef(QObject *parent) : QObject(parent) {}

TerminalRef::~TerminalRef()
{
    logging().remove(this);
    letGo();
}

TerminalSession *TerminalRef::session() const
{
    return m_session;
}

TerminalSession *TerminalRef::openSession()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_session)
        return m_session;
    auto *session = new TerminalSession(this);
    m_session = session;
    connect(session, &TerminalSession::directoryChanged, this, [this](const QString &directory) {
        m_directory = directory.isEmpty() ? std::nullopt : std::optional<QString>(directory);
    });
    // Connected before any pane relays the end, so the log is joined first.
    connect(session, &TerminalSession::closed, this, &TerminalRef::joinLog);
    return session;
}

QuillmereTerminalView *TerminalRef::view() const
{
    return m_view;
}

void TerminalRef::setView(QuillmereTerminalView *view)
{
    m_view = view;
}

TerminalPane *TerminalRef::pane() const
{
    return m_pane;
}

void TerminalRef::setPane(TerminalPane *pane)
{
    m_pane = pane;
}

void TerminalRef::setLogFolder(const std::optional<QString> &folder)
{
    m_logFolder = folder;
    if (m_session)
        m_session->setLogFolder(folder);
    if (folder)
        logging().insert(this);
    else
        logging().remove(this);
}

void TerminalRef::joinLog()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_logFolder)
        return;
    const QString folder = *m_logFolder;
    // The writer's last chunks and the folder's release are queued on the joins' queue
    // already: the join comes after them.
    setLogFolder(std::nullopt);
    SessionLogs::queueJoin(folder);
}

void TerminalRef::end()
{
    QM_ASSERT_MAIN_THREAD();
    // No closing line and no report of the end: the pane's relays go first.
    if (m_pane)
        m_pane->detach();
    m_pane = nullptr;
    if (m_session)
        m_session->terminate();
    joinLog();
    QuillmereTerminalView *view = m_view;
    letGo();
    // A view in a window goes with the interface; one that is nowhere goes now.
    if (view && !view->parentWidget())
        view->deleteLater();
}

void TerminalRef::letGo()
{
    TerminalSession *session = m_session;
    QuillmereTerminalView *view = m_view;
    m_session = nullptr;
    m_view = nullptr;
    if (!session)
        return;
    disconnect(session, nullptr, this, nullptr);
    session->setParent(nullptr);
    // Later rather than now: this may run inside one of the session's own signals.
    if (view)
        connect(view, &QObject::destroyed, session, &QObject::deleteLater);
    else
        session->deleteLater();
}

void TerminalRef::joinAllLogs()
{
    QM_ASSERT_MAIN_THREAD();
    const QSet<TerminalRef *> recording = logging();
    for (TerminalRef *ref : recording)
        ref->joinLog();
    SessionLogs::waitForJoins(5000);
}
