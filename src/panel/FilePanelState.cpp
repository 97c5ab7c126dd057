/*
 * Holds the state behind a file panel with a server list and, optionally, a local one: filters,
 * subfolder searches, selection, focus, folder sync and previews. The constructor builds the
 * models and helpers, then react() connects them; from there on signals from the browsers,
 * settings and models drive the state, and the panel reports changes by signals of its own.
 * start() begins the login and the short period in which the first focus is decided. Panels of one
 * browser share the cancellation of its start, found through a table and a list of live panels, so
 * the last one to go stops it.
 */
#include "panel/FilePanelState.h"

#include "files/FileBrowser.h"
#include "files/FileListModel.h"
#include "files/FileTree.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/PreviewCopies.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelMarks.h"
#include "panel/PanelSearch.h"
#include "panel/SyncPairing.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"
#include "remote/SFTPText.h"

#include <QCoroTask>
#include <QHash>
#include <QItemSelectionModel>
#include <QTimer>

namespace {

// The server list takes the focus this long after the panel appeared, unless a list has it.
constexpr int FocusDelayMs = 300;

// The start of each browser, shared by the panels that show it: a panel that goes away does
// not stop a login another panel of the same browser is waiting for.
QHash<QUuid, std::weak_ptr<Cancellation>> &startCancellations()
{
    // Keyed by browser id. The entries are weak: the panels and the running start own the
    // cancellation, and an expired entry tells startBrowser() to make a new one.
    static QHash<QUuid, std::weak_ptr<Cancellation>> table;
    return table;
}

QList<FilePanelState *> &livePanels()
{
    // The constructor adds each panel and the destructor removes it, so the pointers in the list
    // are not dangling when another panel's destructor walks it.
    static QList<FilePanelState *> panels;
    return panels;
}

// The parameters are taken by value on purpose: startBrowser() does not wait for the task, so the
// coroutine itself must keep them. Its shared pointer keeps the cancellation alive while the
// browser works with the raw pointer.
QCoro::Task<void> startOnce(QPointer<FileBrowser> browser,
                            std::function<std::optional<QString>()> folder,
                            std::shared_ptr<Cancellation> cancellation)
{
    if (browser)
        co_await browser->startOnce(std::move(folder), cancellation.get());
}

// The ids of the selected rows; none for a null model, which is how a panel without a local list
// looks.
QSet<QString> selectedIds(const FileListModel *model)
{
    QSet<QString> ids;
    if (!model)
        return ids;
    const QModelIndexList rows = model->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        ids.insert(model->file(index).id());
    return ids;
}

// Rows of results whose ids are wanted, then the list's own rows of them not among those.
QList<RemoteFile> itemsOf(const std::optional<QList<RemoteFile>> &results,
                          const QList<RemoteFile> &own, const QSet<QString> &ids, bool all)
{
    // Matches from the results replace own rows with the same id, so no row is listed twice. In
    // the returned list the remaining own rows come first and the matches after them.
    QList<RemoteFile> found;
    QSet<QString> taken;
    if (results) {
        for (const RemoteFile &row : *results) {
            const QString id = row.id();
            if (ids.contains(id)) {
                found.append(row);
                taken.insert(id);
            }
        }
    }
    QList<RemoteFile> rows;
    for (const RemoteFile &row : own) {
        if (!taken.contains(row.id()))
            rows.append(row);
    }
    rows.append(found);
    return FilePanelState::outermost(rows, all);
}

} // namespace

