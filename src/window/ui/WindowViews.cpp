#include "window/ui/WindowViews.h"

#include "panel/ui/SyncSheetOpener.h"
#include "transfers/ui/TransfersDrawer.h"

PanelViews WindowViews::forPanels()
{
    return PanelViews()
        .withTransfers(&TransfersDrawer::views)
        .withSyncSheet(&SyncSheetOpener::open);
}
