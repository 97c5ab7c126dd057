#pragma once

#include <QLatin1StringView>
#include <QString>

// The folders the file side makes right inside this instance's temporary folder
// (RuntimeDir::temporaryFolder()) for one item each, a drag's or a preview's: named by the
// prefix of their kind and a random tag, and removed only when they are such a folder, so that
// no path that merely looks like one, and no link, takes anything else with it.
namespace TemporaryFolders {

// The prefix of the folder a dragged server item is delivered into.
inline constexpr QLatin1StringView DragPrefix{"Quillmere-drag-"};

// A new folder's path in the temporary folder at temporary, not made yet.
QString named(const QString &temporary, QLatin1StringView prefix);

// Removes folder and everything in it when it is right inside this instance's temporary
// folder, named with prefix, and a folder itself, not a link to one; else nothing.
void remove(const QString &folder, QLatin1StringView prefix);

// Removes the one drag folder that holds a delivered item, given the item's local path;
// nothing unless that is a drag folder right inside this instance's temporary folder.
void removeDragFolder(const QString &deliveredPath);
// At quit: removes every item of this instance's temporary folder whose name begins with
// "Quillmere-" or "quillmere-relay-" (a link itself, never what it leads to; nothing when the
// folder can't be listed) and lets go of the folder; then removes the folders of instances no
// longer running, never another running instance's (InstanceFolders::sweep).
void removeDragFolders();

} // namespace TemporaryFolders
