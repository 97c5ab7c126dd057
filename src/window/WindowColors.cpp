/*
 * Decides light or dark and the band colour from the server's own settings first, then the general
 * ones. Switching server colours off overrides both the scheme and the band, but not themeDark(),
 * which keeps following the theme.
 */
#include "window/WindowColors.h"

#include "kit/AppearanceSettings.h"
#include "model/Host.h"
#include "model/Theme.h"
#include "platform/Defaults.h"

namespace {

bool isDarkBackground(const QString &background)
{
    const Channels c = Colors::rgb(background);
    // Weighted brightness, as the eye is most sensitive to green: with channels of 0-255, pure
    // blue gives about 29 and is dark, pure green about 150 and is light.
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 128;
}

bool colorOff(const Defaults &settings)
{
    return settings.get(Settings::ServerColor) == Settings::ServerColorPlace::Off;
}

} // namespace

namespace WindowColors {

bool themeDark(const Host &server, const Defaults &settings)
{
    const QString name = server.theme.isEmpty() ? settings.get(Settings::Theme) : server.theme;
    return isDarkBackground(Theme::named(name, Theme::custom(settings)).background);
}

bool schemeDark(const Host &server, const Defaults &settings, bool appDark)
{
    return colorOff(settings) ? appDark : themeDark(server, settings);
}

QColor bandColor(const Host &server, const Defaults &settings, bool dark, const QColor &background)
{
    if (colorOff(settings))
        return background;
    const std::optional<QColor> accent = server.accentColor(dark);
    return accent ? Host::titleBarTint(*accent, background) : background;
}

} // namespace WindowColors
