#pragma once

#include <QString>
#include <optional>

struct TerminalSnapshot;

// Who the terminal's prompt says is logged in, for the file side to follow.
namespace PromptReading {

// The user name of the prompt on the cursor's row of a terminal's live screen (SFTP::
// promptUser: an empty name for a prompt that shows none); none on the alternate screen or
// when that row is no prompt.
std::optional<QString> userAtCursor(const TerminalSnapshot &snapshot);

} // namespace PromptReading
