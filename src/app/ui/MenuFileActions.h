#pragma once

#include "window/ui/FocusedTerminal.h"

#include <optional>

class HostStore;

// The menu bar's File actions that talk to the user through file dialogs and alerts: saving
// the focused pane's text, importing servers from ~/.ssh/config, and writing and reading a
// server backup. Each ends in a written file, a changed store, an alert or nothing. The
// dialogs are application-modal. Main thread.
namespace MenuFileActions {
// Saves the normal-screen text of the focused pane; does nothing without one.
void saveOutput(const std::optional<FocusedTerminal> &terminal);
// Adds the servers of ~/.ssh/config that the store does not have yet.
void importSSHConfig(HostStore &store);
// Writes every server to a JSON backup file the user picks.
void exportBackup(HostStore &store);
// Reads a backup file the user picks into the store.
void importBackup(HostStore &store);
} // namespace MenuFileActions
