#include "panel/ui/SyncSheetOpener.h"

#include "files/FileBrowser.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "platform/Cancellation.h"
#include "remote/RemoteFailure.h"
#include "sync/ui/SyncSheet.h"

#include <QCoroTask>
#include <QPointer>

namespace {

// The browser's tree, while the browser is there (the sheet goes with its panel, and the panel
// with its browser; this covers the moment between).
QCoro::Task<SyncTree> browserTree(QPointer<FileBrowser> browser, QString below,
                                  const Cancellation *cancellation)
{
    if (!browser)
        throw RemoteFailure(SyncSheet::tr("The connection has closed."));
    QCoro::Task<SyncTree> listing = browser->syncEntries(std::move(below), cancellation);
    SyncTree tree = co_await listing;
    co_return tree;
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
        panel->startSync(
            [browser, plan, request] { browser->runSync(plan, request.local, request.server); });
    };
    return new SyncSheet(request, PanelRequests::serverTitle(browser->host()), std::move(scan),
                         std::move(run), requests.settings(), parent);
}
