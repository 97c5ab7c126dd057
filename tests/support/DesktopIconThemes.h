#pragma once

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

// What the platform leaves Qt's icon loader with on each kind of desktop before the
// application first asks it for an icon: its theme, its fallback theme and its icon folders.
// apply() puts the loader in that state, as a test on the offscreen platform would not be.
namespace DesktopIconThemes {

struct Desktop {
    const char *name;
    const char *theme;
    const char *fallback;
    bool iconFolders; // the system's and the user's, or only Qt's own
};

inline constexpr Desktop all[] = {
    // The offscreen and minimal platforms: no theme, no folder but Qt's own.
    {"no platform theme", "", "", false},
    // A window manager without a desktop session: Qt's generic theme.
    {"window manager only", "hicolor", "hicolor", true},
    {"GNOME", "Adwaita", "gnome", true},
    // A desktop that names a theme this machine lacks.
    {"theme not installed", "NoSuchTheme", "NoSuchTheme", true},
};

inline constexpr const Desktop &windowManagerOnly = all[1];

inline void apply(const Desktop &desktop)
{
    QStringList folders;
    if (desktop.iconFolders) {
        folders =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
    }
    folders << QStringLiteral(":/icons");
    QIcon::setThemeSearchPaths(folders);
    QIcon::setThemeName(QString::fromLatin1(desktop.theme));
    QIcon::setFallbackThemeName(QString::fromLatin1(desktop.fallback));
}

} // namespace DesktopIconThemes
