#pragma once

#include "platform/Setting.h"

#include <span>

// Which way a sync copies: in this order the sheet offers them. Stored in "syncDirection" by
// the texts "toServer", "toMac" and "both" (SettingText::encode and decode).
enum class SyncDirection { ToServer, ToLocal, Both };
std::span<const StoredText<SyncDirection>> storedTexts(SyncDirection);
