#pragma once

#include "platform/Setting.h"

#include <QByteArray>
#include <QString>

// The server list's own state: its collapsed groups and where its window was. Each key is
// spelled as every earlier version stored it; read and write them through Defaults::get(),
// set() and onChange().
namespace Settings {

// The server list's collapsed groups, one name a line (ServerList).
inline constexpr Setting<QString> CollapsedGroups{"collapsedGroups"};
// Where the server list window was: its content's x, y, width and height as a JSON list, so
// that it opens there again.
inline constexpr Setting<QByteArray> HostsFrame{"hostsFrame"};

} // namespace Settings
