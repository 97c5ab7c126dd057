/*
 * Makes the file services of a server's browser on demand and finds them again among the browser's
 * direct children, so no separate registry is kept. The sync listing and the external edits both
 * get their queue through queue(), and so share it with the browser's transfers. The editors and
 * the external edits likewise share one SingleFiles. Makers that need a question for the user are
 * lambdas carrying it; the others are plain functions.
 */
#include "window/WindowServices.h"

#include "editor/SingleFiles.h"
#include "files/BrowserPanels.h"
#include "files/FileBrowser.h"
#include "files/ServerChanges.h"
#include "platform/MainThread.h"
#include "sync/SyncListing.h"
#include "transfers/ShownServer.h"
#include "transfers/TransferQueue.h"

#include <QCoroTask>

namespace {

// The browser's service of that class, when made already.
template <typename Service> Service *madeFor(FileBrowser &browser)
{
    // The empty name matches children of any name. Looking at direct children only keeps out an
    // object of the same class nested deeper in the browser.
    return browser.findChild<Service *>(QString(), Qt::FindDirectChildrenOnly);
}

// A server's browser as its transfers see it.
class BrowserShown final : public ShownServer {
public:
    explicit BrowserShown(FileBrowser &browser) : m_browser(browser), m_id(browser.id())
    {
        // The browser's signals are relayed as this object's own, so the queue can follow the
        // browser through ShownServer alone.
        connect(&browser, &FileBrowser::statusChanged, this, &ShownServer::statusChanged);
        connect(&browser, &FileBrowser::loadingChanged, this, &ShownServer::loadingChanged);
        connect(&browser, &FileBrowser::closing, this, &ShownServer::closing);
    }

    bool isReady() const override { return m_browser.status() == FileBrowser::Status::ready(); }
    QCoro::Task<void> reconnect() override { return m_browser.reconnect(); }
    bool isLoading() const override { return m_browser.loading(); }
    // Compares the browser itself, not just its id: when the lookup gives another browser for the
    // same id, or none, this one does not count as shown.
    bool isShown() const override { return BrowserPanels::of(m_id) == &m_browser; }
    QString folder() const override { return m_browser.path(); }
    QList<RemoteFile> rows() const override { return m_browser.files(); }
    QHash<QString, QList<RemoteFile>> expanded() const override { return m_browser.children(); }
    QString pathOf(const RemoteFile &row) const override { return m_browser.remotePath(row); }
    QCoro::Task<void> copy(QStringList paths, QString folder) override
    {
        return ServerChanges(m_browser).copy(std::move(paths), std::move(folder));
    }

private:
    FileBrowser &m_browser;
    const QUuid m_id;
};

// The browser's queue, made on first use with askClash, when the browser starts showing what
// it reports.
TransferQueue &madeQueue(FileBrowser &browser, ClashQuestion::Handler askClash)
{
    QM_ASSERT_MAIN_THREAD();
    // An existing queue keeps the question it was made with; the askClash passed now is ignored.
    if (TransferQueue *made = madeFor<TransferQueue>(browser))
        return *made;
    auto *queue = new TransferQueue(browser.session(), browser.settings(),
                                    new BrowserShown(browser), std::move(askClash), &browser);
    browser.showReports(*queue);
    return *queue;
}

SingleFiles &singleFiles(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    // Both editing() and the edits maker come through here, so whichever runs first makes the
    // object and the other gets the same one.
    if (SingleFiles *made = madeFor<SingleFiles>(browser))
        return *made;
    return *new SingleFiles(browser.session(), &browser);
}

} // namespace

BrowserServices WindowServices::forBrowsers(ClashQuestion::Handler askClash,
                                            ExternalEdits::ReplaceQuestion askReplace)
{
    return BrowserServices()
        .withTransfers(transfers(std::move(askClash)))
        .withSync(&sync)
        .withEditing(&editing)
        .withEdits(edits(std::move(askReplace)));
}

BrowserServices::TransfersMaker WindowServices::transfers(ClashQuestion::Handler askClash)
{
    return [askClash = std::move(askClash)](FileBrowser &browser) -> FileTransfers & {
        // Copied, not moved: the maker can be called for several browsers, and each new queue
        // needs a handler of its own.
        return madeQueue(browser, askClash);
    };
}

TransferQueue &WindowServices::queue(FileBrowser &browser)
{
    // Asking the browser's services first lets their maker create the queue with its clash
    // question, even when sync or an edit needs it before any transfer. The cast gives null when
    // there are no transfers or they are of another class, and the queue is then made here.
    if (auto *serviced = qobject_cast<TransferQueue *>(browser.services().transfers(browser)))
        return *serviced;
    return madeQueue(browser, {});
}

FileSync &WindowServices::sync(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    if (SyncListing *made = madeFor<SyncListing>(browser))
        return *made;
    // queue(browser) may create the queue at this point, so a sync can be the browser's first use
    // of it.
    auto *listing =
        new SyncListing(browser.session(), browser.settings(), queue(browser), &browser);
    browser.showReports(*listing);
    return *listing;
}

FileEditing &WindowServices::editing(FileBrowser &browser)
{
    return singleFiles(browser);
}

EditedServer WindowServices::editedServer(FileBrowser &browser)
{
    // Goes through the browser's services instead of calling singleFiles(), which would make an
    // object even for a browser set up without editing.
    return {&browser.session(), browser.services().editing(browser), &browser.settings()};
}

BrowserServices::EditsMaker WindowServices::edits(ExternalEdits::ReplaceQuestion askReplace)
{
    return [askReplace = std::move(askReplace)](FileBrowser &browser) -> FileEdits & {
        QM_ASSERT_MAIN_THREAD();
        if (ExternalEdits *made = madeFor<ExternalEdits>(browser))
            return *made;
        // Single files and queue are fetched, or made, before the edits that work with them;
        // askReplace is copied so that the maker can serve further browsers.
        auto *edits = new ExternalEdits(browser.session(), singleFiles(browser), queue(browser),
                                        askReplace, &browser);
        browser.showReports(*edits);
        return *edits;
    };
}
