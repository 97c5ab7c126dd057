#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Reading a CSI's parameter list, and cutting sequences libvterm 0.1.4 mishandles into ones
// it handles: it keeps 16 parameters of a CSI and writes past its table on more, and it sets
// or resets only the first mode of a list.
namespace TerminalCsiParts {

// Calls visit for each ';'-separated parameter, in order.
template <typename Visit> void forEachParam(std::string_view params, Visit &&visit)
{
    for (;;) {
        const size_t semicolon = params.find(';');
        visit(params.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            return;
        params.remove_prefix(semicolon + 1);
    }
}

// The number the text starts with, at most cap (0 when it starts with no digit).
template <typename Number> Number leadingNumber(std::string_view text, Number cap)
{
    Number value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min<Number>(value * 10 + (c - '0'), cap);
    }
    return value;
}

inline bool hasParam(std::string_view params, std::string_view wanted)
{
    bool found = false;
    forEachParam(params, [&](std::string_view param) { found = found || param == wanted; });
    return found;
}

// Separators (';' or ':') a sequence may hold: one more starts a 17th parameter.
constexpr int MaxSeparators = 15;

// The SGR parameters in parts of at most 16 parameters; parameters that belong together
// (38;5;n and 38;2;r;g;b) stay in one part, a group too long for any part is dropped.
std::vector<std::string> sgrInParts(std::string_view params);

// One sequence per mode of the list, from the mode at index first on.
std::vector<std::string> modesOneByOne(char leader, std::string_view params, char final,
                                       size_t first);

} // namespace TerminalCsiParts
