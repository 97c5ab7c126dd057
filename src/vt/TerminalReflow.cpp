#include "vt/TerminalReflow.h"

#include <algorithm>

namespace {

// Cells at the end of a wrapped line that nothing was written to: the program went on at
// the next line early because a double-width character did not fit.
bool isUnwritten(const TerminalCell &cell)
{
    return cell.ch == 0 && !(cell.attrs & TerminalAttr::WideTail);
}

} // namespace

namespace TerminalReflow {

std::vector<TerminalLine> rewrap(std::span<const TerminalLineRef> lines, int columns,
                                 std::span<TerminalPosition *const> positions)
{
    // Where the positions were (they are overwritten as they are placed), and each one's
    // offset in the logical line being cut, -1 when it is not in it.
    std::vector<TerminalPosition> given;
    for (const TerminalPosition *position : positions)
        given.push_back(*position);
    std::vector<long long> offsets(positions.size());
    columns = std::max(2, columns);
    std::vector<TerminalLine> out;
    out.reserve(lines.size());
    std::vector<TerminalCell> logical;
    size_t next = 0;
    while (next < lines.size()) {
        logical.clear();
        std::fill(offsets.begin(), offsets.end(), -1);
        for (;;) {
            const TerminalLineRef line = lines[next];
            const bool continues = line.wrapped && next + 1 < lines.size();
            for (size_t i = 0; i < given.size(); ++i)
                if (given[i].row == int(next))
                    offsets[i] = (long long)logical.size() + given[i].column;
            int used = line.size;
            if (continues) {
                while (used > 0 && isUnwritten(line[used - 1]))
                    --used;
            } else {
                used = line.usedLength();
            }
            logical.insert(logical.end(), line.begin(), line.begin() + used);
            ++next;
            if (!continues)
                break;
        }

        TerminalLine current;
        current.cells.reserve(size_t(columns));
        int column = 0;
        for (size_t k = 0; k < logical.size(); ++k) {
            TerminalCell cell = logical[k];
            const bool wide = (cell.attrs & TerminalAttr::Wide) && k + 1 < logical.size() &&
                              (logical[k + 1].attrs & TerminalAttr::WideTail);
            if (cell.attrs & TerminalAttr::WideTail) {
                if (k > 0 && (logical[k - 1].attrs & TerminalAttr::Wide))
                    continue; // written with its first half
                cell.ch = 0;  // a half without its first half is a blank
                cell.attrs &= uint16_t(~TerminalAttr::WideTail);
            }
            if (!wide)
                cell.attrs &= uint16_t(~TerminalAttr::Wide);
            const int width = wide ? 2 : 1;
            if (column + width > columns) {
                current.wrapped = true;
                out.push_back(std::move(current));
                current = TerminalLine{};
                current.cells.reserve(size_t(columns));
                column = 0;
            }
            for (size_t i = 0; i < positions.size(); ++i) {
                if (offsets[i] == (long long)k)
                    *positions[i] = {int(out.size()), column};
                else if (wide && offsets[i] == (long long)k + 1)
                    *positions[i] = {int(out.size()), column + 1};
            }
            current.cells.push_back(cell);
            if (wide)
                current.cells.push_back(logical[k + 1]);
            column += width;
        }
        const int lastRow = int(out.size());
        out.push_back(std::move(current));
        for (size_t i = 0; i < positions.size(); ++i) {
            if (offsets[i] < (long long)logical.size())
                continue;
            // The position stands past the text: keep its distance from the end.
            const long long target = column + (offsets[i] - (long long)logical.size());
            const int row = lastRow + int(target / columns);
            *positions[i] = {row, int(target % columns)};
            while (int(out.size()) <= row)
                out.emplace_back();
        }
    }
    return out;
}

} // namespace TerminalReflow
