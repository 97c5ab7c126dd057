#include "app/ProductDefaults.h"

#include "platform/AppSettings.h"
#include "platform/AppearanceSettings.h"
#include "platform/FilesSettings.h"
#include "platform/ServerSettings.h"
#include "platform/TerminalSettings.h"
#include "platform/TransferSettings.h"

namespace Settings {

Table defaults(const Defaults &settings)
{
    Table table = appearanceDefaults(settings);
    table << serverDefaults() << terminalDefaults() << appDefaults() << filesDefaults()
          << transferDefaults();
    return table;
}

void registerDefaults(Defaults &settings)
{
    registerDefaults(settings, defaults(settings));
}

} // namespace Settings
