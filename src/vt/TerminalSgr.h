#pragma once

#include "vt/TerminalCell.h"

#include <array>
#include <string>

// SGR (CSI ... m) read the way libvterm 0.1.4 reads it, so that the emulator can set its
// pen without a round trip through libvterm for every colour change, and tell libvterm the
// result later in one sequence.
namespace TerminalSgr {

// libvterm keeps at most 16 parameters of a sequence.
constexpr int MaxArgs = 16;

// One parameter as libvterm's parser keeps it: a number or none (-1), and whether a ':'
// follows it (a sub-parameter comes next).
struct Arg {
    int value;
    bool more;
};

// A parameter list (as between CSI and m), split as it is read.
struct Params {
    std::array<Arg, MaxArgs> args;
    // Parameters in the list; only the first MaxArgs are kept.
    int count = 0;
    // A number has more digits than are read here (libvterm's arithmetic on it overflows).
    bool tooLong = false;
};

// Reads digits, ':' and ';' from bytes on, before limit, into params; returns where it
// stopped: at limit or at the first other byte. (The stream filter finds the end of an SGR
// with it, so that the list is read once.)
const char *read(const char *bytes, const char *limit, Params &params);

// Applies the parameter list to pen and returns true; or returns false and leaves pen as it
// was when the list holds something read here differently from libvterm or not at all (more
// than 16 parameters, fonts, colon forms of colours, out-of-range numbers): such a list is
// libvterm's to apply. Faint and conceal (which libvterm ignores) are followed in
// penAttributes (TerminalAttr::Faint, Conceal), from their values before, and pen gets them
// from there.
bool apply(const Params &params, TerminalCell &pen, uint16_t &penAttributes);

// SGR sequences that give libvterm's pen what pen holds (its faint, conceal and link
// aside).
std::string sequence(const TerminalCell &pen);

} // namespace TerminalSgr
