#pragma once

#include "vt/TerminalCell.h"

#include <string>
#include <string_view>

// SGR (CSI ... m) read the way libvterm 0.1.4 reads it, so that the emulator can set its
// pen without a round trip through libvterm for every colour change, and tell libvterm the
// result later in one sequence.
namespace TerminalSgr {

// Applies the parameter list (as between CSI and m) to pen and returns true; or returns
// false and leaves pen as it was when the list holds something read here differently from
// libvterm or not at all (fonts, colon forms of colours, out-of-range numbers): such a list
// is libvterm's to apply. Faint and conceal (which libvterm ignores) are followed in
// penAttributes (TerminalAttr::Faint, Conceal), from their values before, and pen gets them
// from there.
bool apply(std::string_view params, TerminalCell &pen, uint16_t &penAttributes);

// SGR sequences that give libvterm's pen what pen holds (its faint, conceal and link
// aside).
std::string sequence(const TerminalCell &pen);

} // namespace TerminalSgr
