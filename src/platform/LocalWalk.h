#pragma once

#include <atomic>

// The walk of a local folder tree by descriptor: each folder is opened from the one above it
// with O_NOFOLLOW, so that nothing below the folder walked is reached through a link, and its
// names are read whole before the first is visited, so that a visitor may change the folder.
// The visitor decides what it records, which folders it enters and how deep: the walk itself
// has no bound. Blocking: run it off the main thread.
namespace LocalWalk {

enum class Next {
    Pass,  // on to the next item
    Enter, // walk this folder now, then go on with the next item
    Stop,  // end the whole walk
};

class Visitor {
public:
    virtual ~Visitor() = default;
    // An item of the folder open as `folder`, by the bytes of its name ("." and ".." never
    // come). Enter on an item that is no folder (or a link to one) is a failure to open it.
    virtual Next item(int folder, const char *name) = 0;
    // The folder being walked (the first one, or the one last entered) could not be opened or
    // read to its end, for the reason `error` (an errno value): its items were not visited, or
    // only those read before. The walk goes on unless this returns false.
    virtual bool failed(int error)
    {
        (void)error;
        return true;
    }
    // The folder last entered is done with: after its items, or after failed().
    virtual void left() {}
};

// Walks the folder open as `folder` (which stays open) and every folder the visitor enters.
// False when the walk was stopped: by `*stop` turning true (read before each folder and each
// item), by Stop, or by failed() returning false.
bool walk(int folder, Visitor &visitor, const std::atomic_bool *stop = nullptr);

} // namespace LocalWalk
