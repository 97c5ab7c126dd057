/*
 * Builds the menus of a panel's server list and carries out their commands, along with double
 * click, copy, paste and download. A command arrives with row ids, which are looked up in the
 * panel when it runs, and then goes on to the browser, its transfers, or PanelRequests when the
 * user must be asked first. Questions this class cannot answer itself, such as the folder for a
 * download, leave as signals. Copies on the server run as coroutines that must cope with this
 * object or the browser going away while they wait.
 */
#include "panel/ServerActions.h"

#include "files/BrowserTransfers.h"
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/LocalFiles.h"
#include "files/ServerChanges.h"
#include "files/ServerItems.h"
#include "model/Favorite.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/OtherPanel.h"
#include "panel/PanelRequests.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/OwnMimeData.h"
#include "platform/Paths.h"
#include "platform/TildePath.h"
#include "remote/RemoteText.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace {

ServerActions::Entry entry(ServerActions::Command command, const QString &title,
                           bool enabled = true)
{
    return ServerActions::Entry{command, title, enabled};
}

ServerActions::Entry serverSeparator()
{
    return ServerActions::Entry{};
}

} // namespace

ServerActions::ServerActions(FilePanelState &panel, PanelRequests &requests, Defaults &settings,
                             EditorOpener openEditor, QObject *parent)
    : QObject(parent), m_panel(panel), m_requests(requests), m_settings(settings),
      m_openEditor(std::move(openEditor))
{
}

ServerActions::~ServerActions() = default;

// The result follows from the rows and the context alone, with no look at the panel or the
// settings; the overload that takes ids gathers both and calls this one. With no rows it offers
// only what concerns the folder itself.
QList<ServerActions::Entry> ServerActions::rowEntries(const QList<RemoteFile> &rows,
                                                      const MenuContext &context)
{
    if (rows.isEmpty()) {
        return {entry(Command::NewFolder, tr("New Folder…")),
                entry(Command::NewFile, tr("New File…")), serverSeparator(),
                entry(Command::Upload, tr("Upload…")), entry(Command::Refresh, tr("Refresh"))};
    }
    const bool one = rows.size() == 1;
    const RemoteFile &first = rows.first();
    QList<Entry> entries;
    // A link is neither File nor Folder, so a single link passes this test and the next one and
    // gets both Open and the edit entries.
    if (one && first.kind != RemoteFile::Kind::File)
        entries.append(entry(Command::Open, tr("Open")));
    if (one && first.kind != RemoteFile::Kind::Folder) {
        entries.append(entry(Command::EditHere, tr("Edit in Quillmere"), context.editor));
        entries.append(entry(Command::EditWith, tr("Edit With"), context.editWith));
    }
    // One row that is not a folder is enough: a folder and a file selected together still offer
    // the preview, two folders do not.
    if (std::any_of(rows.begin(), rows.end(),
                    [](const RemoteFile &row) { return row.kind != RemoteFile::Kind::Folder; }))
        entries.append(entry(Command::QuickLook, tr("Quick Look"), context.previews));
    entries.append(entry(Command::Download, context.askWhere ? tr("Download…") : tr("Download")));
    entries.append(serverSeparator());
    if (one)
        entries.append(entry(Command::Rename, tr("Rename…")));
    entries.append(entry(Command::Permissions, tr("Permissions…")));
    entries.append(entry(Command::CopyPath, tr("Copy Path")));
    entries.append(entry(Command::Duplicate, tr("Duplicate")));
    if (one && first.leadsToFolder() && context.favorites) {
        entries.append(context.favorite
                           ? entry(Command::RemoveFavorite, tr("Remove from Favorites"))
                           : entry(Command::AddFavorite, tr("Add to Favorites…")));
    }
    entries.append(serverSeparator());
    entries.append(entry(Command::NewFolder, tr("New Folder…")));
    entries.append(entry(Command::NewFile, tr("New File…")));
    entries.append(serverSeparator());
    entries.append(entry(Command::Delete, context.confirmDelete ? tr("Delete…") : tr("Delete")));
    return entries;
}

