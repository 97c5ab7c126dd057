#pragma once

#include "remote/RemoteFile.h"

#include <QList>
#include <QStringList>

class Defaults;

// The user's name filters: names matching one of the patterns in "filesFilters" are left out
// of the server lists while "filesHideFiltered" is on. A change of either is announced by
// NotificationHub::nameFiltersChanged.
namespace NameFilter {

// The rows without those whose name matches one of the user's patterns, when hiding is on
// and there is a pattern; otherwise the rows unchanged. Only patterns without "/" apply; the
// order of the kept rows stays.
QList<RemoteFile> shown(const QList<RemoteFile> &rows, const Defaults &settings);
// The rows without those whose name matches one of the patterns (activePatterns() of the
// settings): for work off the main thread, where the settings are not read.
QList<RemoteFile> kept(const QList<RemoteFile> &rows, const QStringList &patterns);
// The patterns of a filter text: split at commas and line breaks (LF, VT, FF, CR, NEL, the
// line and paragraph separators), trimmed of white space, trailing "/" removed, empty items
// dropped; in the order of the text.
QStringList patterns(const QString &text);
// The user's patterns that apply to names (hiding on, no "/" in them); empty when none do.
QStringList activePatterns(const Defaults &settings);
// Whether one pattern matches a relative path (or a single name), by fnmatch(3) with no
// flags on the bytes the names have. A pattern without "/" is tried on each component, so it
// matches a name at any depth; one with "/" (one leading "/" dropped) on each leading run of
// components, so it is anchored at the top: "build/out" matches "build/out/x" but not
// "src/build/out".
bool matches(const QString &pattern, const QString &path);
// Whether any of the patterns matches the relative path, as above; false for none.
bool matches(const QString &path, const QStringList &patterns);

} // namespace NameFilter
