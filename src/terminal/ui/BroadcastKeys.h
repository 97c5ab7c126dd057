#pragma once

#include "terminal/ui/TypingAlong.h"

#include <QObject>

class BroadcastGroup;
class QKeyEvent;
class QuillmereTerminalView;

// The key monitor of one terminal window while typing into all panes is on: every key typed
// into a pane that takes part, and every text an input method commits there (dead keys,
// compose), is handed to the views of the window's other panes that take part and stand in
// the same password-prompt state (its broadcast group), before the pane typed in gets it. The
// application's commands act only where they are typed. The copies go straight to the other
// views, as the window that holds them finds them (viewOf): the focus stays where the user
// types. It watches while the group is active (at most once per window) and stops when that
// goes off, or when it goes. The group must outlive it. Main thread only.
class BroadcastKeys : public QObject {
    Q_OBJECT
public:
    BroadcastKeys(BroadcastGroup &group, TerminalViews::ViewOfSession viewOf,
                  QObject *parent = nullptr);
    ~BroadcastKeys() override;

    // Starts or stops watching the keys typed in the application.
    void watch(bool on);
    bool watching() const { return m_watching; }

    // Whether a key is one of the application's commands rather than the program's: every
    // Ctrl+Shift key, and any other key of the shortcut table except plain Ctrl ones (which
    // belong to the program). Other Ctrl+Alt keys (Meta-Ctrl), Ctrl, Alt and text keys are
    // the program's.
    static bool isCommand(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relay(QuillmereTerminalView *source, QEvent *event);

    BroadcastGroup &m_group;
    TypingAlong m_along;
    bool m_watching = false;
};
