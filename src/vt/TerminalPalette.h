#pragma once

#include <cstdint>

// The colours programs pick by number (the 16 basic ones, SGR 38;5 and 48;5), as xterm shows
// them.
namespace TerminalPalette {

// Colour index 0-255 (others are taken modulo 256) as a TerminalColor::rgb value: the 16
// basic colours, then a 6x6x6 cube, then 24 greys.
uint32_t xterm(int index);

} // namespace TerminalPalette
