#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TerminalSession;

// The sessions of one terminal window that typing goes into while typing into all panes is
// on: the panes that take part, in pane order (WindowPanes keeps it up to date). A key or a
// paste typed into one member goes to the members standing in the same password-prompt state,
// so that a command never lands at another pane's password prompt, nor a password on another
// pane's command line. The views follow it. Main thread only.
class BroadcastGroup : public QObject {
    Q_OBJECT
public:
    explicit BroadcastGroup(QObject *parent = nullptr);
    ~BroadcastGroup() override;

    // Typing into all panes is on.
    bool active() const { return m_active; }
    // The sessions that take part, in pane order; none while it is off.
    QList<TerminalSession *> members() const;
    void set(bool active, const QList<TerminalSession *> &members);

    // The members that what is typed into source goes to, source with them: those in the same
    // password-prompt state as source (a full-screen program asking counts). None when source
    // is not a member.
    QList<TerminalSession *> alongWith(const TerminalSession *source) const;

Q_SIGNALS:
    // Typing into all panes went on or off, or its members changed.
    void changed();

private:
    bool m_active = false;
    QList<QPointer<TerminalSession>> m_members;
};
