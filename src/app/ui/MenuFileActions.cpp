#include "app/ui/MenuFileActions.h"

#include "model/HostStore.h"

namespace MenuFileActions {

void saveOutput(const std::optional<FocusedTerminal> &terminal)
{
    Q_UNUSED(terminal);
}

void importSSHConfig(HostStore &store)
{
    Q_UNUSED(store);
}

void exportBackup(HostStore &store)
{
    Q_UNUSED(store);
}

void importBackup(HostStore &store)
{
    Q_UNUSED(store);
}

} // namespace MenuFileActions
