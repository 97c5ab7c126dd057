#pragma once

#include "platform/Setting.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <type_traits>

class Defaults;

// The machinery of registered defaults. Each subsystem gives the rows of its own settings
// beside their descriptors, in its own folder; the application composes
// them into the table it registers at launch (app/ProductDefaults.h).
namespace Settings {

// Registered defaults as (key, value) rows.
using Table = QList<QPair<QString, QVariant>>;

// A setting's default as it is registered: in the form get() reads and set() writes.
template <typename T> QPair<QString, QVariant> row(const Setting<T> &setting)
{
    if constexpr (std::is_enum_v<T>)
        return {setting.key, QVariant(SettingText::encode(setting.fallback))};
    else if constexpr (std::is_same_v<T, QString>)
        return {setting.key, QVariant(QString(setting.fallback))};
    else
        return {setting.key, QVariant::fromValue(setting.fallback)};
}

// Registers the rows of table as the fallbacks of settings.
void registerDefaults(Defaults &settings, const Table &table);

} // namespace Settings
