#pragma once

#include <QString>
#include <memory>
#include <optional>

class Descriptor;

// The application's temporary folder belongs to the user, and every running instance of that
// user shares it (two desktop sessions run two instances). Each instance therefore keeps its
// temporary items in a folder of its own inside it, "instance-" and a random tag, locked
// (flock) for as long as the instance runs. The system drops the lock with the process, so a
// crashed instance leaves its folder unlocked. The clean-up removes the folders that no
// running instance holds, and never another instance's live copies.
namespace InstanceFolders {

// A folder of an instance, locked while its descriptor is open.
struct Held {
    QString path;
    std::shared_ptr<Descriptor> lock;
};

// Makes a new folder for an instance in base, mode 0700, and locks it: it gets its name only
// once locked, so that no clean-up takes it for a crashed instance's. None when it can't.
std::optional<Held> make(const QString &base);

// This process's folder in base: made on first use, and made anew when it has gone.
std::optional<QString> current(const QString &base);

// Lets go of this process's folder in base: it is removed when nothing is left in it, and
// unlocked either way (a later clean-up then takes what stayed). The next current() makes a
// new one.
void release(const QString &base);

// Removes from the folder at path every item whose name begins with "Quillmere-" or
// "quillmere-relay-" (a link goes, never what it leads to); other names stay. A folder that
// can't be listed loses nothing. Blocking.
void removeItems(const QString &path);

// Removes from base every instance folder that no running instance holds, one that a crash
// left half made (".making-instance-" and a tag) unless an instance is making its folder at
// that moment, and every item whose name begins with "Quillmere-" or "quillmere-relay-"
// (earlier releases kept their temporary items right in base). A folder that can't be listed
// loses nothing. Blocking.
void sweep(const QString &base);

} // namespace InstanceFolders
