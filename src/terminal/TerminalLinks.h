#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class TerminalEmulator;

// The link under a cell of a terminal's buffer: an OSC 8 link the program wrote around its
// text, or an address found in the line's text. What may be opened, and how, is LinkPolicy's
// to say; this only finds what lies there.
namespace TerminalLinks {

enum class Mode {
    Off,      // no links
    Explicit, // OSC 8 links only
    Detect,   // OSC 8 links, and addresses found in the text
};

struct Link {
    QString target;
    QString shown;    // the text on screen
    bool fromProgram; // an OSC 8 link rather than an address found in the text
    // Its cells on the line, first to last.
    int first;
    int last;

    bool operator==(const Link &) const = default;
};

// The link at column of the buffer's line (absolute number, as TerminalEmulator counts). The
// caller holds the session's lock.
std::optional<Link> at(const TerminalEmulator &emulator, qint64 line, int column, Mode mode);

} // namespace TerminalLinks
