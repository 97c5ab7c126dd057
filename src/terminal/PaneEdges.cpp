/*
 * Passes a split's edges down to its children by index, a lone child keeping all as both first and
 * last; bottom corners follow.
 */
#include "terminal/PaneEdges.h"

PaneEdges PaneEdges::child(bool vertical, int index, int count) const
{
    const bool first = index == 0;
    const bool last = index == count - 1;
    if (vertical)
        return {left, right, bottom && last};
    return {left && first, right && last, bottom};
}

PaneEdges::Corners PaneEdges::bottomCorners(double windowCorner) const
{
    return {left && bottom ? windowCorner : 0, right && bottom ? windowCorner : 0};
}
