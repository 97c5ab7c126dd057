#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Defaults;

// The table of registered settings defaults that every part of the application falls back
// on, in the order it is built. Its keys are the constants of model/PrefKeys.h.
namespace Prefs {

using Table = QList<QPair<QString, QVariant>>;

// Built from the settings as they are: the default of "serverColor" depends on the older
// key "colorFrame", which is read but never written or removed.
Table defaults(const Defaults &settings);
// Registers defaults(settings) as the fallbacks of settings.
void registerDefaults(Defaults &settings);

} // namespace Prefs
