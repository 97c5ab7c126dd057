#pragma once

#include <QString>
#include <QVariantMap>

// The version line of the About panel, from an information dictionary (see BuildInfo):
// "Version 2.1 (57)", or "Version 2.1" when the build is missing or the same as the version.
// An entry of any type other than text counts as missing.
namespace VersionLine {
inline constexpr char shortVersionKey[] = "CFBundleShortVersionString";
inline constexpr char buildKey[] = "CFBundleVersion";

QString text(const QVariantMap &info);
} // namespace VersionLine
