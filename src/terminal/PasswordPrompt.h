#pragma once

class TerminalEmulator;

namespace PasswordPrompt {

// Whether the line at the cursor of the live screen (never the scrollback, however far the
// user scrolled) reads as a password prompt. A full-screen program (the alternate screen)
// counts only when fullScreenToo.
bool isAtPasswordPrompt(const TerminalEmulator *terminal, bool fullScreenToo);

} // namespace PasswordPrompt
