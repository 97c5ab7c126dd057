#pragma once

#include <QLatin1StringView>
#include <QString>

// The folders the file side makes right inside this instance's temporary folder
// (RuntimeDir::temporaryFolder()) for one item each, a drag's or a preview's: named by the
// prefix of their kind and a random tag, and removed only when they are such a folder, so that
// no path that merely looks like one, and no link, takes anything else with it.
namespace TemporaryFolders {

// A new folder's path in the temporary folder at temporary, not made yet.
QString named(const QString &temporary, QLatin1StringView prefix);

// Removes folder and everything in it when it is right inside this instance's temporary
// folder, named with prefix, and a folder itself, not a link to one; else nothing.
void remove(const QString &folder, QLatin1StringView prefix);

} // namespace TemporaryFolders
