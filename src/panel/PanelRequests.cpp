/*
 * Holds what a file panel is currently asking the user (a name, a new favourite, a deletion, a
 * permissions change) and carries out the answer. A request is set, its signal tells the
 * interface, and the confirming method copies what it needs, clears the request and then starts
 * the work. Work on files runs in coroutines that go to the server list's browser or to the local
 * list, as the request says. After a rename or a deletion, a search that has results is run again.
 * The rest builds the titles and messages the questions show.
 */
#include "panel/PanelRequests.h"

#include "files/LocalBrowser.h"
#include "files/ServerChanges.h"
#include "model/Host.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelSearch.h"
#include "panel/PermissionsEdit.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"
#include "remote/RemoteText.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <algorithm>

PanelRequests::PanelRequests(FilePanelState &panel, Defaults &settings, HostStore *store,
                             QObject *parent)
    : QObject(parent), m_panel(panel), m_settings(settings), m_store(store)
{
}

PanelRequests::~PanelRequests() = default;

// Setting the value already held emits nothing, and the new value is stored before the signal, so
// a slot that reads it back sees the new one. The other three setters keep the same rule.
void PanelRequests::setNaming(const std::optional<Naming> &naming)
{
    if (naming == m_naming)
        return;
    m_naming = naming;
    Q_EMIT namingChanged();
}

void PanelRequests::setNewFavorite(const std::optional<QString> &folder)
{
    if (folder == m_newFavorite)
        return;
    m_newFavorite = folder;
    Q_EMIT newFavoriteChanged();
}

void PanelRequests::setDeleting(const QList<RemoteFile> &rows)
{
    if (rows == m_deleting)
        return;
    m_deleting = rows;
    Q_EMIT deletingChanged();
}

void PanelRequests::setPermissionsFor(const std::optional<PermissionsRequest> &request)
{
    if (request == m_permissionsFor)
        return;
    m_permissionsFor = request;
    Q_EMIT permissionsForChanged();
}

void PanelRequests::commitName(const Naming &naming)
{
    QM_ASSERT_MAIN_THREAD();
    // The name as it is now: the field may change while the work runs.
    const QString name = m_name;
    // The id is compared because another naming may have been started since: that one stays open,
    // while the work for this one still runs.
    if (m_naming && m_naming->id == naming.id)
        setNaming(std::nullopt);
    named(naming, name);
}

// Both arguments are copies owned by the coroutine, since the request they came from is cleared
// before the work ends. Creating returns early; only a rename goes on to the search at the end.
QCoro::Task<void> PanelRequests::named(Naming naming, QString name)
{
    try {
        if (naming.server) {
            FileBrowser *browser = m_panel.browser();
            if (!browser)
                co_return;
            if (!naming.file) {
                if (naming.folder)
                    co_await m_guard(ServerChanges(*browser).makeFolder(name));
                else
                    co_await m_guard(ServerChanges(*browser).makeFile(name));
                co_return;
            }
            co_await m_guard(ServerChanges(*browser).rename(*naming.file, name));
        } else {
            // The local list is the window's even while this panel hides it.
            LocalBrowser *local = m_panel.inputs().local;
            if (!local)
                co_return;
            if (!naming.file) {
                // Into the shown folder, never into an expanded one.
                if (naming.folder)
                    co_await m_guard(local->makeFolder(name));
                else
                    co_await m_guard(local->makeFile(name));
                co_return;
            }
            // In the row's own folder; an expanded folder is collapsed first, so that no
            // listing below the old name is left.
            co_await m_guard(local->rename(*naming.file, name));
        }
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    // The side of the rename picks the search to repeat; the other side's results are left alone.
    const PanelSide side = naming.server ? PanelSide::Server : PanelSide::Local;
    // The renamed row may be a search result: what was found has changed.
    if (m_panel.search().results(side))
        m_panel.search().search(side);
}

void PanelRequests::confirmDelete()
{
    QM_ASSERT_MAIN_THREAD();
    // The rows as they are held when the user confirms.
    const QList<RemoteFile> rows = m_deleting;
    // Cleared before the work starts: a second confirmation then finds an empty list and deletes
    // nothing.
    setDeleting({});
    if (!rows.isEmpty())
        deleted(rows);
}

// Deletes without a question, and leaves a pending one in m_deleting as it is.
void PanelRequests::deleteNow(const QList<RemoteFile> &rows)
{
    QM_ASSERT_MAIN_THREAD();
    if (!rows.isEmpty())
        deleted(rows);
}

QCoro::Task<void> PanelRequests::deleted(QList<RemoteFile> rows)
{
    FileBrowser *browser = m_panel.browser();
    if (!browser)
        co_return;
    try {
        co_await m_guard(ServerChanges(*browser).remove(std::move(rows)));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    // Runs the search again so that its results don't go on listing rows that were removed.
    if (m_panel.search().results(PanelSide::Server))
        m_panel.search().search(PanelSide::Server);
}

QString PanelRequests::localFolder() const
{
    const LocalBrowser *local = m_panel.inputs().local;
    return local ? local->folder() : QString();
}

// The request is closed first, even when no store or host is there to add to. The server folder is
// the one held since the request was made, whereas the local folder is read now, at confirmation.
void PanelRequests::addFavorite(bool withLocal)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> folder = m_newFavorite;
    setNewFavorite(std::nullopt);
    const Host *host = m_panel.serverHost();
    if (!folder || !m_store || !host)
        return;
    std::optional<QString> local;
    // Asked for without a local list, the local folder stays none and the favourite is saved with
    // its server folder alone.
    if (withLocal && m_panel.inputs().local)
        local = localFolder();
    m_store->addFavorite(*folder, m_favoriteName, local, host->id);
}

void PanelRequests::applyPermissions(const PermissionsRequest &request, std::optional<int> mode,
                                     std::optional<QString> owner, std::optional<QString> group,
                                     bool inside)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_permissionsFor && m_permissionsFor->id == request.id)
        setPermissionsFor(std::nullopt);
    // A request without items is closed like any other but starts no work.
    if (!request.items.isEmpty())
        permissionsApplied(request, mode, owner, group, inside);
}

