#pragma once

#include <QString>
#include <optional>

// The one place that names the OpenSSH client programs. The product has no ssh settings of
// its own: the user's ssh configuration applies. Tests point these at wrapper scripts that
// add the fixture's client configuration.
namespace OpenSSH {
QString ssh();
QString sftp();
void setPrograms(const QString &ssh, const QString &sftp);
// The program ssh runs to ask the user a question (SSH_ASKPASS): this executable, which
// answers in its askpass mode; empty when its path is unknown. Tests point it elsewhere.
QString askpass();
void setAskpass(const QString &program);

// The longest ControlPath ssh can listen at: it binds "<path>.<16 random characters>" first,
// and a socket address holds at most 107 bytes and a NUL.
inline constexpr qsizetype maxControlPathBytes = 90;

// A file path written as the value of an `-o Key=value` option of ControlPath or
// IdentityAgent. ssh reads the value like a configuration line (blanks split, quotes and
// backslashes are syntax) and then expands `%` tokens and `${VAR}`: every `%` is doubled,
// backslashes are escaped, and a value with blanks, quotes or `#` is put in double quotes.
// Nothing when no writing gives back the path: it holds a `"` or a literal `${`, which ssh
// has no escape for.
std::optional<QString> pathOption(const QString &path);

// Why ssh can't use `path` as its ControlPath (too long, or not writable as an option
// value); empty when it can.
QString controlPathError(const QString &path);
} // namespace OpenSSH
