#pragma once

#include <QString>
#include <optional>

// Which way a sync copies: in this order the sheet offers them. Stored in "syncDirection" by
// the raw values "toServer", "toMac" and "both".
enum class SyncDirection { ToServer, ToMac, Both };

namespace SyncDirections {
QString rawValue(SyncDirection direction);
// None for a text that names no direction.
std::optional<SyncDirection> fromRawValue(const QString &text);
} // namespace SyncDirections
