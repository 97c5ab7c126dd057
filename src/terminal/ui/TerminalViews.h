#pragma once

#include <QList>
#include <functional>

class QString;
class QuillmereTerminalView;
class TerminalSession;
class WindowPanes;
struct Pane;

namespace TerminalViews {

// The view that draws a pane's terminal, as the window that composes the panes holds it; none
// while it has none.
using ViewOf = std::function<QuillmereTerminalView *(const Pane &)>;
// The view that draws a session in the window that composes the panes (PaneArea); none when
// none of its panes shows it.
using ViewOfSession = std::function<QuillmereTerminalView *(const TerminalSession *)>;

// The terminal views of panes, in their order; a pane whose terminal has no view yet is
// skipped.
QList<QuillmereTerminalView *> of(const QList<Pane> &panes, const ViewOf &viewOf);

// Types a snippet's command into the panes of a window it goes to (SnippetTargets), as a
// paste, each followed by Return when enter is set. Panes without a view get nothing.
void typeSnippet(const WindowPanes &panes, const ViewOf &viewOf, const QString &command,
                 bool enter);

} // namespace TerminalViews