QList<ServerActions::Entry> ServerActions::rowEntries(const QSet<QString> &ids) const
{
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    MenuContext context;
    context.askWhere = m_settings.get(Settings::FilesAskWhere);
    context.confirmDelete = m_settings.get(Settings::FilesConfirmDelete);
    const HostStore *store = m_panel.inputs().store;
    const FileBrowser *browser = m_panel.browser();
    context.favorites = store && browser;
    context.editor = bool(m_openEditor);
    context.editWith = browser && browser->services().canEdit();
    // favorites is true only when both the store and the browser exist, so testing it first is
    // what allows the two pointers to be used here.
    if (context.favorites && rows.size() == 1)
        context.favorite = store->isFavorite(browser->remotePath(rows.first()), browser->host().id);
    return rowEntries(rows, context);
}

QList<ServerActions::Entry> ServerActions::emptyEntries()
{
    return {entry(Command::NewFolder, tr("New Folder…")), entry(Command::NewFile, tr("New File…")),
            entry(Command::Upload, tr("Upload…")), entry(Command::Paste, tr("Paste")),
            entry(Command::Refresh, tr("Refresh"))};
}

// Commands that need exactly one row test the count again here and do nothing when it no longer
// holds, for instance when the row was deleted while the menu was open.
void ServerActions::run(Command command, const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    FileBrowser *browser = m_panel.browser();
    // The rows as they are now: the menu may have stayed open while the list changed.
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    switch (command) {
    case Command::EditHere:
        if (browser && rows.size() == 1)
            edit(*browser, rows.first());
        return;
    // The last three do nothing here because they need more than a command and ids: editWith()
    // takes the application, copyPath() hands back the text, and pasteOnServer() takes the
    // clipboard's data.
    case Command::Separator:
    case Command::EditWith:
    case Command::CopyPath:
    case Command::Paste:
        return;
    case Command::Open:
        if (browser && rows.size() == 1)
            browser->open(rows.first(), destination());
        return;
    case Command::QuickLook:
        Q_EMIT previewWanted(ids);
        return;
    case Command::Download:
        download(ids);
        return;
    case Command::Rename:
        if (rows.size() == 1)
            rename(rows.first());
        return;
    case Command::Permissions: {
        const QList<RemoteFile> items = m_panel.serverItems(ids, true);
        if (!items.isEmpty())
            m_requests.setPermissionsFor(
                PanelRequests::PermissionsRequest{QUuid::createUuid(), true, items});
        return;
    }
    case Command::Duplicate:
        duplicateOnServer(rows);
        return;
    case Command::AddFavorite:
    case Command::RemoveFavorite:
        if (rows.size() == 1)
            toggleFavorite(rows.first());
        return;
    case Command::NewFolder:
    case Command::NewFile:
        newItem(command == Command::NewFolder);
        return;
    case Command::Upload:
        Q_EMIT uploadsWanted();
        return;
    case Command::Refresh:
        if (browser)
            browser->refresh();
        return;
    case Command::Delete:
        askDelete(ids);
        return;
    }
}

void ServerActions::newItem(bool folder)
{
    // A new item starts with an empty name, which also clears what an earlier request left in the
    // field. It is set before the naming, so that a dialog opening on the naming finds the right
    // text.
    m_requests.setName(QString());
    m_requests.setNaming(PanelRequests::Naming{QUuid::createUuid(), true, std::nullopt, folder});
}

void ServerActions::rename(const RemoteFile &row)
{
    m_requests.setName(row.name);
    // The final true is the folder flag, which has a meaning only for new items; a rename is told
    // by its row.
    m_requests.setNaming(PanelRequests::Naming{QUuid::createUuid(), true, row, true});
}

