#pragma once

#include <QString>

// The private folder for control sockets and temporary files: $XDG_RUNTIME_DIR when set,
// else <tmp>/quillmere-<uid>, created with mode 0700. An existing folder of that name that
// is not ours (another owner, a link, not a folder) is refused: a socket placed in it could
// be reached or replaced by another user.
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

} // namespace RuntimeDir
