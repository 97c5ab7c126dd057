#pragma once

#include <string>
#include <string_view>
#include <vector>

// libvterm 0.1.4 keeps 16 parameters of a CSI and writes past its table on more; and it
// sets or resets only the first mode of a list. These cut such sequences into ones it
// handles, each a whole "ESC [ ... final".
namespace TerminalCsiParts {

// Separators (';' or ':') a sequence may hold: one more starts a 17th parameter.
constexpr int MaxSeparators = 15;

// The SGR parameters in parts of at most 16 parameters; parameters that belong together
// (38;5;n and 38;2;r;g;b) stay in one part, a group too long for any part is dropped.
std::vector<std::string> sgrInParts(std::string_view params);

// One sequence per mode of the list, from the mode at index first on.
std::vector<std::string> modesOneByOne(char leader, std::string_view params, char final,
                                       size_t first);

} // namespace TerminalCsiParts