// Removing takes effect at once, while adding only makes a request pending, which
// PanelRequests::addFavorite() stores later. A favourite belongs to a path on one host, so the
// same path on another server is not affected.
void ServerActions::toggleFavorite(const RemoteFile &row)
{
    HostStore *store = m_panel.inputs().store;
    const FileBrowser *browser = m_panel.browser();
    if (!store || !browser || !row.leadsToFolder())
        return;
    const QString path = browser->remotePath(row);
    const QUuid host = browser->host().id;
    if (store->isFavorite(path, host)) {
        store->removeFavorite(path, host);
        return;
    }
    // The name is proposed with this host's favourites at hand and, as with a naming, set before
    // the request becomes pending.
    m_requests.setFavoriteName(Favorite::nameFor(path, store->favorites(host)));
    m_requests.setNewFavorite(path);
}

// The action of a double click. Several rows, or none, go to download(), which returns at once
// when there is nothing to fetch.
void ServerActions::primary(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    if (rows.size() != 1) {
        download(ids);
        return;
    }
    FileBrowser *browser = m_panel.browser();
    if (!browser)
        return;
    const RemoteFile &row = rows.first();
    // Only a plain file is edited; a link opens in the list when it leads to a folder that
    // can be listed, and is downloaded otherwise.
    const bool file = row.kind == RemoteFile::Kind::File;
    // Each choice holds only if it can be carried out. With the setting at Edit but no editor to
    // open, the second test fails as well and the file goes to the browser's open(), like a link
    // or a folder.
    if (file && m_openEditor &&
        m_settings.get(Settings::FilesDoubleClick) == Settings::DoubleClick::Edit) {
        edit(*browser, row);
        return;
    }
    if (file && browser->services().canEdit() &&
        m_settings.get(Settings::FilesDoubleClick) == Settings::DoubleClick::App) {
        browser->edit(row);
        return;
    }
    browser->open(row, destination());
}

// Rows that lead to a folder are dropped silently. The opener answers with a text only when it
// refuses, and that text goes to the browser's problem line.
void ServerActions::edit(FileBrowser &browser, const RemoteFile &row)
{
    if (row.leadsToFolder())
        return;
    if (!m_openEditor)
        return;
    if (const std::optional<QString> refused = m_openEditor(browser, row, browser.folder(row)))
        browser.setProblem(*refused);
}

// The one row that can be edited: exactly one of the ids must still be in the list, and it must
// not lead to a folder. editors() and editWith() share this test, so the applications offered and
// the edit started follow the same rule.
std::optional<RemoteFile> ServerActions::editable(const QSet<QString> &ids) const
{
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    if (rows.size() != 1 || rows.first().leadsToFolder())
        return std::nullopt;
    return rows.first();
}

QList<Applications::Application> ServerActions::editors(const QSet<QString> &ids) const
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<RemoteFile> row = editable(ids);
    return row ? Applications::forName(row->name) : QList<Applications::Application>{};
}

void ServerActions::editWith(const QSet<QString> &ids, const std::optional<QString> &app)
{
    QM_ASSERT_MAIN_THREAD();
    FileBrowser *browser = m_panel.browser();
    // The row is looked up again rather than kept from editors(), since the list may have changed
    // while the submenu was open.
    if (const std::optional<RemoteFile> row = editable(ids); row && browser)
        browser->edit(*row, app);
}

void ServerActions::askDelete(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    if (rows.isEmpty())
        return;
    // The setting is read at this moment. Either way the rows found above are handed over, not the
    // ids, so a later change of the selection does not alter what is deleted.
    if (m_settings.get(Settings::FilesConfirmDelete))
        m_requests.setDeleting(rows);
    else
        m_requests.deleteNow(rows);
}

