#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Defaults;
class HostStore;
class QColor;
struct Theme;

// The user's colour themes as the Appearance pane and its theme rows change them: each
// operation reads the stored list, changes it and stores it whole, and moves "theme" and the
// servers along where a name changes. Main thread only.
namespace ThemeList {

// The colour of a theme a colour well edits.
struct ColorField {
    enum Kind { Background, Foreground, Ansi };
    Kind kind = Background;
    int index = 0; // of the ANSI colour, 0 to 15

    bool operator==(const ColorField &) const = default;
};

// Adds a copy of the theme that is on, named "<its name> custom" (or the first free name after
// it), and turns it on. Returns the new name.
QString addCopy(Defaults &settings);

// The theme name a colour file gives: its name without the last extension, control characters
// as spaces; a name that is only an extension (".itermcolors") is kept whole.
QString nameForFile(const QString &path);

// What an import did.
struct ImportResult {
    QStringList added;  // the themes' names, in order
    QStringList failed; // the file names (with extension) that gave no theme, in order

    bool operator==(const ImportResult &) const = default;
};

// The largest colour file read; a property list of 18 colours is a few kilobytes.
inline constexpr qint64 MaxImportBytes = 1024 * 1024;

// Imports colour files in the given order: each file that is a regular file of at most
// MaxImportBytes and reads as an iTerm colour file is added under a free name and turned on,
// so that the last good one is on at the end; the others are failed.
ImportResult importFiles(Defaults &settings, const QStringList &paths);
// The footer's message for the failed file names, none when nothing failed; the names are
// escaped for the footer's inline Markdown.
QString importMessage(const QStringList &failed);

// Renames the stored theme `from` to `typed` without surrounding spaces and tabs, moving
// "theme" and the servers along. Refused (nothing changes) when that is empty or another
// theme's name. Returns the name the row shows afterwards: the new one, or `from`.
QString rename(Defaults &settings, HostStore &store, const QString &from, const QString &typed);

// Removes every stored theme named `name`; "theme" goes back to Dracula when it named it.
// Servers keep the name.
void remove(Defaults &settings, const QString &name);

// The colour `field` of `theme` as rrggbb; an ANSI colour a short list lacks is black.
QString color(const Theme &theme, ColorField field);
// Stores `color` (without its alpha) as the field of the first stored theme named `name`; a
// short ANSI list is filled up with black first. Returns false, changing nothing, when no
// stored theme has the name.
bool setColor(Defaults &settings, const QString &name, ColorField field, const QColor &color);

} // namespace ThemeList
