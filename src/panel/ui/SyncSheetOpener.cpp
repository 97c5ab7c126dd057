#include "panel/ui/SyncSheetOpener.h"

#include "files/FileBrowser.h"
#include "files/FileSync.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "platform/Cancellation.h"
#include "remote/RemoteFailure.h"
#include "sync/ui/SyncSheet.h"

#include <QCoroTask>
#include <QPointer>

namespace {

// The browser's sync listing, while the browser is there (the sheet goes with its panel, and
// the panel with its browser; this covers the moment between); throws when the browser has
// gone or was made without one.
FileSync &listingOf(const QPointer<FileBrowser> &browser)
{
    if (!browser)
        throw RemoteFailure(SyncSheet::tr("The connection has closed."));
    FileSync *listing = browser->services().sync(*browser);
    if (!listing)
        throw RemoteFailure(SyncSheet::tr("Quillmere can't list this folder for a sync."));
    return *listing;
}

// The tree below an absolute server folder, as the browser's sync listing lists it.
QCoro::Task<SyncTree> browserTree(QPointer<FileBrowser> browser, QString below,
                                  const Cancellation *cancellation)
{
    QCoro::Task<SyncTree> listing = listingOf(browser).entries(std::move(below), cancellation);
    SyncTree tree = co_await listing;
    co_return tree;
}

// Carries the plan out through the browser's sync listing; without one, says on the browser's
// problem line that it can't transfer.
void runPlan(FileBrowser &browser, const SyncPlan &plan, const SyncRequest &request)
{
    if (FileSync *listing = browser.services().sync(browser))
        listing->run(plan, request.local, request.server);
    else
        browser.setProblem(SyncSheet::tr("Quillmere can't transfer files here."));
}

} // namespace

QDialog *SyncSheetOpener::open(PanelRequests &requests, const SyncRequest &request, QWidget *parent)
{
    const QPointer<FileBrowser> browser = requests.panel().browser();
    if (!browser)
        return nullptr;
    SyncComparison::ServerScan scan = [browser](QString below, const Cancellation *cancellation) {
        return browserTree(browser, std::move(below), cancellation);
    };
    const QPointer<PanelRequests> panel(&requests);
    SyncSheet::Run run = [panel, browser, request](const SyncPlan &plan) {
        if (!panel || !browser)
            return;
        // The drawer opens before the transfers are queued.
        panel->startSync([browser, plan, request] {
            if (browser)
                runPlan(*browser, plan, request);
        });
    };
    return new SyncSheet(request, PanelRequests::serverTitle(browser->host()), std::move(scan),
                         std::move(run), requests.settings(), parent);
}
