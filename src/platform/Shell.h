#pragma once

#include <QString>

// Text for POSIX shell scripts and command lines that a server's shell reads.
namespace Shell {

// A text as one word for a POSIX shell: unchanged when it is made only of characters that
// no shell treats specially, otherwise in single quotes (with ' written as '\'').
QString quoted(const QString &text);

} // namespace Shell
