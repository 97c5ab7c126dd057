#pragma once

#include <QLatin1StringView>

// The settings keys, each spelled here and nowhere else. Read and write settings through
// these names (for example `settings.boolean(Prefs::CopyOnSelect)`); the table of
// registered defaults in model/Prefs.h is built from them.
namespace Prefs {

// Keys with a registered default, in the order of the table.
inline constexpr QLatin1StringView Theme{"theme"};
inline constexpr QLatin1StringView FontFamily{"fontFamily"};
inline constexpr QLatin1StringView FontSize{"fontSize"};
inline constexpr QLatin1StringView ServerColor{"serverColor"};
inline constexpr QLatin1StringView Opacity{"opacity"};
inline constexpr QLatin1StringView Blur{"blur"};
inline constexpr QLatin1StringView LineSpacing{"lineSpacing"};
inline constexpr QLatin1StringView OpenIn{"openIn"};
inline constexpr QLatin1StringView KeepAlive{"keepAlive"};
inline constexpr QLatin1StringView DefaultAgent{"defaultAgent"};
inline constexpr QLatin1StringView AutoReconnect{"autoReconnect"};
inline constexpr QLatin1StringView ReconnectDelay{"reconnectDelay"};
inline constexpr QLatin1StringView ReconnectAttempts{"reconnectAttempts"};
inline constexpr QLatin1StringView CursorStyle{"cursorStyle"};
inline constexpr QLatin1StringView Scrollback{"scrollback"};
inline constexpr QLatin1StringView OptionAsMeta{"optionAsMeta"};
inline constexpr QLatin1StringView MouseReporting{"mouseReporting"};
inline constexpr QLatin1StringView Links{"links"};
inline constexpr QLatin1StringView PasswordEnter{"passwordEnter"};
inline constexpr QLatin1StringView SnippetEnter{"snippetEnter"};
inline constexpr QLatin1StringView AskPassword{"askPassword"};
inline constexpr QLatin1StringView ConfirmQuit{"confirmQuit"};
inline constexpr QLatin1StringView CopyOnSelect{"copyOnSelect"};
inline constexpr QLatin1StringView ShowStatus{"showStatus"};
inline constexpr QLatin1StringView RestoreWindows{"restoreWindows"};
inline constexpr QLatin1StringView AskMultilinePaste{"askMultilinePaste"};
inline constexpr QLatin1StringView MacShortcuts{"macShortcuts"};
inline constexpr QLatin1StringView BellStyle{"bellStyle"};
inline constexpr QLatin1StringView NotifyBell{"notifyBell"};
inline constexpr QLatin1StringView NotifyServer{"notifyServer"};
inline constexpr QLatin1StringView NotifyOnlyAway{"notifyOnlyAway"};
inline constexpr QLatin1StringView LogSessions{"logSessions"};
inline constexpr QLatin1StringView LogDirectory{"logDirectory"};
inline constexpr QLatin1StringView FilesOpenWith{"filesOpenWith"};
inline constexpr QLatin1StringView FilesSide{"filesSide"};
inline constexpr QLatin1StringView FilesLocal{"filesLocal"};
inline constexpr QLatin1StringView FilesStart{"filesStart"};
inline constexpr QLatin1StringView FilesHiddenMac{"filesHiddenMac"};
inline constexpr QLatin1StringView FilesHiddenServer{"filesHiddenServer"};
inline constexpr QLatin1StringView FilesFoldersFirstMac{"filesFoldersFirstMac"};
inline constexpr QLatin1StringView FilesFoldersFirstServer{"filesFoldersFirstServer"};
inline constexpr QLatin1StringView FilesAskWhere{"filesAskWhere"};
inline constexpr QLatin1StringView FilesDownloadFolder{"filesDownloadFolder"};
inline constexpr QLatin1StringView FilesReveal{"filesReveal"};
inline constexpr QLatin1StringView FilesKeepDates{"filesKeepDates"};
inline constexpr QLatin1StringView FilesConfirmDelete{"filesConfirmDelete"};
inline constexpr QLatin1StringView FilesDoubleClick{"filesDoubleClick"};
inline constexpr QLatin1StringView Appearance{"appearance"};
inline constexpr QLatin1StringView FilesExisting{"filesExisting"};
inline constexpr QLatin1StringView FilesSimultaneous{"filesSimultaneous"};
inline constexpr QLatin1StringView FilesLogTransfers{"filesLogTransfers"};
inline constexpr QLatin1StringView FilesFilters{"filesFilters"};
inline constexpr QLatin1StringView FilesHideFiltered{"filesHideFiltered"};

// Keys without a registered default.
// The older switch for the coloured frame: read for the default of ServerColor, never
// written or removed.
inline constexpr QLatin1StringView ColorFrame{"colorFrame"};
// JSON lists kept by HostStore.
inline constexpr QLatin1StringView Hosts{"hosts"};
inline constexpr QLatin1StringView Passwords{"passwords"};
inline constexpr QLatin1StringView Snippets{"snippets"};
inline constexpr QLatin1StringView Favorites{"favorites"};
// The windows to reopen at the next launch (OpenWindows).
inline constexpr QLatin1StringView OpenWindows{"openWindows"};
// Where the server list window was: its content's x, y, width and height as a JSON list, so
// that it opens there again.
inline constexpr QLatin1StringView HostsFrame{"hostsFrame"};
// The user's own colour themes (Theme::custom).
inline constexpr QLatin1StringView CustomThemes{"customThemes"};
// The pane the settings window shows (SettingsPane); written before asking for the
// settings window on a given pane.
inline constexpr QLatin1StringView SettingsPane{"settingsPane"};
// The shares of the draggable splits, each with the default its split gives (0.5): the file
// panel beside the terminal, a second server's files beside the first, and the local list
// beside or above the server list of the file panel.
inline constexpr QLatin1StringView FilesShare{"filesShare"};
inline constexpr QLatin1StringView FilesServersShare{"filesServersShare"};
inline constexpr QLatin1StringView FilesMacShare{"filesMacShare"};
// The server list's collapsed groups, one name a line (ServerList).
inline constexpr QLatin1StringView CollapsedGroups{"collapsedGroups"};
// Whether the file panels mark the differences between their two lists (default false);
// the menu bar's "Compare Folders" flips it.
inline constexpr QLatin1StringView FilesCompare{"filesCompare"};

} // namespace Prefs
