#pragma once

#include "vt/TerminalSelection.h"

#include <QString>
#include <optional>

// Find in the emulator's active buffer (scrollback and screen). Lines the program wrapped
// are searched as one line, so a match may run over the wrap.
namespace TerminalSearch {

struct Match {
    TerminalPoint start;
    TerminalPoint end; // exclusive
};

// The next match after `from` (forward) or the one before it (backward), wrapping around
// the buffer's ends; none when the text does not occur.
std::optional<Match> find(const TerminalEmulator &emulator, const QString &text, TerminalPoint from,
                          bool forward, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

} // namespace TerminalSearch
