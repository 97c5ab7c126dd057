#pragma once

#include <QString>
#include <optional>

// What a program reports about itself for the window to show: its title (OSC 0 and 2) and
// its folder (OSC 7). Both come from whatever runs on the server, so they are cleaned before
// anything shows or uses them.
namespace TerminalTitles {

// The title as one line of plain text: line breaks and tabs become spaces; other control
// characters (C0, DEL, C1) and the bidirectional marks, embeddings, overrides and isolates
// that could make it read differently from what it holds are removed.
QString title(const QString &reported);

// The folder report as sent, or none when it must be ignored: its path holds a line break or
// NUL, plainly or percent-encoded. The host part is not compared with this computer: a remote
// shell names its own host.
std::optional<QString> directory(const QString &reported);

} // namespace TerminalTitles
