#pragma once

#include "files/RemoteFile.h"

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
// The patterns of a filter text: split at commas and line breaks, trimmed, trailing "/"
// removed, empty items dropped.
QStringList patterns(const QString &text);
// The user's patterns that apply to names (hiding on, no "/" in them); empty when none do.
QStringList activePatterns(const Defaults &settings);
// For a pattern without "/": whether any component of the relative path matches it by
// fnmatch(3) with no flags.
bool matches(const QString &pattern, const QString &path);

} // namespace NameFilter
