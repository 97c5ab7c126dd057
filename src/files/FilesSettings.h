#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

// The settings of the file side: where the lists stand, the local list's folder, hidden files,
// order, filters, columns and splits, and showing downloaded files. Each key is spelled as
// every earlier version stored it; read and write them through Defaults::get(), set() and
// onChange().
namespace Settings {

enum class FilesPlace { Right, Left };
enum class LocalFiles { Side, Above, Off };
enum class FilesStartIn { Terminal, Home };
enum class DoubleClick { Download, Edit, App };

std::span<const StoredText<FilesPlace>> storedTexts(FilesPlace);
std::span<const StoredText<LocalFiles>> storedTexts(LocalFiles);
std::span<const StoredText<FilesStartIn>> storedTexts(FilesStartIn);
std::span<const StoredText<DoubleClick>> storedTexts(DoubleClick);

inline constexpr Setting<FilesPlace> FilesSide{"filesSide", FilesPlace::Right};
// A text that names no place counts as "off" everywhere, so that nothing goes to a list that
// is not shown.
inline constexpr Setting<LocalFiles> FilesLocal{"filesLocal", LocalFiles::Side, LocalFiles::Off};
// Only "terminal" starts in the terminal's folder; any other text starts in the home folder.
inline constexpr Setting<FilesStartIn> FilesStart{"filesStart", FilesStartIn::Terminal,
                                                  FilesStartIn::Home};
inline constexpr Setting<bool> FilesHiddenLocal{"filesHiddenMac"};
inline constexpr Setting<bool> FilesHiddenServer{"filesHiddenServer"};
inline constexpr Setting<bool> FilesFoldersFirstLocal{"filesFoldersFirstMac", true};
inline constexpr Setting<bool> FilesFoldersFirstServer{"filesFoldersFirstServer", true};
// Where downloads go, and the folder the local list opens in. Registered as the desktop's
// download folder.
inline constexpr Setting<QString> FilesDownloadFolder{"filesDownloadFolder", "~/Downloads"};
// Shows downloads in the file manager.
inline constexpr Setting<bool> FilesReveal{"filesReveal"};
inline constexpr Setting<bool> FilesConfirmDelete{"filesConfirmDelete", true};
// Only "download" downloads a file on a double-click; any other text does not.
inline constexpr Setting<DoubleClick> FilesDoubleClick{"filesDoubleClick", DoubleClick::Download,
                                                       DoubleClick::Edit};
// Names separated by commas, "*" for any text.
inline constexpr Setting<QString> FilesFilters{"filesFilters"};
inline constexpr Setting<bool> FilesHideFiltered{"filesHideFiltered"};
// The column layouts of the local and the server file lists (FileColumns): JSON of our own;
// absent or unreadable, the default columns.
inline constexpr Setting<QByteArray> FilesColumnsLocal{"filesColumnsMac"};
inline constexpr Setting<QByteArray> FilesColumnsServer{"filesColumnsServer"};
// The shares of the draggable splits, each with the default its split gives (0.5): the file
// panel beside the terminal, a second server's files beside the first, and the local list
// beside or above the server list of the file panel.
inline constexpr Setting<double> FilesShare{"filesShare", 0.5};
inline constexpr Setting<double> FilesServersShare{"filesServersShare", 0.5};
inline constexpr Setting<double> FilesLocalShare{"filesMacShare", 0.5};
// Whether the file panels mark the differences between their two lists; the menu bar's
// "Compare Folders" flips it.
inline constexpr Setting<bool> FilesCompare{"filesCompare"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h): each with
// its default, except that FilesDownloadFolder is the desktop's download folder (with "~"
// for the home folder).
Table filesDefaults();

} // namespace Settings
