/*
 * Looks up the favourites of the server shown in the panel's server list and moves one or both
 * lists to a chosen one. The browser and host are fetched from the panel state on each call, so
 * nothing here goes stale when the panel changes. Opening runs as a coroutine that may first
 * uncouple the lists and afterwards couples them again or reports a half-finished move.
 */
#include "panel/PanelFavorites.h"

#include "files/FileBrowser.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelRequests.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"

#include <QCoroTask>
#include <QDir>

PanelFavorites::PanelFavorites(FilePanelState &panel, PanelRequests &requests, HostStore *store,
                               QObject *parent)
    : QObject(parent), m_panel(panel), m_requests(requests), m_store(store)
{
}

PanelFavorites::~PanelFavorites() = default;

QString PanelFavorites::bothSidesText()
{
    return tr("The favorite didn't open on both sides, so browsing together is off.");
}

QList<Favorite> PanelFavorites::favorites() const
{
    FileBrowser *browser = m_panel.browser();
    if (!m_store || !browser)
        return {};
    return m_store->favorites(browser->host().id);
}

bool PanelFavorites::isFavorite() const
{
    FileBrowser *browser = m_panel.browser();
    if (!m_store || !browser || browser->path().isEmpty())
        return false;
    return m_store->isFavorite(browser->path(), browser->host().id);
}

// Without a local list the folder passed is none, so a favourite that has a local folder doesn't
// count as shown.
bool PanelFavorites::isShown(const Favorite &favorite) const
{
    const FileBrowser *browser = m_panel.browser();
    const LocalBrowser *local = m_panel.inputs().local;
    return browser &&
           changesNothing(favorite, browser->path(),
                          local ? std::optional<QString>(local->folder()) : std::nullopt);
}

// The server path must match character for character, while the local paths are cleaned first.
// With "/home/a" as home, a favourite's "~/site/" becomes "/home/a/site" and matches a list
// showing that folder.
bool PanelFavorites::changesNothing(const Favorite &favorite, const QString &serverPath,
                                    const std::optional<QString> &localFolder)
{
    if (serverPath.isEmpty() || favorite.path != serverPath)
        return false;
    if (!favorite.local)
        return true;
    return localFolder &&
           QDir::cleanPath(TildePath::expand(*favorite.local)) == QDir::cleanPath(*localFolder);
}

void PanelFavorites::open(const Favorite &favorite)
{
    QM_ASSERT_MAIN_THREAD();
    opened(favorite);
}

// Takes the favourite by value: the coroutine outlives the call to open(), and the caller's
// reference may be gone by the first suspension.
QCoro::Task<void> PanelFavorites::opened(Favorite favorite)
{
    FileBrowser *browser = m_panel.browser();
    if (!browser)
        co_return;
    PanelCoupling &coupling = m_panel.coupling();
    ListPair *pair = m_panel.inputs().pair;
    // Released only when the local list is the one beside and moves with the favourite.
    const bool released =
        pair && coupling.together() && coupling.localShown() && favorite.local.has_value();
    if (released)
        pair->reset();
    LocalBrowser *local = m_panel.inputs().local;
    std::optional<bool> localOpened = true;
    std::optional<QCoro::Task<std::optional<bool>>> localOpening;
    // The task starts running here and is awaited only after the server's, so both lists open side
    // by side.
    if (favorite.local && local)
        localOpening = local->open(TildePath::expand(*favorite.local), true);
    std::optional<bool> serverOpened;
    try {
        serverOpened = co_await m_guard(browser->open(favorite.path, false, true));
        if (localOpening)
            localOpened = co_await m_guard(std::move(*localOpening));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (!released)
        co_return;
    // Both an empty result and false count as not opened.
    const bool serverSide = serverOpened == true;
    const bool localSide = localOpened == true;
    // With one side open, the message goes to the list that did open; with neither, nothing is set
    // here and the lists stay uncoupled.
    if (serverSide && localSide) {
        coupling.toggleTogether();
    } else if (localSide && local) {
        local->setProblem(bothSidesText());
    } else if (serverSide) {
        browser->setProblem(bothSidesText());
    }
}

void PanelFavorites::requestAdd()
{
    FileBrowser *browser = m_panel.browser();
    if (!browser || browser->path().isEmpty())
        return;
    // The name goes in first, so it is there when setNewFavorite() emits its signal.
    m_requests.setFavoriteName(Favorite::nameFor(browser->path(), favorites()));
    m_requests.setNewFavorite(browser->path());
}

void PanelFavorites::removeCurrent()
{
    FileBrowser *browser = m_panel.browser();
    if (m_store && browser && !browser->path().isEmpty())
        m_store->removeFavorite(browser->path(), browser->host().id);
}
