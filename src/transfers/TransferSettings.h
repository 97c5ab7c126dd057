#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

// The settings of uploads and downloads: asking where downloads go, what to do with a file
// already there, how many at once, the speed limit, the log, the saved queue and the transfers
// drawer. (The download folder and showing downloaded files are the file side's:
// files/FilesSettings.h.) Each key is spelled as every earlier version stored it; read and
// write them through Defaults::get(), set() and onChange().
namespace Settings {

enum class WhenExisting { Ask, Replace, Newer, Size, Skip };

std::span<const StoredText<WhenExisting>> storedTexts(WhenExisting);

inline constexpr Setting<bool> FilesAskWhere{"filesAskWhere"};
inline constexpr Setting<bool> FilesKeepDates{"filesKeepDates", true};
inline constexpr Setting<WhenExisting> FilesExisting{"filesExisting", WhenExisting::Ask};
inline constexpr Setting<qint64> FilesSimultaneous{"filesSimultaneous", 2};
inline constexpr Setting<bool> FilesLogTransfers{"filesLogTransfers"};
// The unfinished uploads and downloads to take up again, as a JSON list (QueuedTransfer).
inline constexpr Setting<QByteArray> FilesQueue{"filesQueue"};
// The speed limit that the running transfers share, in KB (1024 bytes) a second; below 1, or
// absent, there is none.
inline constexpr Setting<qint64> FilesSpeedLimit{"filesSpeedLimit"};
// The transfers drawer of the file panels is open.
inline constexpr Setting<bool> TransfersOpen{"transfersOpen"};
// The height of the transfers drawer's list, in pixels; read through TransfersDrawerState,
// which takes a text that is not a number as the default and a height below the least as the
// least.
inline constexpr Setting<double> TransfersHeight{"transfersHeight", 170.0};

// The rows of these settings in the registered defaults (app/ProductDefaults.h), each with
// its default.
Table transferDefaults();

} // namespace Settings