FilePanelState::FilePanelState(PanelInputs inputs, Defaults &settings, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_settings(settings),
      m_browser(m_inputs.browser), m_serverModel(new FileListModel(m_inputs.browser, this)),
      m_focusTimer(new QTimer(this))
{
    livePanels().append(this);
    if (m_inputs.showLocal && m_inputs.local)
        m_localModel = new FileListModel(m_inputs.local, this);
    // The order of creation matters: the marks take the coupling by reference, and react()
    // connects to the search and both models.
    m_coupling = new PanelCoupling(
        {m_inputs.browser, m_inputs.local, m_inputs.pair, m_inputs.showLocal, m_inputs.beside},
        settings, this);
    m_marks = new PanelMarks(m_inputs.browser, m_inputs.showLocal ? m_inputs.local : nullptr,
                             m_inputs.beside, m_inputs.pair, *m_coupling, settings, this);
    // The search asks for the current filter text through this function whenever it needs it, so
    // the panel keeps the only copy.
    m_search = new PanelSearch(
        QPointer<FileBrowser>(m_inputs.browser), m_inputs.local, settings,
        [this](Side side) { return filter(side); }, this);
    m_focusTimer->setSingleShot(true);
    m_focusTimer->setInterval(FocusDelayMs);
    // Runs only if nobody acted within the delay, as userActed() stops the timer. focusSettled is
    // left out when a list already has the focus.
    connect(m_focusTimer, &QTimer::timeout, this, [this] {
        Q_EMIT focusMomentOver();
        if (!m_focus)
            Q_EMIT focusSettled();
    });
    settings.onChange(Settings::FilesLocal, this, [this] {
        Q_EMIT placementChanged();
        updateCanSync();
    });
    react();
    // The starting value that updateCanSync() compares with. It is set without a signal and needs
    // the coupling, which shownFolders() asks whether the local list is shown.
    m_canSync = canSync();
}

FilePanelState::~FilePanelState()
{
    // Leaves the list first, so that the search below finds only other panels.
    livePanels().removeAll(this);
    // A panel whose browser was never started holds no cancellation and has nothing to stop.
    if (!m_startCancellation)
        return;
    // The login goes on while another panel shows the same browser.
    for (const FilePanelState *other : livePanels()) {
        // Sharing shows in the pointer itself: if panels A and B wait for one login, closing A
        // finds B with the same object and returns; closing B then finds nobody and cancels.
        if (other->m_startCancellation == m_startCancellation)
            return;
    }
    m_startCancellation->cancel();
}

FileBrowser *FilePanelState::browser() const
{
    return m_browser;
}

// The host belongs to the browser, so the pointer must not be kept beyond it; null without a
// browser.
const Host *FilePanelState::serverHost() const
{
    return m_browser ? &m_browser->host() : nullptr;
}

bool FilePanelState::serverReady() const
{
    return m_browser && m_browser->status().kind() == FileBrowser::Status::Kind::Ready;
}

LocalBrowser *FilePanelState::local() const
{
    return m_inputs.showLocal ? m_inputs.local : nullptr;
}

Settings::LocalFiles FilePanelState::placement() const
{
    // Without a local list the placement is Off, whatever the setting says.
    if (!m_inputs.showLocal || !m_inputs.local)
        return Settings::LocalFiles::Off;
    return m_settings.get(Settings::FilesLocal);
}

bool FilePanelState::localShown() const
{
    return m_coupling->localShown();
}

// Makes the lasting connections, once, from the constructor. Selection signals pass through a
// filter: a side in m_settling is changing its rows, and what happens to its selection meanwhile
// is not taken for the user's choice.
void FilePanelState::react()
{
    auto selectionChanged = [this](Side side) {
        // Rows that a new listing or filter took away move the selection without anyone
        // choosing anything: the keyboard stays where it is (in the filter line, say).
        if (m_settling.contains(side) || selection(side).isEmpty())
            return;
        Q_EMIT focusRequested(side);
        Q_EMIT selected(side);
    };
    auto watch = [this, selectionChanged](FileListModel *model, Side side) {
        auto settling = [this, side] {
            if (m_settling.contains(side))
                return;
            // The mark lasts until the event loop runs again, which covers the selection changes
            // that follow directly from the row change. The check above avoids one timer for each
            // signal of a burst.
            m_settling.insert(side);
            QTimer::singleShot(0, this, [this, side] { m_settling.remove(side); });
        };
        // The "about to" signals come before the model changes, so the mark is set by the time the
        // selection loses its rows.
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, settling);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, settling);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, settling);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, settling);
        connect(model->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [selectionChanged, side] { selectionChanged(side); });
    };
    watch(m_serverModel, Side::Server);
    if (m_localModel)
        watch(m_localModel, Side::Local);
    auto settingsChanged = [this] {
        m_serverModel->setShowHidden(m_settings.get(Settings::FilesHiddenServer));
        m_serverModel->setFoldersFirst(m_settings.get(Settings::FilesFoldersFirstServer));
        if (m_localModel) {
            m_localModel->setShowHidden(m_settings.get(Settings::FilesHiddenLocal));
            m_localModel->setFoldersFirst(m_settings.get(Settings::FilesFoldersFirstLocal));
        }
    };
    // Applied once by hand, because onChange() is there for later changes and the models need the
    // stored values from the start.
    settingsChanged();
    m_settings.onChange({Settings::FilesHiddenServer, Settings::FilesFoldersFirstServer,
                         Settings::FilesHiddenLocal, Settings::FilesFoldersFirstLocal},
                        this, settingsChanged);

    if (m_browser) {
        // A finished download may have added files to the folder shown locally. local() is asked
        // each time, so a panel without that list does nothing.
        connect(m_browser, &FileBrowser::downloadedChanged, this, [this] {
            if (LocalBrowser *shown = local())
                shown->reload();
        });
        // A new folder closes the filter line, then is passed on to the other list.
        connect(m_browser, &FileBrowser::pathChanged, this, [this] {
            folderChanged(Side::Server);
            m_coupling->serverMoved();
        });
        // Search results stand in for the listing, so when the listing changes, an active search
        // is repeated to match it.
        connect(m_browser, &FileBrowser::filesChanged, this, [this] {
            if (m_search->results(Side::Server))
                m_search->search(Side::Server);
        });
        connect(m_browser, &FileBrowser::highlightedChanged, this,
                [this] { selectHighlighted(Side::Server); });
        connect(m_browser, &FileBrowser::userChanged, this, &FilePanelState::userNoticeChanged);
        connect(m_browser, &FileBrowser::statusChanged, this, &FilePanelState::updateCanSync);
        // A second connection to pathChanged. Qt calls slots in the order of connection, so sync
        // is judged after the filter was handled and the other list was told of the move.
        connect(m_browser, &FileBrowser::pathChanged, this, &FilePanelState::updateCanSync);
    }
    if (LocalBrowser *shown = local()) {
        connect(shown, &LocalBrowser::folderChanged, this, [this] {
            folderChanged(Side::Local);
            m_coupling->localMoved();
        });
        connect(shown, &LocalBrowser::filesChanged, this, [this] {
            if (m_search->results(Side::Local))
                m_search->search(Side::Local);
        });
        connect(shown, &LocalBrowser::highlightedChanged, this,
                [this] { selectHighlighted(Side::Local); });
        connect(shown, &LocalBrowser::folderChanged, this, &FilePanelState::updateCanSync);
    }
    // Results stand in for a list's rows while they last.
    connect(m_search, &PanelSearch::resultsChanged, this, [this](Side side) {
        FileListModel *model = side == Side::Server ? m_serverModel : m_localModel;
        if (model)
            model->setResults(m_search->results(side));
    });
}

