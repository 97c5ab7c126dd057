#pragma once

#include <QColor>

class Defaults;
struct Host;

// The colour decisions of a terminal window over its server and the settings: whether its
// scheme and its terminal area are dark, and the colour of its title band.
namespace WindowColors {

// The terminal area's theme (the server's, else the "theme" setting) has a dark background.
bool themeDark(const Host &server, const Defaults &settings);
// The window's scheme: the theme's, or the application's (appDark) with "serverColor" "off".
bool schemeDark(const Host &server, const Defaults &settings, bool appDark);
// The title band's colour over background, the window colour of the scheme: the server's
// tint, or background itself with "serverColor" "off" or for a server without a colour.
QColor bandColor(const Host &server, const Defaults &settings, bool dark, const QColor &background);

} // namespace WindowColors
