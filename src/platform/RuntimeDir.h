#pragma once

#include <QString>

// The private folder for control sockets and temporary files: $XDG_RUNTIME_DIR when it is a
// private folder of ours, else <tmp>/quillmere-<uid>, created with mode 0700. A folder that
// another user can write, or that is not ours (another owner, a link, not a folder), is never
// used: another user could listen at a socket path in it, and ssh's multiplexing client
// hands the pane's terminal to whatever listens there.
namespace RuntimeDir {

struct Result {
    QString path;  // empty when refused
    QString error; // why it was refused
};

// The folder for this process (resolved once, then kept).
Result get();

// The rule itself, for tests: xdgRuntimeDir is the variable's value (empty when unset),
// tmpBase the folder that holds the fallback.
Result resolve(const QString &xdgRuntimeDir, const QString &tmpBase, uint uid);

// <base>/quillmere-<uid>: made with mode 0700 when missing, and made private again when it is
// ours but opened up; refused when it fails privateFolderError().
Result privateFolder(const QString &base, uint uid);

// The private folder under /tmp itself (not under TMPDIR, which may be long), for sockets
// whose path in the runtime folder would not fit.
Result shortFolder();

// The user's temporary folder of the application, $XDG_CACHE_HOME/Quillmere/tmp (~/.cache
// when unset), which every running instance of the user shares: staging, relay and drag
// folders go below it, never into the runtime folder (a small memory file system, and they
// can be gigabytes) nor into a folder other users share. It and the Quillmere folder that
// holds it are made with mode 0700 and refused unless they pass privateFolderError().
Result sharedTemporaryFolder();

// This instance's temporary folder: its own locked folder inside sharedTemporaryFolder()
// (InstanceFolders), so that the clean-up of another instance leaves its items alone.
Result temporaryFolder();

// Makes the folder at path with mode 0700 (the folders above it as needed), makes it private
// again when it is ours but opened up, and refuses it when it fails privateFolderError().
Result ownFolder(const QString &path, uint uid);

// Why `path` can't hold our sockets: not a real folder (a link, a file, missing), owned by
// another user, or writable by group or others. Empty when it can.
QString privateFolderError(const QString &path, uint uid);

} // namespace RuntimeDir
