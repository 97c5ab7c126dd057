#pragma once

#include <QByteArray>

// Moving an item, named by its path's bytes, to a path that must be free: it never replaces
// anything, even where the file system can't rename without replacing.
namespace FreeMove {

// EEXIST when the target is taken, 0 when moved, else the system's error number. A read-only
// folder moves too, and keeps its mode.
int move(const QByteArray &source, const QByteArray &target);

// The same to the entry targetName of the folder open at targetFolder (a descriptor, or
// AT_FDCWD for a path), so that the item lands in the very folder that was opened even when
// another one takes its path meanwhile.
int move(const QByteArray &source, int targetFolder, const QByteArray &targetName);

} // namespace FreeMove
