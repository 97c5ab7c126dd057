#pragma once

#include "terminal/ui/TerminalViews.h"

#include <QList>
#include <QPointer>

class BroadcastGroup;
class QuillmereTerminalView;
class TerminalSession;

// Where what is typed or pasted into one terminal view of a window goes as well while typing
// into all panes is on: the views of its broadcast group's members that stand in the same
// password-prompt state (BroadcastGroup::alongWith), as the pane area that holds the views
// finds them. Without a group, typing stays in the view it goes into. The group may go first
// (nothing goes along then).
class TypingAlong {
public:
    TypingAlong() = default;
    TypingAlong(BroadcastGroup *group, TerminalViews::ViewOfSession viewOf);

    // The views that what is typed into the view of source goes to, that view among them when
    // it takes part; none while typing into all panes is off or source does not take part.
    // Sessions that no view draws are left out.
    QList<QuillmereTerminalView *> views(const TerminalSession *source) const;

private:
    QPointer<BroadcastGroup> m_group;
    TerminalViews::ViewOfSession m_viewOf;
};
