#include "terminal/PasswordPrompt.h"

#include "model/Secrets.h"
#include "platform/TerminalEmulator.h"

bool isAtPasswordPrompt(const TerminalEmulator *terminal, bool fullScreenToo)
{
    if (!terminal)
        return false;
    const TerminalSnapshot snapshot = terminal->snapshot();
    if (!fullScreenToo && snapshot.alternateScreen)
        return false;
    for (const TerminalSnapshot::Row &row : snapshot.rows) {
        if (row.row == snapshot.cursorRow)
            return Secrets::isPasswordPrompt(row.text);
    }
    return false;
}
