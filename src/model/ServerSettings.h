#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

// The settings of the servers and their connections: where connections open, how they are kept
// alive, the key source of new servers, whether the server list shows their status, and the
// stored lists of servers, passwords, snippets and favourite folders. (The server list's own
// state is in app/ServerListSettings.h.) Each key is spelled as every earlier version stored
// it; read and write them through Defaults::get(), set() and onChange().
namespace Settings {

enum class OpenPlace { Window, Tab };

std::span<const StoredText<OpenPlace>> storedTexts(OpenPlace);

inline constexpr Setting<OpenPlace> OpenIn{"openIn", OpenPlace::Window};
// The keep-alive interval of every ssh connection, the terminals' and the file side's
// (Host::sshOptions), in seconds; 0 is off.
inline constexpr Setting<qint64> KeepAlive{"keepAlive", 30};
// A key of Host::agents; empty for the user's own ssh setup.
inline constexpr Setting<QString> DefaultAgent{"defaultAgent"};
inline constexpr Setting<bool> ShowStatus{"showStatus", true};
// JSON lists kept by HostStore.
inline constexpr Setting<QByteArray> Hosts{"hosts"};
inline constexpr Setting<QByteArray> Passwords{"passwords"};
inline constexpr Setting<QByteArray> Snippets{"snippets"};
inline constexpr Setting<QByteArray> Favorites{"favorites"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h), each with
// its default.
Table serverDefaults();

} // namespace Settings
