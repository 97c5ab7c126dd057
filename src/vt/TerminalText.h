#pragma once

#include "vt/TerminalCell.h"

#include <QString>
#include <vector>

class TerminalScreen;

// The text of cells, as copy, search, snapshots and export read it.
namespace TerminalText {

// Cells [from, to) of line (clipped to it): the second halves of wide characters add
// nothing, cells nothing was written to read as spaces. When columns is given it receives,
// for each UTF-16 unit of the result, the column it came from.
QString cells(const TerminalScreen &screen, const TerminalLineRef &line, int from, int to,
              std::vector<int> *columns = nullptr);

// The whole line without its blank end.
QString line(const TerminalScreen &screen, const TerminalLineRef &line);

} // namespace TerminalText
