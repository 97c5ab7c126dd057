#include "window/WindowServices.h"

#include "editor/ExternalEdits.h"
#include "editor/SingleFiles.h"
#include "sync/SyncListing.h"
#include "transfers/TransferQueue.h"

BrowserServices WindowServices::forBrowsers()
{
    return BrowserServices()
        .withTransfers(&TransferQueue::of)
        .withSync(&SyncListing::of)
        .withEditing(&SingleFiles::of)
        .withEdits(&ExternalEdits::of);
}
