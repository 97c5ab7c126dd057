#pragma once

#include <QString>

// "~" and "~user" at the start of a path, as shells read them.
namespace TildePath {
QString expand(const QString &path);
// The home folder at the start of an absolute path written as "~".
QString abbreviate(const QString &path);
} // namespace TildePath
