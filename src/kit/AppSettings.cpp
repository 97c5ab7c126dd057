/*
 * Gives the settings window's panes their stored spellings and picks which settings get a
 * registered default.
 */
#include "kit/AppSettings.h"

using namespace Qt::Literals::StringLiterals;

std::span<const StoredText<SettingsPane>> storedTexts(SettingsPane)
{
    // Static, since the returned span only points at it.
    static constexpr StoredText<SettingsPane> texts[]{
        {SettingsPane::General, "general"_L1},     {SettingsPane::Appearance, "appearance"_L1},
        {SettingsPane::Passwords, "passwords"_L1}, {SettingsPane::Snippets, "snippets"_L1},
        {SettingsPane::Files, "files"_L1},
    };
    return texts;
}

namespace Settings {

Table appDefaults()
{
    return {row(ConfirmQuit), row(RestoreWindows)};
}

} // namespace Settings
