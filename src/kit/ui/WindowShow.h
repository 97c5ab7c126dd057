#pragma once

class QScreen;
class QSize;
class QWidget;

// Showing a kit window (About, intro).
namespace WindowShow {
// Gives the window the content size and puts it in the middle of the free area of `on`, or
// else of the screen under the pointer, or else of the primary screen; then brings it to the
// front. (Some window systems, Wayland among them, place windows themselves: there only the
// size applies.)
void showCentered(QWidget *window, const QSize &size, QScreen *on = nullptr);
// Brings the window to the front as it is, without changing its size or position.
void bringForward(QWidget *window);
} // namespace WindowShow
