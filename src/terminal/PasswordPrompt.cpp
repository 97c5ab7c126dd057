/*
 * Takes the text of the one screen line under the cursor and lets Secrets judge it; no emulator,
 * or a cursor row outside the screen, means no prompt.
 */
#include "terminal/PasswordPrompt.h"

#include "model/Secrets.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalText.h"

bool PasswordPrompt::isAtPasswordPrompt(const TerminalEmulator *terminal, bool fullScreenToo)
{
    if (!terminal || (!fullScreenToo && terminal->isAlternateScreen()))
        return false;
    const int row = terminal->cursor().row;
    return row >= 0 && row < terminal->rows() &&
           Secrets::isPasswordPrompt(
               TerminalText::line(terminal->screen(), terminal->screen().line(row)));
}
