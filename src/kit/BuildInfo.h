#pragma once

#include <QString>
#include <QVariantMap>

// Constants of this build, set when the build was configured.
namespace BuildInfo {
// The application's version ("0.1.0").
QString version();
// The build number (the commit count of the source tree, or the one given to the build);
// empty when there is none.
QString buildNumber();
// The information dictionary: the version under "CFBundleShortVersionString" and the build
// number under "CFBundleVersion" (left out when there is none).
QVariantMap dictionary();
} // namespace BuildInfo
