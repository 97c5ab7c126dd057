#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

// Where a window opens: whole inside the free area (without panels) of the screen it belongs
// to, cut down to that area where it is larger. Every window of the application is placed by
// this one rule, so that none opens with its title bar, its bottom edge or a bar along it out
// of reach.
namespace WindowPlacement {

// What is known when a window is placed. Rectangles are in the desktop's coordinates.
struct Request {
    // Where the window's content was (saved at an earlier run, or where it is now); none for
    // a window that has never been placed.
    std::optional<QRect> content;
    // The content size a window that has never been placed asks for.
    QSize size;
    // The smallest the content can be made.
    QSize minimum;
    // The free area of the screen a new window belongs to: the one under the pointer, or its
    // parent's. Empty when there is no screen at all.
    QRect home;
    // What a new window is centred on: its parent's frame; the home area when empty.
    QRect over;
    // The content of a shown window of the same kind that a new window would open right on
    // top of (the one in front); home is then its screen's free area.
    std::optional<QRect> cascadeFrom;
    // The free area of every screen.
    QList<QRect> screens;
    // What the window system draws around the content (title bar, borders), as far as known.
    QMargins decoration;
};

// The content rectangle to give the window. A window that has been placed stays on the screen
// that shows the most of it, as large as it was where that screen has the room, and moved by
// the least distance that brings it whole inside; one that no screen shows any of opens as a
// new window of its size. A new window is centred over its parent, or else on its home screen,
// at the size it asks for, cut down to the room there; one that would open on top of another
// window of its kind opens a step (its title bar's height) below and right of that window
// instead, starting again at the area's left or top edge where the step would take it past the
// right or bottom one, and a step smaller where it fills the area.
// Never smaller than the minimum: a window that can't fit keeps its top left corner, with its
// title bar, in the area. With no home screen a placed window stays where it was, and a new one
// gets its size at the origin.
QRect place(const Request &request);

// The rectangle of a saved frame (x, y, width, height): none unless it is exactly four finite
// numbers, the size not negative and every number within a million pixels. Numbers are
// rounded to whole pixels.
std::optional<QRect> savedRect(const std::optional<QList<double>> &frame);
// The four numbers savedRect() reads back.
QList<double> savedNumbers(const QRect &rect);

} // namespace WindowPlacement
