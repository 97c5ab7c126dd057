#pragma once

#include <QColor>
#include <QPair>

class QWidget;

// The About window: one window for the process, made on first opening and kept when
// closed.
namespace AboutWindow {
// The two colours of the About panel's glow.
QPair<QColor, QColor> colors();
// Shows the window at its fixed size in the middle of the screen under the pointer, made
// first when needed; opening it again centres and shows the same window.
void open();
// The window, or nullptr before the first open().
QWidget *window();
} // namespace AboutWindow
