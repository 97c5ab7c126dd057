#pragma once

#include "kit/ui/Activation.h"

#include <QRect>
#include <optional>

class QScreen;
class QSize;
class QWidget;

// Placing and showing the application's windows, each whole inside the free area (without
// panels) of the screen it belongs to (WindowPlacement). Some window systems, Wayland among
// them, place windows themselves: there only the sizes apply.
namespace WindowShow {
// Gives a window that is about to be shown its place: where its content was (`content`: saved
// at an earlier run, or where it is), kept or moved whole onto the screen showing it; else
// centred at `size` over `parent`, or with no parent on the screen under the pointer (else the
// primary one).
void place(QWidget *window, const std::optional<QRect> &content, const QSize &size,
           const QWidget *parent = nullptr);
// Gives a new window its place a step below and right of `front`, a shown window of its kind
// that it would otherwise open right on top of: on front's screen, whole inside its free area,
// at `size` cut down to the room there. Without a shown front window, as place() does.
void cascade(QWidget *window, const QSize &size, const QWidget *front);
// Moves a window that is shown back whole inside its screen's free area, cut down where larger
// (after it grew, for example).
void keepOnScreen(QWidget *window);
// The largest content a window can have whole inside the free area of its screen (of its
// parent's when it has not been shown yet).
QSize room(const QWidget *window);

// Gives the window the content size and puts it in the middle of the free area of `on`, or
// else of the screen under the pointer, or else of the primary screen, whole inside it; then
// brings it to the front.
void showCentered(QWidget *window, const QSize &size, QScreen *on = nullptr);
// Brings the window to the front as it is, without changing its size or position; with the
// tokens of the start of the program that asked for it, when there are any.
void bringForward(QWidget *window, const Activation::LaunchTokens &tokens = {});
} // namespace WindowShow
