#include "terminal/ui/TerminalViews.h"

#include "terminal/Pane.h"
#include "terminal/SnippetTargets.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/TerminalRef.h"
#include "terminal/ui/Typing.h"

QList<QuillmereTerminalView *> TerminalViews::of(const QList<Pane> &panes)
{
    QList<QuillmereTerminalView *> views;
    for (const Pane &pane : panes) {
        if (QuillmereTerminalView *view = pane.ref ? pane.ref->view() : nullptr)
            views.append(view);
    }
    return views;
}

void TerminalViews::typeSnippet(const WindowPanes &panes, const QString &command, bool enter)
{
    const Pane current = panes.current();
    Typing::insert(command,
                   Typing::alongWith(current.ref ? current.ref->view() : nullptr,
                                     of(SnippetTargets::of(panes))),
                   enter);
}
