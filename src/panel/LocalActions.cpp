/*
 * Builds the menu entries for a panel's local list and carries out the commands picked from them.
 * A pick comes back to run as a command with row identifiers, which rowsFor and paths turn into
 * rows and full paths at that moment. Copying and trashing are awaited through m_guard, naming and
 * permissions are handed to PanelRequests, and previews and refusals leave as signals. Clipboard
 * data goes out through copyLocal and comes in through pasteLocally, where a paste becomes either
 * downloads from server lists or a local copy.
 */
#include "panel/LocalActions.h"

#include "files/BrowserPanels.h"
#include "files/BrowserTransfers.h"
#include "files/FileTransfers.h"
#include "files/LocalBrowser.h"
#include "files/LocalFiles.h"
#include "files/ServerItems.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "panel/PanelSearch.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUuid>
#include <algorithm>

namespace {

using Command = LocalActions::Command;
using Entry = LocalActions::Entry;

Entry entry(Command command, const QString &title, bool enabled = true)
{
    return Entry{command, title, enabled};
}

Entry separator()
{
    // A default-constructed Entry stands for the dividing line.
    return Entry{};
}

// Clipboard items are outside input: any program of the session can write the format, and
// a path names what this process then downloads.
bool usable(const SFTP::ServerItem &item)
{
    // The path must be absolute and on one line: "/srv/a.txt" passes, while "a.txt" and a path
    // with a line break in it are dropped.
    return item.path.startsWith(QLatin1Char('/')) && !item.path.contains(QLatin1Char('\n')) &&
           !item.path.contains(QLatin1Char('\r'));
}

} // namespace

LocalActions::LocalActions(FilePanelState &panel, PanelRequests &requests, QObject *parent)
    : QObject(parent), m_panel(panel), m_requests(requests)
{
}

LocalActions::~LocalActions() = default;

QList<LocalActions::Entry> LocalActions::rowEntries(const QList<RemoteFile> &outermost, bool ready)
{
    // With no rows there is nothing to act on, so only the commands that concern the folder itself
    // remain.
    if (outermost.isEmpty())
        return {entry(Command::NewFolder, tr("New Folder…")),
                entry(Command::NewFile, tr("New File…")), separator(),
                entry(Command::Refresh, tr("Refresh"))};
    // The server's readiness decides Upload alone; the other entries work on local files and stay
    // enabled without a connection.
    QList<Entry> entries{entry(Command::Open, tr("Open")),
                         entry(Command::QuickLook, tr("Quick Look")),
                         entry(Command::Upload, tr("Upload"), ready), separator()};
    // Rename takes a single row. The count is of outermost rows, so a folder selected together
    // with a file inside it still counts as one and can be renamed.
    if (outermost.size() == 1)
        entries.append(entry(Command::Rename, tr("Rename…")));
    entries.append({entry(Command::Permissions, tr("Permissions…")),
                    entry(Command::ShowInFileManager, tr("Show in File Manager")),
                    entry(Command::CopyPath, tr("Copy Path")),
                    entry(Command::Duplicate, tr("Duplicate")), separator(),
                    entry(Command::NewFolder, tr("New Folder…")),
                    entry(Command::NewFile, tr("New File…")), separator(),
                    entry(Command::Trash, tr("Move to Trash"))});
    return entries;
}

QList<LocalActions::Entry> LocalActions::rowEntries(const QSet<QString> &ids) const
{
    return rowEntries(m_panel.localItems(ids, false), ready());
}

QList<LocalActions::Entry> LocalActions::emptyEntries()
{
    return {entry(Command::NewFolder, tr("New Folder…")), entry(Command::NewFile, tr("New File…")),
            entry(Command::Paste, tr("Paste")), entry(Command::Refresh, tr("Refresh"))};
}

QList<LocalActions::Entry> LocalActions::moreEntries(bool selected, bool ready, bool showServer)
{
    QList<Entry> entries{entry(Command::NewFolder, tr("New Folder…")),
                         entry(Command::NewFile, tr("New File…")), separator(),
                         entry(Command::Upload, tr("Upload"), selected && ready), separator()};
    if (showServer)
        entries.append({entry(Command::ShowServer, tr("Show a Server Here")), separator()});
    return entries;
}

QList<LocalActions::Entry> LocalActions::moreEntries() const
{
    return moreEntries(!m_panel.selection(FilePanelState::Side::Local).isEmpty(), ready(),
                       canShowServer());
}

QList<LocalActions::ServerChoice> LocalActions::serverChoices(const QList<HostStore::Group> &groups)
{
    QList<ServerChoice> choices;
    for (const HostStore::Group &group : groups) {
        // Groups are flattened in their order, and a host listed in two groups gives two choices.
        // A host without a name is shown by its address.
        for (const Host &host : group.hosts)
            choices.append({host.name.isEmpty() ? host.address : host.name, host});
    }
    return choices;
}

bool LocalActions::canShowServer() const
{
    // Only the panel beside which the window keeps its local list may give that place away;
    // a second server's panel gives its own place back instead.
    const PanelInputs &inputs = m_panel.inputs();
    return inputs.showLocal && !inputs.secondServer && inputs.store;
}

