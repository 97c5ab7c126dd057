#pragma once

#include <QString>

// Text helpers for the commands the file side and the terminal send to a server.
namespace SFTP {

// A text as one word for a POSIX shell: unchanged when it is made only of characters that
// no shell treats specially, otherwise in single quotes (with ' written as '\'').
QString shellQuoted(const QString &text);

} // namespace SFTP
