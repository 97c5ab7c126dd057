#pragma once

#include <QString>

// Where a folder chooser for a stored folder starts: the stored folder with "~" expanded, else
// the nearest folder above it that exists (a folder may be made at its first use), else the
// home folder.
QString folderStart(const QString &stored);