bool LocalActions::ready() const
{
    return m_panel.serverReady();
}

QList<RemoteFile> LocalActions::rowsFor(Command command, const QSet<QString> &ids) const
{
    // Commands that treat each row by itself get every selected row; those that take a folder with
    // its contents get the outermost only, so nothing is handled twice. With "a" and "a/b"
    // selected, Copy Path gives both paths and Trash gets just "a".
    switch (command) {
    case Command::QuickLook:
    case Command::CopyPath:
    case Command::Permissions:
        return m_panel.localItems(ids, true);
    case Command::Open:
    case Command::Upload:
    case Command::Rename:
    case Command::ShowInFileManager:
    case Command::Duplicate:
    case Command::Trash:
        return m_panel.localItems(ids, false);
    case Command::Separator:
    case Command::NewFolder:
    case Command::NewFile:
    case Command::Paste:
    case Command::Refresh:
    case Command::ShowServer:
        return {};
    }
    return {};
}

// Gives one path for each row in the same order, which openLocal relies on when it pairs the first
// path with the first row. Without a local list the result is empty, so callers check for that.
QStringList LocalActions::paths(const QList<RemoteFile> &rows) const
{
    QStringList found;
    const LocalBrowser *local = m_panel.local();
    if (!local)
        return found;
    found.reserve(rows.size());
    for (const RemoteFile &row : rows)
        found.append(Paths::joined(local->place(row.parent), row.name));
    return found;
}

void LocalActions::run(Command command, const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    // The rows as they are now: the menu may have stayed open while the list changed.
    const QList<RemoteFile> rows = rowsFor(command, ids);
    switch (command) {
    // Copy Path and Paste need a result handed back or clipboard data handed in, which run has no
    // way to pass; copyPath and pasteLocally do that work.
    case Command::Separator:
    case Command::CopyPath:
    case Command::Paste:
    case Command::ShowServer:
        return;
    case Command::Refresh:
        refresh();
        return;
    case Command::Open:
        openLocal(ids);
        return;
    case Command::QuickLook: {
        QList<QUrl> urls;
        for (const QString &path : paths(rows))
            urls.append(QUrl::fromLocalFile(path));
        // Nothing is emitted for an empty list, so a selection whose rows have vanished leaves the
        // preview as it is.
        if (!urls.isEmpty())
            Q_EMIT previewWanted(urls);
        return;
    }
    case Command::Upload:
        upload(ids);
        return;
    case Command::Rename:
        // The list may have changed since the menu was built, so the count is checked again here.
        // The current name is set before the naming request, so it is already in place when the
        // request arrives.
        if (rows.size() == 1) {
            m_requests.setName(rows.first().name);
            m_requests.setNaming(
                PanelRequests::Naming{QUuid::createUuid(), false, rows.first(), true});
        }
        return;
    case Command::Permissions:
        if (!rows.isEmpty())
            m_requests.setPermissionsFor(
                PanelRequests::PermissionsRequest{QUuid::createUuid(), false, rows});
        return;
    case Command::ShowInFileManager:
        FileManager::reveal(paths(rows));
        return;
    case Command::Duplicate: {
        // Each copy lands beside its row: the rows are grouped by the folder that holds them,
        // in the order their folders first come.
        QList<std::pair<QString, QStringList>> groups;
        // For /a/x, /b/y and /a/z this yields two groups: /a with x and z, then /b with y.
        for (const QString &path : paths(rows)) {
            const QString folder = QFileInfo(path).path();
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto &g) { return g.first == folder; });
            if (group == groups.end()) {
                groups.append({folder, {}});
                // Appending may move the list's storage, so the iterator is taken afresh rather
                // than reused.
                group = std::prev(groups.end());
            }
            group->second.append(path);
        }
        if (!groups.isEmpty())
            duplicated(std::move(groups));
        return;
    }
    case Command::NewFolder:
    case Command::NewFile:
        newItem(command == Command::NewFolder);
        return;
    case Command::Trash:
        trash(ids);
        return;
    }
}

void LocalActions::refresh()
{
    QM_ASSERT_MAIN_THREAD();
    if (LocalBrowser *local = m_panel.local())
        local->reload();
}

void LocalActions::newItem(bool folder)
{
    // Clears whatever name an earlier request left, since a new item has no row to take one from.
    m_requests.setName(QString());
    m_requests.setNaming(PanelRequests::Naming{QUuid::createUuid(), false, std::nullopt, folder});
}

// The groups are taken by value because the coroutine outlives the call that starts it; a
// reference to the caller's list would dangle after the first suspension.
QCoro::Task<void> LocalActions::duplicated(QList<std::pair<QString, QStringList>> groups)
{
    // The list can go away while a copy is awaited, so it is held weakly and checked before each
    // group.
    const QPointer<LocalBrowser> local(m_panel.local());
    try {
        for (auto &[folder, sources] : groups) {
            if (!local)
                co_return;
            // Groups are copied one after another, each waiting for the one before. Gone ends the
            // loop quietly, leaving the remaining groups uncopied.
            co_await m_guard(local->copy(std::move(sources), folder));
        }
    } catch (const AwaitGuard::Gone &) {
    }
}

