#pragma once

#include <QString>

// Starting the application again once this process has ended: a shell that waits for the
// process id to be gone (checking every 0.1 s) and then runs the executable in its place.
// The executable and the process id reach the script as its arguments, never inside its
// text. The shell is detached: it outlives this process.
namespace Relaunch {

// Throws ProgramRunner::Failure when the shell cannot start. pid 0 means this process.
void startAfterExit(const QString &executable, qint64 pid = 0);

} // namespace Relaunch
