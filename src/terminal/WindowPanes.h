#pragma once

#include "terminal/PaneLayout.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <optional>

class BroadcastGroup;
class HostStore;
struct Session;

// The panes of one terminal window, apart from drawing them: the tree, which pane has the
// focus, the programs' titles, the panes left out of typing into all panes and whether that
// is on, and the two edits the user makes (split the focused pane, close a pane). Every use
// of a pane's server goes through live(), so edits in the store reach open windows. The
// store must outlive this object. Main thread only.
class WindowPanes : public QObject {
    Q_OBJECT
public:
    // The panes of a window opened for session: its saved layout as saved, or one pane of its
    // server when there is none (or the saved one holds no pane at all). The first pane has
    // the focus.
    WindowPanes(const Session &session, HostStore &store, NewTerminalRef newRef,
                QObject *parent = nullptr);
    ~WindowPanes() override;

    const PaneLayout &layout() const { return m_layout; }
    QList<Pane> panes() const { return m_layout.panes(); }

    QUuid focused() const { return m_focused; }
    void setFocused(const QUuid &id);
    // The focused pane, else the first.
    Pane current() const;

    // The store's record of host (same identity), else host as it is.
    Host live(const Host &host) const;
    // The tree's saved form with every server as the store has it now.
    SavedLayout saved() const;

    // Adds a pane of host (none: the current pane's server) next to the focused pane and
    // focuses it. behindFiles: the window shows only its files, so the new terminal starts
    // hidden behind them like the others.
    void split(bool vertical, const std::optional<Host> &host, bool behindFiles);
    // Closes the pane id and ends its terminal (through paneEnding). The only pane, or one
    // not in the tree, stays.
    void close(const QUuid &id);

    QHash<QUuid, QString> titles() const { return m_titles; }
    void setTitle(const QUuid &id, const QString &title);

    bool isMuted(const QUuid &id) const { return m_muted.contains(id); }
    QSet<QUuid> muted() const { return m_muted; }
    void toggleMute(const QUuid &id);

    bool broadcast() const { return m_broadcast; }
    void setBroadcast(bool on);

    // The panes that take part in typing into all panes, in tree order (the one typed in too,
    // unless left out); of these, the ones whose terminal has a view receive the keys.
    QList<Pane> joining() const;
    // The sessions of the joining panes while typing into all panes is on, kept up to date.
    BroadcastGroup &broadcastGroup() const { return *m_group; }

Q_SIGNALS:
    void layoutChanged();
    void focusedChanged();
    void titlesChanged();
    void mutedChanged();
    void broadcastChanged();
    // pane has left the tree: its terminal is to be ended now (process terminated, log
    // queued for joining).
    void paneEnding(const Pane &pane);

private:
    void updateGroup();

    HostStore &m_store;
    NewTerminalRef m_newRef;
    PaneLayout m_layout;
    QUuid m_focused;
    QHash<QUuid, QString> m_titles;
    QSet<QUuid> m_muted;
    bool m_broadcast = false;
    BroadcastGroup *m_group;
};
