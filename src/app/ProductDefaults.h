#pragma once

#include "platform/SettingDefaults.h"

class Defaults;

// The table of defaults the application registers at launch, composed of the rows each
// subsystem gives for its own settings: the settings the user chooses in the settings window,
// each with its default (a setting without a registered default reads as the zero of its type
// while absent, unless its reader says otherwise), except that ServerColor is "title" when
// ColorFrame is stored as false and FilesDownloadFolder is the desktop's download folder (with
// "~" for the home folder). A key is registered once; the order of the rows does not matter.
namespace Settings {

Table defaults(const Defaults &settings);
// Registers defaults(settings) as the fallbacks of settings.
void registerDefaults(Defaults &settings);

} // namespace Settings
