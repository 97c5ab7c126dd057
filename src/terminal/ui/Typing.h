#pragma once

#include <QList>

class QString;
class QWidget;
class QuillmereTerminalView;

namespace Typing {

// Types text into each view as a paste (with the markers where the program asked for them),
// followed by a carriage return when enter is set.
void insert(const QString &text, const QList<QuillmereTerminalView *> &views, bool enter);

// Buttons that lie on a terminal view show the arrow pointer, not the view's text cursor.
void arrowCursor(QWidget *widget);

} // namespace Typing
