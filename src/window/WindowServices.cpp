#include "window/WindowServices.h"

#include "editor/SingleFiles.h"
#include "files/FileBrowser.h"
#include "platform/MainThread.h"
#include "sync/SyncListing.h"
#include "transfers/TransferQueue.h"

namespace {

// The browser's service of that class, when made already.
template <typename Service> Service *madeFor(FileBrowser &browser)
{
    return browser.findChild<Service *>(QString(), Qt::FindDirectChildrenOnly);
}

SingleFiles &singleFiles(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    if (SingleFiles *made = madeFor<SingleFiles>(browser))
        return *made;
    return *new SingleFiles(browser.session(), &browser);
}

} // namespace

BrowserServices WindowServices::forBrowsers(ClashQuestion::Handler askClash,
                                            ExternalEdits::ReplaceQuestion askReplace)
{
    return BrowserServices()
        .withTransfers(TransferQueue::maker(std::move(askClash)))
        .withSync(&sync)
        .withEditing(&editing)
        .withEdits(edits(std::move(askReplace)));
}

FileSync &WindowServices::sync(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    if (SyncListing *made = madeFor<SyncListing>(browser))
        return *made;
    auto *listing = new SyncListing(browser.session(), browser.settings(),
                                    TransferQueue::of(browser), &browser);
    browser.showReports(*listing);
    return *listing;
}

FileEditing &WindowServices::editing(FileBrowser &browser)
{
    return singleFiles(browser);
}

EditedServer WindowServices::editedServer(FileBrowser &browser)
{
    return {&browser.session(), browser.services().editing(browser), &browser.settings()};
}

BrowserServices::EditsMaker WindowServices::edits(ExternalEdits::ReplaceQuestion askReplace)
{
    return [askReplace = std::move(askReplace)](FileBrowser &browser) -> FileEdits & {
        QM_ASSERT_MAIN_THREAD();
        if (ExternalEdits *made = madeFor<ExternalEdits>(browser))
            return *made;
        auto *edits = new ExternalEdits(browser.session(), singleFiles(browser),
                                        TransferQueue::of(browser), askReplace, &browser);
        browser.showReports(*edits);
        return *edits;
    };
}
