#pragma once

#include <QList>
#include <QRect>
#include <optional>

// Where a terminal frame saved at an earlier run goes now. Screens change between runs (a
// monitor unplugged, another arrangement), and a window whose title cannot be reached cannot
// be moved back by hand, so a saved frame that no screen shows enough of is moved.
namespace FramePlacement {

// How much of a frame's top a screen must show for it to count as reachable: a strip this
// high (or the whole frame, when lower) ...
inline constexpr int GrabHeight = 40;
// ... and this wide (or the whole frame, when narrower).
inline constexpr int GrabWidth = 100;

// The rectangle of a saved frame (x, y, width, height, in the top-left geometry of the
// window's content): none unless it is exactly four finite numbers, the size not negative
// and every number within a million pixels. Numbers are rounded to whole pixels.
std::optional<QRect> savedRect(const std::optional<QList<double>> &frame);

// The rectangle to use for `saved`, given the free area (without panels) of every screen and
// that of the screen under the pointer. Unchanged when one screen shows the frame's top strip
// of GrabHeight pixels over at least GrabWidth pixels of its width, without the strip going
// above or below that screen's free area: the title and the tab bar are then within reach.
// Otherwise the same size, cut down to the pointer's screen where larger, centred on that
// screen. With no pointer screen (an empty rectangle) it stays unchanged.
QRect onScreen(const QRect &saved, const QList<QRect> &screens, const QRect &pointerScreen);

} // namespace FramePlacement
