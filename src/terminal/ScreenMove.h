#pragma once

#include <QtGlobal>
#include <optional>
#include <utility>

class ScreenCopy;

// Rows of a new copy of the screen that show exactly what rows of the copy before showed, a
// number of rows further down (shift > 0: the text scrolled up) or up (shift < 0): the view
// moves their pixels instead of drawing them again. Found by content, so a scroll of the whole
// screen and one within a region (a status line kept by the program) are found alike.
struct ScreenMove {
    int shift = 0;
    // The rows of the new copy, first to last, that take the pixels of rows first + shift to
    // last + shift of the copy before. Their outermost rows are among them, though what the
    // rows beside them show may have leaked into their pixels: the view draws those two again.
    int first = 0;
    int last = -1;

    bool isEmpty() const { return last < first; }
    int count() const { return last - first + 1; }

    // The longest run of such rows between before and after, or an empty move when the two
    // show different parts of the buffer in other modes or sizes, or when fewer than
    // fewest rows would move. The cursor's rows never move (it is drawn over them); neither do
    // rows of the selected lines (from, to: buffer lines) unless they show the same line.
    static ScreenMove find(const ScreenCopy &before, const ScreenCopy &after,
                           std::optional<std::pair<qint64, qint64>> selectedLines, int fewest = 4);
};
