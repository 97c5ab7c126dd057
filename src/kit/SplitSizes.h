#pragma once

#include <QVariant>

// The arithmetic of a split: two areas along one axis with a 1-unit line between them, the
// first taking a share of the whole. Pure functions; the split widgets lay out what they say.
class SplitSizes {
public:
    // The thickness of the line between the two parts.
    static constexpr double Line = 1.0;
    // The share a line can be dragged to, at least and at most.
    static constexpr double MinShare = 0.1;
    static constexpr double MaxShare = 0.9;

    // The size of the first part of total: total × share, but at least minFirst and leaving
    // minSecond (and the line) for the second part where it can; minFirst wins when both
    // cannot be met.
    static double firstSize(double total, double share, double minFirst, double minSecond);
    // What the second part takes: the rest after the first part and the line, never below 0.
    static double secondSize(double total, double firstSize);

    // The share while a line is dragged: the share at the start moved by translation (along
    // the split axis, since the drag began) as a part of total, against the direction when
    // the share belongs to the part after the line; kept within MinShare..MaxShare.
    static double draggedShare(double share, double translation, double total, bool reversed);

    // A stored share as a number: fallback when it is absent or not a finite number. A number
    // outside MinShare..MaxShare is used as it is (the minimum sizes still hold).
    static double share(const QVariant &stored, double fallback);
};
