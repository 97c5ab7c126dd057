#pragma once

#include <QString>

// Paths as both the server and this system write them: names separated by "/".
namespace Paths {

// The folder and a relative part joined with one "/": none is added when the folder ends with
// one, so the root folder gives "/name", never "//name".
inline QString joined(const QString &folder, const QString &part)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + part : folder + QLatin1Char('/') + part;
}

} // namespace Paths
