#pragma once

#include "kit/AppSettings.h"
#include "kit/SidebarPane.h"

// The settings window's panes as its sidebar lists them: each pane's title and badge, and
// which of them can be shown.
namespace SettingsPanes {

// The sidebar row of pane; a pane that cannot be shown yet is listed but not enabled.
SidebarPane sidebarPane(SettingsPane pane);
// The pane a sidebar row stands for; General for a row of no pane.
SettingsPane paneOf(const SidebarPane &row);
// Whether the window can show pane.
bool available(SettingsPane pane);
// The pane the window shows when pane is asked for: pane itself when it can be shown, else
// General.
SettingsPane shown(SettingsPane pane);

} // namespace SettingsPanes
