#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

// The settings of the terminal windows and their panes: what a new window shows, reconnecting,
// cursor, scrollback, keys, links, passwords and snippets typed into a pane, bell and
// notifications, session logs. (The keep-alive of every connection is a server setting:
// model/ServerSettings.h.) Each key is spelled as every earlier version stored it; read and
// write them through Defaults::get(), set() and onChange().
namespace Settings {

enum class CursorChoice {
    BlinkBlock,
    SteadyBlock,
    BlinkBar,
    SteadyBar,
    BlinkUnderline,
    SteadyUnderline
};
enum class LinkClick { Modifier, Hover, Off };
enum class BellChoice { Sound, Visual, Both, None };
enum class WindowShows { Terminal, Both, Files };

std::span<const StoredText<CursorChoice>> storedTexts(CursorChoice);
std::span<const StoredText<LinkClick>> storedTexts(LinkClick);
std::span<const StoredText<BellChoice>> storedTexts(BellChoice);
std::span<const StoredText<WindowShows>> storedTexts(WindowShows);

// What a new terminal window shows (WindowState::opening): its terminal, its files beside
// it, or its files alone.
inline constexpr Setting<WindowShows> FilesOpenWith{"filesOpenWith", WindowShows::Terminal};
inline constexpr Setting<bool> AutoReconnect{"autoReconnect"};
// Seconds.
inline constexpr Setting<qint64> ReconnectDelay{"reconnectDelay", 5};
inline constexpr Setting<qint64> ReconnectAttempts{"reconnectAttempts", 5};
inline constexpr Setting<CursorChoice> CursorStyle{"cursorStyle", CursorChoice::BlinkBlock};
inline constexpr Setting<qint64> Scrollback{"scrollback", 10000};
inline constexpr Setting<bool> OptionAsMeta{"optionAsMeta", true};
inline constexpr Setting<bool> MouseReporting{"mouseReporting", true};
inline constexpr Setting<LinkClick> Links{"links", LinkClick::Modifier};
inline constexpr Setting<bool> PasswordEnter{"passwordEnter", true};
inline constexpr Setting<bool> SnippetEnter{"snippetEnter"};
inline constexpr Setting<bool> AskPassword{"askPassword", true};
inline constexpr Setting<bool> CopyOnSelect{"copyOnSelect"};
inline constexpr Setting<bool> AskMultilinePaste{"askMultilinePaste", true};
inline constexpr Setting<bool> MacShortcuts{"macShortcuts", true};
inline constexpr Setting<BellChoice> BellStyle{"bellStyle", BellChoice::Sound};
inline constexpr Setting<bool> NotifyBell{"notifyBell", true};
inline constexpr Setting<bool> NotifyServer{"notifyServer", true};
inline constexpr Setting<bool> NotifyOnlyAway{"notifyOnlyAway", true};
inline constexpr Setting<bool> LogSessions{"logSessions"};
inline constexpr Setting<QString> LogDirectory{"logDirectory", "~/Documents/Quillmere"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h), each with
// its default.
Table terminalDefaults();

} // namespace Settings
