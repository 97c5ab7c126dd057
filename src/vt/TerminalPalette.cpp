/*
 * Computes a palette colour from its index: a table holds the first 16, and arithmetic gives the
 * rest.
 */
#include "vt/TerminalPalette.h"

#include "vt/TerminalCell.h"

#include <array>
#include <cstddef>
#include <cstdint>

uint32_t TerminalPalette::xterm(int index)
{
    static constexpr std::array<uint32_t, 16> basic{
        TerminalColor::rgb(0, 0, 0),       TerminalColor::rgb(205, 0, 0),
        TerminalColor::rgb(0, 205, 0),     TerminalColor::rgb(205, 205, 0),
        TerminalColor::rgb(0, 0, 238),     TerminalColor::rgb(205, 0, 205),
        TerminalColor::rgb(0, 205, 205),   TerminalColor::rgb(229, 229, 229),
        TerminalColor::rgb(127, 127, 127), TerminalColor::rgb(255, 0, 0),
        TerminalColor::rgb(0, 255, 0),     TerminalColor::rgb(255, 255, 0),
        TerminalColor::rgb(92, 92, 255),   TerminalColor::rgb(255, 0, 255),
        TerminalColor::rgb(0, 255, 255),   TerminalColor::rgb(255, 255, 255)};
    // Masking keeps negative numbers in range too: -1 becomes 255.
    index &= 0xff;
    if (index < 16)
        return basic[size_t(index)];
    if (index < 232) {
        const int i = index - 16;
        // The steps are 0, 95, 135, 175, 215 and 255. Index 208 is i = 192, with digits 5, 2 and 0
        // in base 6, so its colour is 255, 135, 0.
        const auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
        return TerminalColor::rgb(level(i / 36), level((i / 6) % 6), level(i % 6));
    }
    // Runs from 8 at index 232 to 238 at 255.
    const int grey = 8 + (index - 232) * 10;
    return TerminalColor::rgb(grey, grey, grey);
}
