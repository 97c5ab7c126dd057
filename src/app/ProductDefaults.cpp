/*
 * Joins the subsystems' rows into one table and passes it to the two-argument registerDefaults.
 * Only the appearance rows are given the settings object, and the table is complete before
 * registration begins.
 */
#include "app/ProductDefaults.h"

#include "files/FilesSettings.h"
#include "kit/AppSettings.h"
#include "kit/AppearanceSettings.h"
#include "model/ServerSettings.h"
#include "terminal/TerminalSettings.h"
#include "transfers/TransferSettings.h"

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
