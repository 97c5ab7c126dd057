#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

class UpdateSchedule;

// The panes of the settings window, in the order of its sidebar; see kit/SettingsPane.h.
enum class SettingsPane { General, Appearance, Passwords, Snippets, Files };
std::span<const StoredText<SettingsPane>> storedTexts(SettingsPane);

// The settings of the application: quitting, reopening windows, the settings window's pane, the
// introduction, the language and the update schedule. (The windows to reopen are kept by
// model/OpenWindows.h, the updater's own settings by platform/Updater.h.) Each key is spelled as
// every earlier version stored it; read and write them through Defaults::get(), set() and
// onChange().
namespace Settings {

inline constexpr Setting<bool> ConfirmQuit{"confirmQuit", true};
inline constexpr Setting<bool> RestoreWindows{"restoreWindows", true};
// The pane the settings window shows; written before asking for the settings window on a
// given pane.
inline constexpr Setting<::SettingsPane> SettingsPane{"settingsPane", ::SettingsPane::General};
// The introduction was shown to its end (IntroWindow).
inline constexpr Setting<bool> IntroSeen{"introSeen"};
// The user declined to move the application to the applications folder (MoveToApplications).
inline constexpr Setting<bool> MoveToApplicationsDeclined{"moveToApplicationsDeclined"};
// The language chosen for the application (AppLanguage): a JSON list of language codes,
// absent for the system's.
inline constexpr Setting<QByteArray> Languages{"AppleLanguages"};
// How often to look for a newer release, as the user chose it (Updates); absent, it follows
// the updater's automatic checks.
inline constexpr Setting<UpdateSchedule> Schedule{"updateSchedule", "never"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h), each with
// its default.
Table appDefaults();

} // namespace Settings
