/*
 * Keeps the sessions that share typing as guarded pointers, so one deleted elsewhere drops out of
 * the answers by itself, and picks from them those that get what is typed into a source.
 */
#include "terminal/BroadcastGroup.h"

#include "platform/MainThread.h"
#include "terminal/TerminalSession.h"

#include <algorithm>

BroadcastGroup::BroadcastGroup(QObject *parent) : QObject(parent) {}

BroadcastGroup::~BroadcastGroup() = default;

QList<TerminalSession *> BroadcastGroup::members() const
{
    QList<TerminalSession *> sessions;
    if (!m_active)
        return sessions;
    for (const QPointer<TerminalSession> &session : m_members) {
        if (session)
            sessions << session;
    }
    return sessions;
}

void BroadcastGroup::set(bool active, const QList<TerminalSession *> &members)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QPointer<TerminalSession>> kept;
    for (TerminalSession *session : members)
        kept << session;
    // Order counts: the same sessions in another pane order are a change and are signalled.
    if (active == m_active && kept == m_members)
        return;
    m_active = active;
    m_members = kept;
    Q_EMIT changed();
}

QList<TerminalSession *> BroadcastGroup::alongWith(const TerminalSession *source) const
{
    const QList<TerminalSession *> all = members();
    // While typing into all panes is off, members() is empty, so this returns none for every
    // source.
    if (!source || std::find(all.cbegin(), all.cend(), source) == all.cend())
        return {};
    QList<TerminalSession *> sessions;
    // With source at a shell prompt this is false, and members waiting for a password are passed
    // over.
    const bool here = source->atPasswordPrompt(true);
    for (TerminalSession *session : all) {
        if (session == source || session->atPasswordPrompt(true) == here)
            sessions << session;
    }
    return sessions;
}
