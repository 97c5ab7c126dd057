#pragma once

// Which sides of the window's terminal area a subtree of panes touches, so that a pane in a
// bottom corner can round that corner with the window.
struct PaneEdges {
    bool left = false;
    bool right = false;
    bool bottom = false;

    // The sides the child at index (of count) touches, in a split with these edges: a column
    // (vertical) hands left and right to every child and the bottom to the last; a row hands
    // the left to the first child, the right to the last and the bottom to every child.
    PaneEdges child(bool vertical, int index, int count) const;

    // The radii of a pane's bottom corners: the window's where the pane touches the bottom
    // and that side, else 0.
    struct Corners {
        double leading = 0;
        double trailing = 0;
        bool operator==(const Corners &) const = default;
    };
    Corners bottomCorners(double windowCorner) const;

    bool operator==(const PaneEdges &) const = default;
};
