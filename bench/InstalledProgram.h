#pragma once

#include <QString>
#include <optional>

// /usr/bin/<package>, installed with apt-get (as root, like the fixture) when it is missing;
// none when it can't be had. One try per program run.
std::optional<QString> installedProgram(const QString &package);