std::optional<QString> FilePanelState::firstFolder() const
{
    // A folder given for this session wins over the terminal's folder, which counts only when the
    // setting asks for it. No value means that the panel has no wish.
    if (m_inputs.startFolder)
        return m_inputs.startFolder;
    if (m_settings.get(Settings::FilesStart) == Settings::FilesStartIn::Terminal &&
        m_inputs.terminalFolder)
        return m_inputs.terminalFolder();
    return std::nullopt;
}

void FilePanelState::start()
{
    QM_ASSERT_MAIN_THREAD();
    // The session's local folder opens once per local list, not each time a panel appears.
    if (m_inputs.local && m_inputs.startLocalFolder && !m_inputs.local->openedFavorite()) {
        m_inputs.local->setOpenedFavorite(true);
        // The path may begin with "~", which is expanded before the list opens it.
        m_inputs.local->setFolder(TildePath::expand(*m_inputs.startLocalFolder));
    }
    startBrowser();
    m_focusTimer->start();
}

bool FilePanelState::focusSettling() const
{
    return m_focusTimer->isActive();
}

// Ends the waiting period early when the user does something, so that the timer cannot move the
// focus afterwards. Once the period is over, further calls do nothing.
void FilePanelState::userActed()
{
    if (!m_focusTimer->isActive())
        return;
    m_focusTimer->stop();
    Q_EMIT focusMomentOver();
}

