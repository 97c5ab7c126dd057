/*
 * Hands a table of setting rows to Defaults as a hash; when a key repeats, its last row wins.
 */
#include "platform/SettingDefaults.h"

#include "platform/Defaults.h"

namespace Settings {

void registerDefaults(Defaults &settings, const Table &table)
{
    QVariantHash fallbacks;
    fallbacks.reserve(table.size());
    for (const auto &[key, value] : table)
        fallbacks.insert(key, value);
    settings.registerDefaults(fallbacks);
}

} // namespace Settings
