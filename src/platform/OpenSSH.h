#pragma once

#include <QString>

// The one place that names the OpenSSH client programs. The product has no ssh settings of
// its own: the user's ssh configuration applies. Tests point these at wrapper scripts that
// add the fixture's client configuration.
namespace OpenSSH {
QString ssh();
QString sftp();
void setPrograms(const QString &ssh, const QString &sftp);
} // namespace OpenSSH
