#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

// The settings of the servers and the server list: where connections open, the key source of new
// servers, the stored lists of servers, passwords and snippets, the list's groups and frame. Each
// key is spelled as every earlier version stored it; read and write them through Defaults::get(),
// set() and onChange().
namespace Settings {

enum class OpenPlace { Window, Tab };

std::span<const StoredText<OpenPlace>> storedTexts(OpenPlace);

inline constexpr Setting<OpenPlace> OpenIn{"openIn", OpenPlace::Window};
// A key of Host::agents; empty for the user's own ssh setup.
inline constexpr Setting<QString> DefaultAgent{"defaultAgent"};
inline constexpr Setting<bool> ShowStatus{"showStatus", true};
// JSON lists kept by HostStore.
inline constexpr Setting<QByteArray> Hosts{"hosts"};
inline constexpr Setting<QByteArray> Passwords{"passwords"};
inline constexpr Setting<QByteArray> Snippets{"snippets"};
// The server list's collapsed groups, one name a line (ServerList).
inline constexpr Setting<QString> CollapsedGroups{"collapsedGroups"};
// Where the server list window was: its content's x, y, width and height as a JSON list, so
// that it opens there again.
inline constexpr Setting<QByteArray> HostsFrame{"hostsFrame"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h), each with
// its default.
Table serverDefaults();

} // namespace Settings
