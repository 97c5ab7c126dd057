#include "terminal/ui/TerminalViews.h"

#include "terminal/Pane.h"
#include "terminal/SnippetTargets.h"
#include "terminal/TerminalRef.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/Typing.h"

QList<QuillmereTerminalView *> TerminalViews::of(const QList<Pane> &panes)
{
    QList<QuillmereTerminalView *> views;
    for (const Pane &pane : panes) {
        if (QuillmereTerminalView *view =
                pane.ref ? QuillmereTerminalView::of(pane.ref->session()) : nullptr)
            views.append(view);
    }
    return views;
}

void TerminalViews::typeSnippet(const WindowPanes &panes, const QString &command, bool enter)
{
    const Pane current = panes.current();
    Typing::insert(
        command,
        Typing::alongWith(current.ref ? QuillmereTerminalView::of(current.ref->session()) : nullptr,
                          of(SnippetTargets::of(panes))),
        enter);
}
