#pragma once

#include <QList>

class QString;
class QWidget;
class QuillmereTerminalView;

namespace Typing {

// Types text into each view as a paste (with the markers where the program asked for them),
// followed by a carriage return when enter is set.
void insert(const QString &text, const QList<QuillmereTerminalView *> &views, bool enter);

// The views of `along` that text typed into `source` goes to as well: those in the same
// password-prompt state as source (a full-screen program asking counts), so that a command
// never lands at another pane's password prompt, nor a password on another pane's command
// line. Source stays when `along` holds it. With no source, the views not at a prompt.
QList<QuillmereTerminalView *> alongWith(QuillmereTerminalView *source,
                                         const QList<QuillmereTerminalView *> &along);

// Buttons that lie on a terminal view show the arrow pointer, not the view's text cursor.
void arrowCursor(QWidget *widget);

} // namespace Typing