void FilePanelState::startBrowser()
{
    if (!m_browser)
        return;
    // A reference into the table, so that assigning to it below makes a new cancellation visible
    // to later panels of this browser.
    std::weak_ptr<Cancellation> &shared = startCancellations()[m_browser->id()];
    std::shared_ptr<Cancellation> cancellation = shared.lock();
    // A cancelled object cannot be used again, since it would stop the new start at once; it is
    // replaced like an expired one.
    if (!cancellation || cancellation->isCancelled()) {
        cancellation = std::make_shared<Cancellation>();
        shared = cancellation;
    }
    // Kept as a member because the destructors of this and other panels compare it to decide
    // whether the start is still wanted.
    m_startCancellation = cancellation;
    const QPointer<FilePanelState> self(this);
    startOnce(
        m_browser,
        [self]() -> std::optional<QString> { return self ? self->firstFolder() : std::nullopt; },
        cancellation);
}

// Uses start() where startBrowser() uses startOnce(), and passes no cancellation. The folder is
// again determined only when asked for.
void FilePanelState::tryAgain()
{
    if (!m_browser)
        return;
    const QPointer<FilePanelState> self(this);
    m_browser->start(
        [self]() -> std::optional<QString> { return self ? self->firstFolder() : std::nullopt; });
}

// Records which list has the focus, if any. The focus timer reads it to decide about focusSettled,
// and filterRequested() to choose the side.
void FilePanelState::setFocus(std::optional<Side> focus)
{
    m_focus = focus;
}

// No value means that the filter line is closed; an empty string means that it is open with
// nothing typed. Callers rely on this difference.
std::optional<QString> FilePanelState::filter(Side side) const
{
    return side == Side::Server ? m_serverFilter : m_localFilter;
}

void FilePanelState::setFilter(Side side, const std::optional<QString> &filter)
{
    std::optional<QString> &mine = side == Side::Server ? m_serverFilter : m_localFilter;
    if (mine == filter)
        return;
    // Must be worked out before mine is overwritten below, as it tells an open line being closed.
    const bool closed = !filter && mine;
    // Opened while a folder the user asked for is on its way (typed into the path field, say,
    // just before): its arrival must not close the line under the keys typed into it.
    std::optional<quint64> &after = side == Side::Server ? m_serverFilterAfter : m_localFilterAfter;
    // Remembers the number of the opening under way. If openings() is 4 while loading,
    // folderChanged() keeps the line when it still reads 4 on arrival, and closes it for any other
    // number.
    if (!mine && filter) {
        const bool server = side == Side::Server;
        const LocalBrowser *shown = local();
        after.reset();
        if (server && m_browser && m_browser->loading())
            after = m_browser->openings();
        else if (!server && shown && shown->loading())
            after = shown->openings();
    } else if (!filter) {
        after.reset();
    }
    mine = filter;
    if (FileListModel *model = side == Side::Server ? m_serverModel : m_localModel)
        model->setFilter(filter.value_or(QString()));
    // Sent after the stored text and the model are up to date, so that receivers read the new
    // state.
    Q_EMIT filterChanged(side);
    // A closed line ends its subfolder search.
    if (closed) {
        // Turning the deep search off already clears the results, but setDeep() returns at once if
        // it was off; the separate clear() covers that case.
        setDeep(side, false);
        m_search->clear(side);
    }
}

void FilePanelState::folderChanged(Side side)
{
    const bool server = side == Side::Server;
    std::optional<quint64> &after = server ? m_serverFilterAfter : m_localFilterAfter;
    const LocalBrowser *shown = local();
    const std::optional<quint64> openings =
        server ? (m_browser ? std::optional<quint64>(m_browser->openings()) : std::nullopt)
               : (shown ? std::optional<quint64>(shown->openings()) : std::nullopt);
    // The first test is needed because two empty optionals compare equal: without it, a missing
    // list and no remembered opening would count as a match.
    const bool asked = after && after == openings;
    // The exception holds for one arrival only, so the next folder closes the line as usual.
    after.reset();
    if (!asked)
        setFilter(side, std::nullopt);
}

// Changes the text of an open line only. Text that arrives after closing would otherwise open the
// line again.
void FilePanelState::typeFilter(Side side, const QString &text)
{
    if (filter(side))
        setFilter(side, text);
}

bool FilePanelState::deep(Side side) const
{
    return side == Side::Server ? m_serverDeep : m_localDeep;
}

