#pragma once

#include "vt/TerminalCell.h"

#include <span>
#include <vector>

namespace TerminalReflow {

// Joins the lines that continue one another (`wrapped`) into the program's logical lines
// and cuts them again at the new width, as the program would have wrapped them on a screen
// of that width. A double-width character never straddles two lines. The positions given
// (a line index and a column, possibly past the end of the text) are moved along with the
// characters they stand on.
std::vector<TerminalLine> rewrap(std::span<const TerminalLineRef> lines, int columns,
                                 std::span<TerminalPosition *const> positions);

} // namespace TerminalReflow