// The request is the coroutine's own copy, so its items can be moved out without touching what the
// caller holds.
QCoro::Task<void> PanelRequests::permissionsApplied(PermissionsRequest request,
                                                    std::optional<int> mode,
                                                    std::optional<QString> owner,
                                                    std::optional<QString> group, bool inside)
{
    try {
        if (request.server) {
            // A server request with no browser ends here without doing anything; it doesn't fall
            // through to the local list.
            if (FileBrowser *browser = m_panel.browser())
                co_await m_guard(ServerChanges(*browser).setPermissions(
                    std::move(request.items), mode, std::move(owner), std::move(group), inside));
        } else if (LocalBrowser *local = m_panel.inputs().local) {
            co_await m_guard(local->setPermissions(std::move(request.items), mode, std::move(owner),
                                                   std::move(group), inside));
        }
    } catch (const AwaitGuard::Gone &) {
    }
}

void PanelRequests::startSync(const std::function<void()> &run)
{
    QM_ASSERT_MAIN_THREAD();
    // The drawer shows the transfers as they are queued.
    m_settings.set(Settings::TransfersOpen, true);
    // An empty function is allowed: the drawer setting is still switched on.
    if (run)
        run();
}

// Only the first item decides the mode, whatever the others have. The empty case is tested first
// because first() must not be called on an empty list.
int PanelRequests::startingMode(const PermissionsRequest &request)
{
    return request.items.isEmpty() ? PermissionsEdit::UnreadableMode
                                   : PermissionsEdit::modeOf(request.items.first());
}

QString PanelRequests::namingTitle(const Naming &naming)
{
    if (naming.file)
        return tr("Rename");
    return naming.folder ? tr("New Folder") : tr("New File");
}

QString PanelRequests::namingMessage(const Naming &naming) const
{
    if (!naming.server)
        return tr("Local");
    const Host *host = m_panel.serverHost();
    // Without a host a default-constructed one takes its place, so the pointer is not followed
    // when null.
    return serverTitle(host ? *host : Host());
}

QString PanelRequests::namingAction(const Naming &naming)
{
    return naming.file ? tr("Rename") : tr("Create");
}

// Returns how many characters to select from the start, leaving out the last extension of a file.
// "photo.tar.gz" gives 9, which selects "photo.tar"; "README" has no dot and gives 6. New items,
// rows that lead to a folder and names starting with a dot are selected whole: a folder "v1.2"
// gives 4 and ".bashrc" gives 7.
qsizetype PanelRequests::namingSelection(const Naming &naming, const QString &name)
{
    if (!naming.file || naming.file->leadsToFolder() || name.startsWith(QLatin1Char('.')))
        return name.size();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

QString PanelRequests::serverTitle(const Host &host)
{
    return host.name.isEmpty() ? host.address : host.name;
}

QString PanelRequests::favoriteTitle()
{
    return tr("Add to Favorites");
}

// Two lines: the server folder, then the local one in its abbreviated form. Both pass through
// RemoteText::shown() as the last step before display.
QString PanelRequests::favoriteMessage(const QString &folder, const QString &localFolder)
{
    return RemoteText::shown(folder) + QLatin1Char('\n') + tr("Local: ") +
           RemoteText::shown(TildePath::abbreviate(localFolder));
}

// A single row is named; any other number gives a count, which is cast because tr() takes it as an
// int.
QString PanelRequests::deleteTitle(const QList<RemoteFile> &rows)
{
    if (rows.size() == 1)
        return tr("Delete “%1” from the server?").arg(RemoteText::shown(rows.first().name));
    return tr("Delete %n item(s) from the server?", nullptr, int(rows.size()));
}

QString PanelRequests::deleteMessage(const QList<RemoteFile> &rows)
{
    // A link to a folder is removed as a link: what it leads to stays.
    const bool folders = std::any_of(rows.cbegin(), rows.cend(), [](const RemoteFile &row) {
        return row.kind == RemoteFile::Kind::Folder;
    });
    // One folder among the rows is enough for the longer warning: two files and a folder get it,
    // three files don't.
    if (folders)
        return tr("This can't be undone. A folder goes with everything in it.");
    return tr("This can't be undone.");
}
