#pragma once

#include "terminal/Pane.h"

#include <QList>

class WindowPanes;

namespace SnippetTargets {

// The panes a snippet chosen in the window's toolbar is typed into: every pane taking part
// while typing into all panes is on and the focused pane takes part itself; otherwise the
// current pane alone. (Of these, the ones whose terminal has a view get the text.)
QList<Pane> of(const WindowPanes &panes);

} // namespace SnippetTargets
