#include "terminal/ScreenMove.h"

#include "terminal/ScreenCopy.h"

#include <QHash>
#include <set>
#include <type_traits>
#include <vector>

namespace {

static_assert(std::has_unique_object_representations_v<TerminalCell>,
              "cells are hashed by their bytes");

// A row's content as a number: equal rows give equal numbers (unequal ones almost never,
// and every candidate is compared in full before it moves).
size_t rowHash(const ScreenCopy::Line &line)
{
    size_t hash = qHashBits(line.cells.data(), line.cells.size() * sizeof(TerminalCell));
    for (auto it = line.clusters.cbegin(); it != line.clusters.cend(); ++it)
        hash ^= qHashMulti(0, it.key(), it.value()); // in any order
    return hash;
}

} // namespace

ScreenMove ScreenMove::find(const ScreenCopy &before, const ScreenCopy &after,
                            std::optional<std::pair<qint64, qint64>> selectedLines, int fewest)
{
    const int rows = after.rows();
    if (rows != before.rows() || rows < fewest || after.reverseVideo() != before.reverseVideo() ||
        after.line(0).cells.size() != before.line(0).cells.size())
        return {};
    std::vector<size_t> was(static_cast<size_t>(rows)), now(static_cast<size_t>(rows));
    // A content seen on one row only of the copy before, by its row (-1: on several).
    QHash<size_t, int> only;
    only.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        was[size_t(row)] = rowHash(before.line(row));
        now[size_t(row)] = rowHash(after.line(row));
        const auto it = only.find(was[size_t(row)]);
        if (it == only.end())
            only.insert(was[size_t(row)], row);
        else
            *it = -1;
    }
    // The distances tried: how far each changed row that is found once before moved, and how
    // far the buffer's top moved (the screen scrolled into the scrollback).
    std::set<int> shifts;
    const qint64 topMoved = after.top() - before.top();
    if (topMoved != 0 && qAbs(topMoved) < rows)
        shifts.insert(int(topMoved));
    for (int row = 0; row < rows; ++row) {
        if (now[size_t(row)] == was[size_t(row)])
            continue;
        const int from = only.value(now[size_t(row)], -1);
        if (from >= 0 && from != row)
            shifts.insert(from - row);
    }
    const int cursorBefore = before.cursorRow(), cursorAfter = after.cursorRow();
    const auto movable = [&](int row, int shift) {
        const int from = row + shift;
        if (from < 0 || from >= rows || row == cursorAfter || from == cursorBefore ||
            now[size_t(row)] != was[size_t(from)] || !(after.line(row) == before.line(from)))
            return false;
        if (!selectedLines)
            return true;
        const qint64 line = after.top() + row, lineBefore = before.top() + from;
        const auto selected = [&](qint64 at) {
            return at >= selectedLines->first && at <= selectedLines->second;
        };
        return line == lineBefore || (!selected(line) && !selected(lineBefore));
    };
    ScreenMove best;
    for (const int shift : shifts) {
        for (int row = 0; row < rows;) {
            if (!movable(row, shift)) {
                ++row;
                continue;
            }
            int end = row;
            while (end + 1 < rows && movable(end + 1, shift))
                ++end;
            if (end - row + 1 > best.count())
                best = {shift, row, end};
            row = end + 1;
        }
    }
    return best.count() >= fewest ? best : ScreenMove();
}
