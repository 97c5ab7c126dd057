#pragma once

#include <QString>

// Starting the application at login: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/app.quillmere.desktop, that starts this executable. Nothing is
// kept in memory; every call reads the file again.
namespace LoginItem {

// Where the entry lives.
QString entryPath();

// Whether login starts this program: the entry exists, is a desktop entry that starts this
// executable, and is not Hidden=true. A file there that cannot be read, or that starts
// something else, reads as off.
bool isOn();
// Always false: the desktop asks no approval for an autostart entry.
bool waitsForApproval();
// Writes the entry (atomically, replacing whatever is there) or removes it. A failure is
// logged; isOn() tells what came of it.
void set(bool on);
// Writes the entry again when it is on, so that it starts this executable as it is now.
void registerAgain();

} // namespace LoginItem
