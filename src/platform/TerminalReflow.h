#pragma once

#include "platform/TerminalCell.h"

#include <vector>

namespace TerminalReflow {

// Joins the lines that continue one another (`wrapped`) into the program's logical lines
// and cuts them again at the new width, as the program would have wrapped them on a screen
// of that width. A double-width character never straddles two lines. When position is
// given (a line index and a column, possibly past the end of the text), it is moved along
// with the character it stands on.
std::vector<TerminalLine> rewrap(std::vector<TerminalLine> lines, int columns,
                                 TerminalPosition *position);

} // namespace TerminalReflow
