#pragma once

class QWidget;

namespace BarBackground {
// The backdrop of the bars and badges that lie on a terminal: a capsule in the palette's
// window colour, slightly see-through.
void paint(QWidget *bar);
} // namespace BarBackground