void LocalActions::openLocal(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    LocalBrowser *local = m_panel.local();
    if (!local)
        return;
    const QList<RemoteFile> rows = m_panel.localItems(ids, false);
    const QStringList found = paths(rows);
    // Only a lone folder is opened inside the list. Several rows go through the loop below, where
    // folders open in the file manager instead, as the list can show just one.
    if (rows.size() == 1 && rows.first().leadsToFolder()) {
        // The list says in its problem line when the folder can't be opened.
        local->open(found.first(), true);
        return;
    }
    for (const QString &path : found) {
        // A folder shows in the file manager; anything else opens as a document, never as a
        // program.
        const std::optional<QString> notOpened =
            QFileInfo(path).isDir() ? FileManager::openFolder(path) : FileManager::open(path);
        // A value here is the message explaining the refusal. The loop carries on, so one file
        // that can't be opened doesn't hold back the others.
        if (notOpened) {
            local->setProblem(*notOpened);
            Q_EMIT refused(path);
        }
    }
}

void LocalActions::trash(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    const QList<RemoteFile> rows = m_panel.localItems(ids, false);
    if (!rows.isEmpty())
        trashed(rows);
}

QCoro::Task<void> LocalActions::trashed(QList<RemoteFile> rows)
{
    // A plain pointer is enough here, as it isn't used again after the await.
    LocalBrowser *local = m_panel.local();
    if (!local)
        co_return;
    try {
        co_await m_guard(local->trash(std::move(rows)));
    } catch (const AwaitGuard::Gone &) {
        // Returns at once, because the code below reaches through m_panel, which must not be
        // touched once the guard reports Gone.
        co_return;
    }
    // Results of a subfolder search would still show what went.
    PanelSearch &search = m_panel.search();
    // The search runs again only if it has results showing; otherwise trashing a file would start
    // a search nobody asked for.
    if (search.results(FilePanelState::Side::Local))
        search.search(FilePanelState::Side::Local);
}

std::unique_ptr<QMimeData> LocalActions::copyLocal(const QSet<QString> &ids) const
{
    QM_ASSERT_MAIN_THREAD();
    return dragData(m_panel.localItems(ids, false));
}

// The caller owns the data. Null means there were no paths to offer, so it has to be checked
// before use.
std::unique_ptr<QMimeData> LocalActions::dragData(const QList<RemoteFile> &rows) const
{
    const QStringList found = paths(rows);
    if (found.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    LocalFiles::write(*data, found);
    return data;
}

QString LocalActions::copyPath(const QSet<QString> &ids) const
{
    // Rows inside a selected folder are listed too, one path to a line with no line break at the
    // end; no rows give an empty string.
    return paths(m_panel.localItems(ids, true)).join(QLatin1Char('\n'));
}

void LocalActions::pasteLocally(const QMimeData *data)
{
    QM_ASSERT_MAIN_THREAD();
    LocalBrowser *local = m_panel.local();
    if (!data || !local)
        return;
    // Read once, so everything in this paste lands in the folder shown when it began.
    const QString folder = local->folder();
    const QList<SFTP::ServerItem> items = SFTP::serverItems(data);
    if (!items.isEmpty()) {
        // Server items decide even when none of them can be used: the data's file URLs are
        // not taken instead. Each list's items download from it, in clipboard order.
        QList<std::pair<QUuid, QStringList>> groups;
        for (const SFTP::ServerItem &item : items) {
            if (!usable(item))
                continue;
            // Items are gathered by the list they were copied from, so each list gets a single
            // download call with all its paths.
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto &g) { return g.first == item.panel; });
            if (group == groups.end()) {
                groups.append({item.panel, {}});
                group = std::prev(groups.end());
            }
            group->second.append(item.path);
        }
        for (const auto &[panel, remotePaths] : groups) {
            // A list closed since the copy is skipped without a word.
            if (FileTransfers *queue = transfersOf(BrowserPanels::of(panel)))
                queue->download(remotePaths, folder, false);
        }
        return;
    }
    QStringList sources;
    for (const QString &path : LocalFiles::read(data)) {
        // QFileInfo::exists follows links and is false for one whose target is missing; the second
        // test keeps such links, so they can be copied as well.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            sources.append(path);
    }
    if (!sources.isEmpty())
        local->copy(sources, folder);
}

void LocalActions::upload(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    // This check also covers the dereference of browser() below, which is null once the browser
    // has gone; nothing is awaited between the two.
    if (!ready())
        return;
    const QStringList found = paths(m_panel.localItems(ids, false));
    if (found.isEmpty())
        return;
    // A null result means no queue is available, and nothing is uploaded.
    if (FileTransfers *transfers = transfersOrRefuse(*m_panel.browser()))
        transfers->upload(found, std::nullopt);
}
