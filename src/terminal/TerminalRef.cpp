#include "terminal/TerminalRef.h"

#include "platform/MainThread.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSession.h"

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
    m_holder = nullptr;
    connect(session, &TerminalSession::directoryChanged, this, [this](const QString &directory) {
        const std::optional<QString> reported =
            directory.isEmpty() ? std::nullopt : std::optional<QString>(directory);
        if (reported == m_directory)
            return;
        m_directory = reported;
        Q_EMIT directoryChanged();
    });
    // Connected before any relay of the end, so the log is joined first.
    connect(session, &TerminalSession::closed, this, &TerminalRef::joinLog);
    Q_EMIT sessionChanged();
    return session;
}

void TerminalRef::holdWhile(QObject *holder)
{
    m_holder = holder;
}

void TerminalRef::takeRelay()
{
    Q_EMIT relayTaken();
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
    // No closing line and no report of the end: the relay goes first.
    Q_EMIT relayTaken();
    if (m_session)
        m_session->terminate();
    joinLog();
    const bool had = m_session;
    letGo();
    if (had)
        Q_EMIT sessionChanged();
    Q_EMIT ended();
}

void TerminalRef::letGo()
{
    TerminalSession *session = m_session;
    QObject *holder = m_holder;
    m_session = nullptr;
    m_holder = nullptr;
    if (!session)
        return;
    disconnect(session, nullptr, this, nullptr);
    session->setParent(nullptr);
    // Later rather than now: this may run inside one of the session's own signals.
    if (holder)
        connect(holder, &QObject::destroyed, session, &QObject::deleteLater);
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
