/*
 * Maps panes to the views that draw them, keeping pane order and dropping those without one, and
 * types a snippet into the current pane's view along with the other target views through Typing.
 */
#include "terminal/ui/TerminalViews.h"

#include "terminal/Pane.h"
#include "terminal/SnippetTargets.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/Typing.h"

QList<QuillmereTerminalView *> TerminalViews::of(const QList<Pane> &panes, const ViewOf &viewOf)
{
    QList<QuillmereTerminalView *> views;
    for (const Pane &pane : panes) {
        if (QuillmereTerminalView *view = viewOf(pane))
            views.append(view);
    }
    return views;
}

void TerminalViews::typeSnippet(const WindowPanes &panes, const ViewOf &viewOf,
                                const QString &command, bool enter)
{
    Typing::insert(
        command, Typing::alongWith(viewOf(panes.current()), of(SnippetTargets::of(panes), viewOf)),
        enter);
}