void FilePanelState::setDeep(Side side, bool deep)
{
    bool &mine = side == Side::Server ? m_serverDeep : m_localDeep;
    if (mine == deep)
        return;
    mine = deep;
    Q_EMIT deepChanged(side);
    // The text searches at once in the new scope: below the folder, or (its results gone)
    // among the folder's own rows.
    if (!deep)
        m_search->clear(side);
    else if (const std::optional<QString> text = filter(side); text && !text->isEmpty())
        m_search->search(side);
}

// In a deep search, finishing the input searches again; otherwise the rows are already filtered
// and the keyboard moves to the list.
void FilePanelState::filterDone(Side side)
{
    if (deep(side))
        m_search->search(side);
    else
        Q_EMIT focusRequested(side);
}

void FilePanelState::closeFilter(Side side)
{
    // Closing also ends the subfolder search, so the list has its own rows back before it is asked
    // to take the focus.
    setFilter(side, std::nullopt);
    Q_EMIT focusRequested(side);
}

void FilePanelState::filterRequested(QObject *window)
{
    // Only this panel's own window: a Find in another window is not for it.
    if (!window || window != m_inputs.window || !m_focus)
        return;
    // Opens an empty line on the focused side; a line already open keeps its text.
    if (!filter(*m_focus))
        setFilter(*m_focus, QString());
}

// A snapshot of both sides for SyncPairing. canSync() and syncRequested() both use it, so they
// judge by the same facts.
SyncPairing::Panel FilePanelState::shownFolders() const
{
    SyncPairing::Panel shown;
    shown.localShown = localShown();
    shown.secondServer = m_inputs.secondServer;
    if (m_browser) {
        shown.serverReady = m_browser->status() == FileBrowser::Status::ready();
        shown.serverFolder = m_browser->path();
    }
    // Only the list shown: the window's local list keeps its folder while it is hidden.
    if (shown.localShown && m_inputs.local)
        shown.localFolder = m_inputs.local->folder();
    return shown;
}

bool FilePanelState::canSync() const
{
    return SyncPairing::possible(shownFolders());
}

// Announces only real changes: several signals lead here, and many of them leave the answer as it
// was.
void FilePanelState::updateCanSync()
{
    const bool now = canSync();
    if (now == m_canSync)
        return;
    m_canSync = now;
    Q_EMIT canSyncChanged();
}

void FilePanelState::syncRequested(QObject *window)
{
    if (!window || window != m_inputs.window)
        return;
    // Determined afresh from the current folders and not from m_canSync. Without a possible pair
    // nothing changes, and a sync already set stays.
    if (const std::optional<SyncRequest> request = SyncPairing::request(shownFolders()))
        setSyncing(request);
}

void FilePanelState::setSyncing(const std::optional<SyncRequest> &request)
{
    if (request == m_syncing)
        return;
    m_syncing = request;
    Q_EMIT syncingChanged();
}

QSet<QString> FilePanelState::selection(Side side) const
{
    return selectedIds(side == Side::Server ? m_serverModel : m_localModel);
}

QList<RemoteFile> FilePanelState::serverItems(const QSet<QString> &ids, bool all) const
{
    // Rows come from the results as well as the browser's listing, because a subfolder search
    // shows rows that the listing lacks.
    return itemsOf(m_search->results(Side::Server),
                   m_browser ? m_browser->items(ids) : QList<RemoteFile>(), ids, all);
}

QList<RemoteFile> FilePanelState::localItems(const QSet<QString> &ids, bool all) const
{
    return itemsOf(m_search->results(Side::Local),
                   local() ? local()->items(ids) : QList<RemoteFile>(), ids, all);
}

QList<RemoteFile> FilePanelState::outermost(const QList<RemoteFile> &rows, bool all)
{
    if (all)
        return rows;
    QStringList ids;
    ids.reserve(rows.size());
    for (const RemoteFile &row : rows)
        ids.append(row.id());
    const QStringList kept = SFTP::outermost(ids);
    // Only the ids that SFTP::outermost() returns stay. Filtering the rows by them, instead of
    // building rows from the ids, preserves the order of the input.
    const QSet<QString> keep(kept.cbegin(), kept.cend());
    QList<RemoteFile> outer;
    for (const RemoteFile &row : rows) {
        if (keep.contains(row.id()))
            outer.append(row);
    }
    return outer;
}

