#pragma once

#include <QList>

class QString;
class QuillmereTerminalView;
class WindowPanes;
struct Pane;

namespace TerminalViews {

// The terminal views of panes, in their order; a pane whose terminal has no view yet is
// skipped.
QList<QuillmereTerminalView *> of(const QList<Pane> &panes);

// Types a snippet's command into the panes of a window it goes to (SnippetTargets), as a
// paste, each followed by Return when enter is set. Panes without a view get nothing.
void typeSnippet(const WindowPanes &panes, const QString &command, bool enter);

} // namespace TerminalViews
