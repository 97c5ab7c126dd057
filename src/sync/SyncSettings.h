#pragma once

#include "platform/Setting.h"
#include "sync/SyncDirection.h"

// The settings of folder sync. Each key is spelled as every earlier version stored it; read
// and write them through Defaults::get(), set() and onChange().
namespace Settings {

// The direction of the last sync, as the synchronize sheet's choice stores it; absent or
// another text, towards the server.
inline constexpr Setting<::SyncDirection> SyncDirection{"syncDirection", ::SyncDirection::ToServer};

} // namespace Settings
