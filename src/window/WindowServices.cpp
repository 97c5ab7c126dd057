#include "window/WindowServices.h"

#include "editor/SingleFiles.h"
#include "sync/SyncListing.h"
#include "transfers/TransferQueue.h"

BrowserServices WindowServices::forBrowsers(ClashQuestion::Handler askClash,
                                            ExternalEdits::ReplaceQuestion askReplace)
{
    return BrowserServices()
        .withTransfers(TransferQueue::maker(std::move(askClash)))
        .withSync(&SyncListing::of)
        .withEditing(&SingleFiles::of)
        .withEdits(ExternalEdits::maker(std::move(askReplace)));
}