// The data carries two forms: the server paths under the program's own type, marked with the
// browser's id so that pasteOnServer() can tell which panel they came from, and plain text for
// other programs. The caller owns the result, which is null without a browser or rows.
std::unique_ptr<QMimeData> ServerActions::copyServer(const QSet<QString> &ids) const
{
    QM_ASSERT_MAIN_THREAD();
    const FileBrowser *browser = m_panel.browser();
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    if (!browser || rows.isEmpty())
        return nullptr;
    QStringList paths;
    QStringList shown;
    for (const RemoteFile &row : rows) {
        paths.append(browser->remotePath(row));
        // Only the text takes the shown form. The path in the list stays as the browser gave it,
        // because a paste must find the same item again.
        shown.append(RemoteText::shown(paths.last()));
    }
    auto data = std::make_unique<OwnMimeData>();
    data->setData(QLatin1String(SFTP::kServerItemType),
                  SFTP::encodeServerItems(browser->id(), paths));
    data->setText(shown.join(QLatin1Char('\n')));
    return data;
}

QString ServerActions::copyPath(const QSet<QString> &ids) const
{
    const FileBrowser *browser = m_panel.browser();
    if (!browser)
        return {};
    // A set has no fixed order, so the ids are sorted to give the same text each time. They are
    // joined to the shown folder without looking up the rows.
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    QStringList paths;
    for (const QString &id : sorted)
        paths.append(RemoteText::shown(Paths::joined(browser->path(), id)));
    return paths.join(QLatin1Char('\n'));
}

// Takes server items first and local files only when there are none. Items of this panel are
// copied on the server, those of another panel are brought over by a transfer, and local files are
// uploaded.
void ServerActions::pasteOnServer(const QMimeData *data)
{
    QM_ASSERT_MAIN_THREAD();
    FileBrowser *browser = m_panel.browser();
    if (!data || !m_panel.serverReady())
        return;
    const QList<SFTP::ServerItem> items = SFTP::serverItems(data);
    if (!items.isEmpty()) {
        // Server items decide even when none of them can be used: their data is not taken
        // for local files instead.
        QStringList own;
        for (const SFTP::ServerItem &item : items) {
            // Items of other panels and paths that cannot be used are left out. If a mix holds two
            // usable items of this panel and one of another, the two are copied and the third is
            // ignored.
            if (item.panel == browser->id() && usableServerPath(item.path))
                own.append(item.path);
        }
        if (!own.isEmpty()) {
            copied(own);
        } else if (const std::optional<OtherPanel> other = otherPanel(data, browser->id());
                   other && other->source) {
            if (FileTransfers *transfers = transfersOrRefuse(*browser))
                transfers->bring(other->paths, other->source->services().transfers(*other->source),
                                 browser->path());
        }
        return;
    }
    QStringList local;
    // Files that have gone since they were copied are skipped, so the rest can still be uploaded.
    for (const QString &path : LocalFiles::read(data)) {
        if (QFileInfo::exists(path))
            local.append(path);
    }
    if (local.isEmpty())
        return;
    if (FileTransfers *transfers = transfersOrRefuse(*browser))
        transfers->upload(local, std::nullopt);
}

// The paths are taken by value, since the coroutine may still wait after pasteOnServer() has
// returned and its list is gone.
QCoro::Task<void> ServerActions::copied(QStringList paths)
{
    FileBrowser *browser = m_panel.browser();
    if (!browser)
        co_return;
    try {
        // The folder shown as the copy starts.
        co_await m_guard(ServerChanges(*browser).copy(std::move(paths), browser->path()));
    } catch (const AwaitGuard::Gone &) {
    }
}

void ServerActions::duplicateOnServer(const QList<RemoteFile> &rows)
{
    QM_ASSERT_MAIN_THREAD();
    if (!rows.isEmpty())
        duplicated(rows);
}

