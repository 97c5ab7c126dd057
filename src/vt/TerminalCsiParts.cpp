/*
 * Breaks CSI parameter lists into smaller complete sequences that libvterm can take one at a time.
 * Both public functions cut the list with split. sgrInParts then packs the pieces greedily into as
 * few sequences as their order allows, while modesOneByOne wraps each in its own.
 */
#include "vt/TerminalCsiParts.h"

#include <algorithm>

namespace {

// The tokens are views into params, so that text must outlive them. An empty list gives one empty
// token, not none.
std::vector<std::string_view> split(std::string_view params)
{
    std::vector<std::string_view> tokens;
    TerminalCsiParts::forEachParam(params,
                                   [&tokens](std::string_view param) { tokens.push_back(param); });
    return tokens;
}

size_t arguments(std::string_view token)
{
    // Colon-separated subparameters take slots too: "4:3" counts as 2.
    return 1 + size_t(std::count(token.begin(), token.end(), ':'));
}

} // namespace

namespace TerminalCsiParts {

std::vector<std::string> sgrInParts(std::string_view params)
{
    constexpr size_t MaxArguments = MaxSeparators + 1;
    const std::vector<std::string_view> tokens = split(params);
    std::vector<std::string> parts;
    std::string part;
    size_t partArguments = 0;
    const auto finishPart = [&] {
        if (partArguments > 0)
            parts.push_back("\x1b[" + part + "m");
        part.clear();
        partArguments = 0;
    };
    for (size_t i = 0; i < tokens.size();) {
        size_t count = 1;
        // A colour code claims its operands: 38;5;n is three tokens and 38;2;r;g;b five.
        if ((tokens[i] == "38" || tokens[i] == "48" || tokens[i] == "58") && i + 1 < tokens.size())
            count = tokens[i + 1] == "5" ? 3 : tokens[i + 1] == "2" ? 5 : 1;
        count = std::min(count, tokens.size() - i);
        size_t groupArguments = 0;
        for (size_t k = i; k < i + count; ++k)
            groupArguments += arguments(tokens[k]);
        if (groupArguments <= MaxArguments) {
            // With 14 arguments collected, 38;5;1 would make 17, so the 14 are closed off first.
            if (partArguments + groupArguments > MaxArguments)
                finishPart();
            for (size_t k = i; k < i + count; ++k) {
                // An empty first parameter leaves part empty but still counts, so it needs its
                // separator.
                if (!part.empty() || partArguments > 0)
                    part += ';';
                part += tokens[k];
            }
            partArguments += groupArguments;
        }
        i += count;
    }
    finishPart();
    return parts;
}

std::vector<std::string> modesOneByOne(char leader, std::string_view params, char final,
                                       size_t first)
{
    std::vector<std::string> sequences;
    const std::vector<std::string_view> modes = split(params);
    for (size_t i = first; i < modes.size(); ++i) {
        if (modes[i].empty() || modes[i].find(':') != std::string_view::npos)
            continue;
        std::string single = "\x1b[";
        if (leader)
            single += leader;
        single.append(modes[i]).push_back(final);
        sequences.push_back(std::move(single));
    }
    return sequences;
}

} // namespace TerminalCsiParts
