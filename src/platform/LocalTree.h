#pragma once

#include <QByteArray>
#include <vector>

// The removal of a local tree by descriptor: each folder is opened from the one above it with
// O_NOFOLLOW, and its items are examined and removed relative to it (fstatat, unlinkat).
// A link anywhere in the tree is removed as a link, never followed, and a folder moved while
// the removal runs is not reached again through its old path. Blocking: run it off the main
// thread where the tree may be large.
namespace LocalTree {

// Folders deeper than this below the item removed are left as they are: the walk holds one
// descriptor per level, and no tree this application makes is nearly so deep.
constexpr int MaxDepth = 256;

// Removes the item at path (its exact bytes) and everything in it; a read-only folder is given
// to its owner first, so that it loses its items. A path that is empty, names "/", "." or
// "..", or holds a NUL (which every system call reads as the shorter path before it, a folder
// above the one meant) removes nothing. False when anything stayed.
bool remove(const QByteArray &path);

// The same for the item name in the folder open as folder.
bool removeAt(int folder, const char *name);

// Adds to found the names in the folder open as folder, without "." and ".."; false when it
// can't be read to its end (found then holds the names read before, and error, where given,
// the reason as an errno value).
bool names(int folder, std::vector<QByteArray> &found, int *error = nullptr);

} // namespace LocalTree
