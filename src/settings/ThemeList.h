#pragma once

#include "model/Theme.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Defaults;
class HostStore;
class QColor;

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

// A colour file as read for an import: its file name (with extension), and the theme it gave,
// named by nameForFile() until it is added, or none.
struct ReadFile {
    QString fileName;
    std::optional<Theme> theme;
};
// Reads colour files, in the given order: each that is a regular file of at most
// MaxImportBytes and reads as an iTerm colour file gives a theme. Blocking; any thread.
QList<ReadFile> readFiles(const QStringList &paths);
// Adds the themes of read, in order, each under a free name (as Theme::freeName() gives it,
// with the names added before it taken), and turns the last one on; the files without a theme
// are failed. The list is stored once, whatever the number of files. Main thread.
ImportResult addRead(Defaults &settings, const QList<ReadFile> &read);
// From this many files on, the Appearance pane reads them off the main thread.
inline constexpr qsizetype ReadAsideFrom = 16;

// Imports colour files in the given order: readFiles(), then addRead().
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
