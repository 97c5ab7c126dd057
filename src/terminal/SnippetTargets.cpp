#include "terminal/SnippetTargets.h"

#include "terminal/WindowPanes.h"

QList<Pane> SnippetTargets::of(const WindowPanes &panes)
{
    // A left-out pane typing into all panes keeps its snippet to itself, as it keeps its keys.
    if (panes.broadcast() && !panes.isMuted(panes.focused()))
        return panes.joining();
    return {panes.current()};
}
