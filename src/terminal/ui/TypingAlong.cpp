/*
 * Turns the sessions a broadcast group names for a source into the views that draw them, in the
 * group's order; a group already gone gives an empty list.
 */
#include "terminal/ui/TypingAlong.h"

#include "terminal/BroadcastGroup.h"

TypingAlong::TypingAlong(BroadcastGroup *group, TerminalViews::ViewOfSession viewOf)
    : m_group(group), m_viewOf(std::move(viewOf))
{
}

QList<QuillmereTerminalView *> TypingAlong::views(const TerminalSession *source) const
{
    QList<QuillmereTerminalView *> views;
    if (!m_group)
        return views;
    for (TerminalSession *session : m_group->alongWith(source)) {
        if (QuillmereTerminalView *view = m_viewOf(session))
            views << view;
    }
    return views;
}
