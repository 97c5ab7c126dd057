#pragma once

#include <QByteArray>
#include <QStringList>

// Remote paths dragged from the file panel: the drag carries them under the application's
// own type, NUL-separated (a path can hold any other character).
namespace RemotePaths {
inline constexpr char MimeType[] = "app.quillmere.remote-path";
QByteArray encode(const QStringList &paths);
QStringList decode(const QByteArray &data);
} // namespace RemotePaths
