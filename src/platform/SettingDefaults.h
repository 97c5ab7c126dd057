#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Defaults;

namespace Settings {

using Table = QList<QPair<QString, QVariant>>;

// The registered defaults, in the order they are built: the settings the user chooses in the
// settings window, each with its default (a setting without a registered default reads as the
// zero of its type while absent, unless its reader says otherwise), except that ServerColor is
// "title" when ColorFrame is stored as false and FilesDownloadFolder is the desktop's download
// folder (with "~" for the home folder).
Table defaults(const Defaults &settings);
// Registers defaults(settings) as the fallbacks of settings.
void registerDefaults(Defaults &settings);

} // namespace Settings
