#pragma once

// Process-wide protection of the secrets this application handles (login, master and server
// passwords), as password-handling desktop programs do: applied first thing in main().
namespace ProcessHardening {

// Marks the process not dumpable: no core file is written, and processes of the same user
// cannot attach to it with ptrace or read its memory through /proc (only root can). This
// also hides /proc/<pid>/environ and the other owner-only /proc files from the user's own
// tools. Programs we start are not affected: exec makes them dumpable again. Returns false
// when the kernel refused.
bool apply();

} // namespace ProcessHardening
