#include "kit/ui/Symbols.h"

#include "kit/ui/SymbolIconEngine.h"

#include <QHash>
#include <QStandardPaths>

namespace {
// A freedesktop icon name, or the path of one of our own drawings (":/symbols/...").
using Source = const char *;

// Symbol name -> icon. Filled and outlined variants share a freedesktop icon where the theme
// has only one; where the difference carries a state (a drawer open or closed, a filter on or
// off) both have drawings of their own.
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> map = [] {
        const std::pair<Source, Source> entries[] = {
            // Application and menu items
            {"gearshape", "emblem-system-symbolic"},
            {"gearshape.fill", "emblem-system-symbolic"},
            {"info.circle", "help-about-symbolic"},
            {"power", "system-shutdown-symbolic"},
            {"magnifyingglass", "edit-find-symbolic"},
            {"xmark.app", "window-close-symbolic"},
            {"bell.slash", "notifications-disabled-symbolic"},
            {"bell.fill", ":/symbols/bell.svg"},
            {"eject", "media-eject-symbolic"},
            {"bubbles.and.sparkles", "edit-clear-symbolic"},
            {"cup.and.saucer", ":/symbols/cup.svg"},
            {"cup.and.saucer.fill", ":/symbols/cup.svg"},
            {"rectangle.3.group", "view-grid-symbolic"},
            {"macwindow", ":/symbols/window.svg"},
            {"square.grid.3x3", "view-app-grid-symbolic"},
            {"square.grid.3x3.fill", "view-app-grid-symbolic"},
            {"questionmark.circle", "help-browser-symbolic"},
            // Settings panes
            {"hand.raised.fill", ":/symbols/hand.svg"},
            {"command", "preferences-desktop-keyboard-shortcuts-symbolic"},
            {"display", "video-display-symbolic"},
            {"keyboard", "input-keyboard-symbolic"},
            {"computermouse.fill", "input-mouse-symbolic"},
            {"cursorarrow", ":/symbols/cursor.svg"},
            {"speaker.wave.2.fill", "audio-volume-high-symbolic"},
            {"dock.rectangle", ":/symbols/dock.svg"},
            {"music.note", "audio-x-generic-symbolic"},
            {"person.crop.circle.fill", "avatar-default-symbolic"},
            {"calendar", "x-office-calendar-symbolic"},
            {"checklist", ":/symbols/checklist.svg"},
            {"note.text", "text-x-generic-symbolic"},
            {"photo.on.rectangle", "image-x-generic-symbolic"},
            {"map.fill", ":/symbols/map.svg"},
            {"message.fill", ":/symbols/message.svg"},
            {"cloud.sun.fill", "weather-few-clouds-symbolic"},
            {"sparkles", ":/symbols/sparkles.svg"},
            {"paintpalette.fill", "preferences-color-symbolic"},
            {"lock.fill", "changes-prevent-symbolic"},
            // Windows, toolbars and lists
            {"terminal", "utilities-terminal-symbolic"},
            {"folder", "folder-symbolic"},
            {"folder.fill", "folder-symbolic"},
            {"doc", "text-x-generic-symbolic"},
            {"server.rack", "network-server-symbolic"},
            {"laptopcomputer", "computer-symbolic"},
            {"house", "user-home-symbolic"},
            {"plus", "list-add-symbolic"},
            {"star", ":/symbols/star.svg"},
            {"star.fill", "starred-symbolic"},
            {"key.fill", "dialog-password-symbolic"},
            {"speaker.slash", "audio-volume-muted-symbolic"},
            {"chevron.down", "pan-down-symbolic"},
            {"chevron.up", "pan-up-symbolic"},
            {"chevron.left", "pan-start-symbolic"},
            {"chevron.right", "pan-end-symbolic"},
            {"textformat.size.smaller", "zoom-out-symbolic"},
            {"textformat.size.larger", "zoom-in-symbolic"},
            {"rectangle.split.2x1", "view-dual-symbolic"},
            {"dot.radiowaves.left.and.right", ":/symbols/radiowaves.svg"},
            {"chevron.left.forwardslash.chevron.right", ":/symbols/code.svg"},
            {"bolt.horizontal", ":/symbols/bolt.svg"},
            {"arrow.turn.down.right", ":/symbols/arrow-turn-down-right.svg"},
            {"arrow.up.right", ":/symbols/arrow-up-right.svg"},
            {"arrow.up.forward.square", ":/symbols/arrow-up-forward-square.svg"},
            {"arrow.clockwise", "view-refresh-symbolic"},
            {"arrow.clockwise.circle.fill", "view-refresh-symbolic"},
            {"link.circle.fill", "insert-link-symbolic"},
            {"ellipsis.circle", "view-more-horizontal-symbolic"},
            {"xmark", "window-close-symbolic"},
            {"xmark.circle", ":/symbols/xmark-circle.svg"},
            {"xmark.circle.fill", ":/symbols/xmark-circle-fill.svg"},
            {"exclamationmark.triangle", "dialog-warning-symbolic"},
            {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
            {"exclamationmark.circle.fill", "dialog-error-symbolic"},
            {"person.crop.circle.badge.exclamationmark", ":/symbols/person-exclamation.svg"},
            {"line.3.horizontal.decrease", ":/symbols/filter.svg"},
            {"line.3.horizontal.decrease.circle", ":/symbols/filter-circle.svg"},
            {"line.3.horizontal.decrease.circle.fill", ":/symbols/filter-circle-fill.svg"},
            {"checkmark.circle", ":/symbols/checkmark-circle.svg"},
            {"checkmark.circle.fill", ":/symbols/checkmark-circle-fill.svg"},
            {"plus.circle.fill", ":/symbols/plus-circle-fill.svg"},
            {"minus.circle", ":/symbols/minus-circle.svg"},
            {"notequal.circle.fill", ":/symbols/notequal-circle-fill.svg"},
            {"arrow.up.circle", ":/symbols/arrow-up-circle.svg"},
            {"arrow.up.circle.fill", ":/symbols/arrow-up-circle-fill.svg"},
            {"arrow.down.circle", ":/symbols/arrow-down-circle.svg"},
            {"arrow.down.circle.fill", ":/symbols/arrow-down-circle-fill.svg"},
            {"arrow.up.arrow.down.circle", ":/symbols/arrow-up-down-circle.svg"},
            {"arrow.up.arrow.down.circle.fill", ":/symbols/arrow-up-down-circle-fill.svg"},
            {"pause.circle", "media-playback-pause-symbolic"},
            {"stop.circle.fill", "media-playback-stop-symbolic"},
        };
        QHash<QString, QString> result;
        for (const auto &[name, source] : entries)
            result.insert(QString::fromLatin1(name), QString::fromLatin1(source));
        return result;
    }();
    return map;
}

// The icon folders of the system and the user (".../share/icons"), found once.
const QStringList &iconFolders()
{
    static const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    return folders;
}

// The desktop's icon theme is asked first; Adwaita, whose symbolic icons cover the map and
// which the install scripts put in place, is always the fallback. A desktop session names a
// theme of its own and a fallback that may not be installed ("gnome"); a bare window manager
// leaves Qt's generic theme, which names "hicolor" (no symbolic icons) as both; with no
// platform theme at all (offscreen, minimal) there is no theme and no icon folder. Checked
// before every lookup (it costs little), so the fallback holds whatever sets a theme later.
void prepareTheme()
{
    const QString adwaita = QStringLiteral("Adwaita");
    bool changed = false;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder : iconFolders()) {
        if (!paths.contains(folder)) {
            paths << folder;
            changed = true;
        }
    }
    if (QIcon::fallbackThemeName() != adwaita) {
        QIcon::setFallbackThemeName(adwaita);
        changed = true;
    }
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(adwaita);
    // Setting the folders also makes icons made earlier look themselves up again.
    if (changed)
        QIcon::setThemeSearchPaths(paths);
}

QIcon sourceIcon(const QString &name)
{
    const auto found = table().constFind(name);
    if (found == table().constEnd())
        return {};
    const QString &source = found.value();
    if (source.startsWith(QLatin1Char(':')))
        return QIcon(source);
    prepareTheme();
    return QIcon::fromTheme(source);
}

QIcon tinted(const QString &name, std::optional<QColor> tint)
{
    const QIcon source = sourceIcon(name);
    if (source.isNull())
        return {};
    return QIcon(new SymbolIconEngine(source, std::move(tint)));
}
} // namespace

namespace Symbols {
QIcon icon(const QString &name)
{
    return tinted(name, std::nullopt);
}

QIcon icon(const QString &name, const QColor &tint)
{
    return tinted(name, tint);
}

bool known(const QString &name)
{
    return table().contains(name);
}

QStringList names()
{
    QStringList result = table().keys();
    result.sort();
    return result;
}
} // namespace Symbols
