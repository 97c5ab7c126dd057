/*
 * Keeps a window's pane tree together with the state keyed by pane id: focus, titles and mutes.
 * Edits replace the whole PaneLayout value and then announce it, and the constructor connects
 * updateGroup() to the layout, mute and broadcast signals, so the broadcast group is rebuilt from
 * the tree instead of being patched. The tree holds at least one pane from construction on, which
 * current() and close() rely on when they take the first one.
 */
#include "terminal/WindowPanes.h"

#include "model/HostStore.h"
#include "model/Session.h"
#include "platform/MainThread.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/TerminalRef.h"

namespace {

PaneLayout initialLayout(const Session &session, const NewTerminalRef &newRef)
{
    if (session.layout) {
        // A saved layout can yield an empty tree. It is passed over here because the constructor
        // takes the first pane's id without checking.
        PaneLayout layout = PaneLayout::fromSaved(*session.layout, newRef);
        if (!layout.panes().isEmpty())
            return layout;
    }
    return PaneLayout(Pane{QUuid::createUuid(), session.host, newRef(false)});
}

} // namespace

// The initialisers depend on the order in which the header declares the members: m_newRef is
// called while m_layout is built, and m_focused is read from the finished m_layout.
WindowPanes::WindowPanes(const Session &session, HostStore &store, NewTerminalRef newRef,
                         QObject *parent)
    : QObject(parent), m_store(store), m_newRef(std::move(newRef)),
      m_layout(initialLayout(session, m_newRef)), m_focused(m_layout.panes().constFirst().id),
      m_group(new BroadcastGroup(this))
{
    // Before anyone else hears of the change: the group is up to date when they look.
    connect(this, &WindowPanes::layoutChanged, this, &WindowPanes::updateGroup);
    connect(this, &WindowPanes::mutedChanged, this, &WindowPanes::updateGroup);
    connect(this, &WindowPanes::broadcastChanged, this, &WindowPanes::updateGroup);
    // The starting tree was built without a layoutChanged, so the group gets its first members by
    // hand.
    updateGroup();
}

WindowPanes::~WindowPanes() = default;

void WindowPanes::setFocused(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_focused == id)
        return;
    m_focused = id;
    Q_EMIT focusedChanged();
}

Pane WindowPanes::current() const
{
    if (auto pane = m_layout.pane(m_focused))
        return *pane;
    return m_layout.panes().constFirst();
}

Host WindowPanes::live(const Host &host) const
{
    for (const Host &stored : m_store.hosts()) {
        // Matched by id, so a renamed or readdressed server is still found; one deleted from the
        // store keeps working from the pane's own copy.
        if (stored.id == host.id)
            return stored;
    }
    return host;
}

SavedLayout WindowPanes::saved() const
{
    return m_layout.saved([this](const Host &host) { return live(host); });
}

void WindowPanes::split(bool vertical, const std::optional<Host> &host, bool behindFiles)
{
    QM_ASSERT_MAIN_THREAD();
    const Pane pane{QUuid::createUuid(), host ? *host : current().host, m_newRef(behindFiles)};
    // Next to the current pane: the focused one, or the first when the focus names none.
    m_layout = m_layout.splitting(current().id, pane, vertical);
    Q_EMIT layoutChanged();
    // Focus moves after layoutChanged, so a listener to focusedChanged finds the new pane already
    // in the tree.
    setFocused(pane.id);
}

void WindowPanes::close(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_layout.panes().size() < 2)
        return;
    std::optional<PaneLayout> rest = m_layout.removing(id);
    // Taken as a copy before m_layout is replaced, because the id can't be looked up in the new
    // tree.
    const std::optional<Pane> closing = m_layout.pane(id);
    if (!rest || !closing)
        return;
    Q_EMIT paneEnding(*closing);
    m_layout = std::move(*rest);
    Q_EMIT layoutChanged();
    if (m_titles.remove(id))
        Q_EMIT titlesChanged();
    if (m_muted.remove(id))
        Q_EMIT mutedChanged();
    // Until this runs, m_focused may name the closed pane; listeners called above are covered by
    // current(), which falls back to the first pane.
    if (m_focused == id)
        setFocused(m_layout.panes().constFirst().id);
    // With a single pane left there is nothing to type along with, so a later split starts with
    // broadcasting off.
    if (m_layout.panes().size() == 1)
        setBroadcast(false);
}

void WindowPanes::setTitle(const QUuid &id, const QString &title)
{
    QM_ASSERT_MAIN_THREAD();
    // value() gives an empty string for an unknown id too; contains() lets a first, empty title be
    // stored and announced.
    if (m_titles.value(id) == title && m_titles.contains(id))
        return;
    m_titles.insert(id, title);
    Q_EMIT titlesChanged();
}

void WindowPanes::toggleMute(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    // remove() returns false when the id was not in the set, which is the case where the pane has
    // to be muted.
    if (!m_muted.remove(id))
        m_muted.insert(id);
    Q_EMIT mutedChanged();
}

void WindowPanes::setBroadcast(bool on)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_broadcast == on)
        return;
    m_broadcast = on;
    Q_EMIT broadcastChanged();
}

QList<Pane> WindowPanes::joining() const
{
    QList<Pane> result;
    for (const Pane &pane : m_layout.panes()) {
        if (!m_muted.contains(pane.id))
            result.append(pane);
    }
    return result;
}

// Runs again after each change of tree, mutes or broadcast and whenever a pane's session changes.
// Qt::UniqueConnection keeps these repeated runs from stacking up connections to the same
// TerminalRef.
void WindowPanes::updateGroup()
{
    QList<TerminalSession *> members;
    for (const Pane &pane : m_layout.panes()) {
        if (!pane.ref)
            continue;
        // A pane's session opens after it joins the tree, and a restart makes a new one.
        connect(pane.ref.get(), &TerminalRef::sessionChanged, this, &WindowPanes::updateGroup,
                Qt::UniqueConnection);
        if (pane.ref->session() && !m_muted.contains(pane.id))
            members << pane.ref->session();
    }
    m_group->set(m_broadcast, members);
}