// Makes one copy call for each folder that holds some of the rows. For a/x, b/z and a/y, as a
// subfolder search may show them, that is x and y into a, then z into b.
QCoro::Task<void> ServerActions::duplicated(QList<RemoteFile> rows)
{
    FileBrowser *browser = m_panel.browser();
    if (!browser)
        co_return;
    // Each copy lands beside its row; the folders are taken now, while the rows' places are
    // those of the shown listing.
    QList<std::pair<QString, QStringList>> groups;
    for (const RemoteFile &row : rows) {
        const QString folder = browser->folder(row);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &g) { return g.first == folder; });
        if (group == groups.end()) {
            groups.append({folder, {}});
            // Appending may move the list's storage, so the iterator is taken afresh instead of
            // reusing the old end.
            group = std::prev(groups.end());
        }
        group->second.append(browser->remotePath(row));
    }
    // The guard stands for this object, not for the browser. The browser may go while one group is
    // being copied, so it is tested before each further group.
    const QPointer<FileBrowser> alive(browser);
    try {
        for (auto &[folder, paths] : groups) {
            if (!alive)
                co_return;
            // One group is awaited before the next starts. Its paths can be moved out because each
            // group is visited once.
            co_await m_guard(ServerChanges(*alive).copy(std::move(paths), folder));
        }
    } catch (const AwaitGuard::Gone &) {
    }
}

void ServerActions::download(const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    // The rows are taken before the folder is asked for, so the download fetches what was selected
    // then, even if the list changes while the question is open.
    const QList<RemoteFile> rows = m_panel.serverItems(ids, false);
    if (rows.isEmpty())
        return;
    const QPointer<FileBrowser> browser(m_panel.browser());
    if (!browser)
        return;
    const std::optional<QString> folder = downloadDestination();
    // The question may run an event loop of its own, in which the browser may go.
    if (!folder || !browser)
        return;
    if (FileTransfers *transfers = transfersOrRefuse(*browser)) {
        QStringList paths;
        for (const RemoteFile &row : rows)
            paths.append(browser->remotePath(row));
        transfers->download(paths, *folder, m_settings.get(Settings::FilesReveal));
    }
}

// The local list's folder counts only while that list is shown; when it is hidden, the download
// folder from the settings is used.
QString ServerActions::baseFolder() const
{
    if (m_panel.localShown()) {
        if (const LocalBrowser *local = m_panel.local())
            return local->folder();
    }
    // "~/Downloads" expands to an absolute path, which filePath() returns as it is; "in" becomes
    // the folder in below home, and an empty setting gives home itself.
    const QString folder = TildePath::expand(m_settings.get(Settings::FilesDownloadFolder));
    // An empty or relative setting is read below the home folder, never below whatever
    // folder the process happens to run in.
    return QDir::cleanPath(QDir::home().filePath(folder));
}

// Nothing means that the user was asked and gave no folder, and the caller must then start no
// download.
std::optional<QString> ServerActions::downloadDestination()
{
    QM_ASSERT_MAIN_THREAD();
    QString folder = baseFolder();
    if (m_settings.get(Settings::FilesAskWhere)) {
        // The answer comes back through answerFolder() while the signal is being emitted, so the
        // receiver must be connected directly and answer before it returns. Clearing first keeps
        // an earlier answer from passing for this one.
        m_answer.reset();
        // A folder that does not exist cannot be where the question starts, so home is proposed
        // instead.
        Q_EMIT folderWanted(QFileInfo(folder).isDir() ? folder : QDir::homePath());
        const std::optional<QString> answer = std::exchange(m_answer, std::nullopt);
        if (!answer || answer->isEmpty())
            return std::nullopt;
        folder = *answer;
    }
    // A folder that is not there yet is made by the download, as the desktop's download
    // folder would be.
    return folder;
}

// Hands the browser a question to ask later instead of a folder, so that opening a row that proves
// to be a folder never bothers the user with it.
std::function<std::optional<QString>()> ServerActions::destination()
{
    // Asked only once a link turned out not to lead to a folder, maybe after this has gone.
    return [actions = QPointer<ServerActions>(this)]() -> std::optional<QString> {
        return actions ? actions->downloadDestination() : std::nullopt;
    };
}

void ServerActions::answerFolder(const std::optional<QString> &folder)
{
    // Only kept until downloadDestination() picks it up. An answer given outside its question is
    // dropped when the next one starts.
    m_answer = folder;
}
