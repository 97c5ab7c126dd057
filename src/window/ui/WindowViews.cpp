#include "window/ui/WindowViews.h"

#include "sync/ui/SyncSheetOpener.h"
#include "transfers/ui/TransfersDrawer.h"

PanelViews WindowViews::forPanels()
{
    return PanelViews()
        .withTransfers(&TransfersDrawer::views)
        .withSyncSheet(&SyncSheetOpener::open);
}