QList<QUrl> FilePanelState::urls(const QSet<QString> &ids, bool all) const
{
    QList<QUrl> found;
    LocalBrowser *shown = local();
    if (!shown)
        return found;
    const QList<RemoteFile> rows = localItems(ids, all);
    for (const RemoteFile &row : rows) {
        // The folder is taken for each row from its parent, since search results can lie in
        // different subfolders. A folder ending in "/" gets no second one: "/" and "etc" give
        // "/etc", "/home" and "a" give "/home/a".
        const QString folder = shown->place(row.parent);
        found.append(QUrl::fromLocalFile(folder.endsWith(QLatin1Char('/'))
                                             ? folder + row.name
                                             : folder + QLatin1Char('/') + row.name));
    }
    return found;
}

QList<QUrl> FilePanelState::targets(const QSet<QString> &ids, bool all) const
{
    return urls(ids, all);
}

void FilePanelState::selectHighlighted(Side side)
{
    FileListModel *model = side == Side::Server ? m_serverModel : m_localModel;
    if (!model)
        return;
    QStringList highlighted;
    if (side == Side::Server && m_browser)
        highlighted = m_browser->highlighted();
    else if (side == Side::Local && local())
        highlighted = local()->highlighted();
    const QSet<QString> wanted(highlighted.cbegin(), highlighted.cend());
    // Passing false for all leaves only the outermost rows to select.
    const QList<RemoteFile> rows =
        side == Side::Server ? serverItems(wanted, false) : localItems(wanted, false);
    // The rows come with the listing announced just before.
    model->update();
    QItemSelection selection;
    QModelIndex first;
    for (const RemoteFile &row : rows) {
        const QModelIndex index = model->indexOf(row.id());
        // A row that the model does not show, for instance because of its filter, has no valid
        // index and is passed over.
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    QItemSelectionModel *selected = model->selectionModel();
    // Chosen by the list's last operation: as if the user had chosen them.
    m_settling.remove(side);
    // With no rows found, this clears the old selection.
    selected->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid()) {
        // Moves the current row to the first match without changing the selection just made.
        selected->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        Q_EMIT highlightedSelected(side, first);
    }
}

std::optional<QString> FilePanelState::userNotice() const
{
    const std::optional<QString> &terminal = m_inputs.terminalUser;
    // Nothing is said unless the terminal's user is known, a browser exists and the notice was not
    // dismissed.
    if (m_userNoticeDismissed || !terminal || terminal->isEmpty() || !m_browser)
        return std::nullopt;
    const std::optional<QString> files = m_browser->user();
    if (!files || *files == *terminal)
        return std::nullopt;
    // Root has its own text, because there is a setting to offer; for a terminal of "deploy" and
    // files of "www" the general sentence follows.
    if (*terminal == QLatin1String("root")) {
        return tr("The terminal is root, the files are %1's. For root's files, turn on Files as "
                  "root in this server's settings.")
            .arg(*files);
    }
    return tr("The terminal is %1, the files are %2's.").arg(*terminal, *files);
}

void FilePanelState::setTerminalUser(const std::optional<QString> &user)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_inputs.terminalUser == user)
        return;
    m_inputs.terminalUser = user;
    Q_EMIT userNoticeChanged();
}

void FilePanelState::terminalChanged()
{
    Q_EMIT terminalFolderChanged();
}

void FilePanelState::dismissUserNotice()
{
    if (m_userNoticeDismissed)
        return;
    // Stays in force when setTerminalUser() reports another user later.
    m_userNoticeDismissed = true;
    Q_EMIT userNoticeChanged();
}

void FilePanelState::previewServer(const QList<RemoteFile> &rows)
{
    // A newer preview wins, whichever answer comes first.
    const quint64 generation = ++m_previews;
    if (!m_browser || rows.isEmpty())
        return;
    preview(rows, generation);
}

// The rows are taken by value, because the caller does not wait and its list may be gone when the
// coroutine resumes.
QCoro::Task<void> FilePanelState::preview(QList<RemoteFile> rows, quint64 generation)
{
    QList<QUrl> found;
    try {
        // The guard throws Gone if the panel was destroyed during the wait; the coroutine then
        // ends without touching a member.
        found = co_await m_guard(m_browser->previews().urls(m_browser->path(), std::move(rows)));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    // If preview 2 starts while 1 is still loading, the late answer to 1 finds m_previews at 2 and
    // is dropped.
    if (generation != m_previews || found.isEmpty())
        co_return;
    Q_EMIT previewReady(found);
}
