#pragma once

#include "platform/Setting.h"
#include "platform/SettingDefaults.h"

#include <QByteArray>
#include <QString>
#include <span>

class Defaults;

// The settings of the look of the terminals and windows: theme, font, server colour, opacity, light
// or dark. (The user's own themes are kept with Theme: model/Theme.h.) Each key is spelled as
// every earlier version stored it; read and write them through Defaults::get(), set() and
// onChange().
namespace Settings {

enum class ServerColorPlace { Frame, Title, Off };
enum class Scheme { System, Light, Dark };

std::span<const StoredText<ServerColorPlace>> storedTexts(ServerColorPlace);
std::span<const StoredText<Scheme>> storedTexts(Scheme);

inline constexpr Setting<QString> Theme{"theme", "Dracula"};
// Empty: the system's monospaced font.
inline constexpr Setting<QString> FontFamily{"fontFamily"};
inline constexpr Setting<double> FontSize{"fontSize", 13.0};
// The registered default follows ColorFrame. Only "frame" draws the frame and only "off"
// leaves the title bar untinted, so any other text shows the colour in the title bar.
inline constexpr Setting<ServerColorPlace> ServerColor{"serverColor", ServerColorPlace::Frame,
                                                       ServerColorPlace::Title};
inline constexpr Setting<double> Opacity{"opacity", 1.0};
inline constexpr Setting<bool> Blur{"blur", true};
inline constexpr Setting<double> LineSpacing{"lineSpacing", 1.0};
inline constexpr Setting<Scheme> Appearance{"appearance", Scheme::System};
// The older switch for the coloured frame: read for the registered default of ServerColor,
// never written or removed.
inline constexpr Setting<bool> ColorFrame{"colorFrame"};

// The rows of these settings in the registered defaults (app/ProductDefaults.h): each with
// its default, except that ServerColor is "title" when ColorFrame is stored as false.
Table appearanceDefaults(const Defaults &settings);

} // namespace Settings
