#include "window/PromptReading.h"

#include "files/TerminalRecognition.h"
#include "vt/TerminalEmulator.h"

namespace PromptReading {

std::optional<QString> userAtCursor(const TerminalSnapshot &snapshot)
{
    // A full-screen program's screen has no prompt, whatever its cursor row shows.
    if (snapshot.alternateScreen)
        return std::nullopt;
    for (const TerminalSnapshot::Row &row : snapshot.rows) {
        if (row.row == snapshot.cursorRow)
            return SFTP::promptUser(row.text);
    }
    return std::nullopt;
}

} // namespace PromptReading
