#include "files/BrowserTransfers.h"
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/FileTree.h"
#include "files/FilesSettings.h"
#include "files/FolderMap.h"
#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/AmbiguousNames.h"
#include "remote/ReadingPool.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

// Listing and navigation ---------------------------------------------------------------

QCoro::Task<std::optional<bool>> FileBrowser::open(QString folder, bool quiet, bool remembered)
{
    QM_ASSERT_MAIN_THREAD();
    // A relative folder is given as "./folder", which sftp resolves the same way.
    SFTPBatch batch;
    batch.cd(folder).pwd().ls(QStringLiteral("-lan"));
    if (!SFTPBatch::carries(folder)) {
        setProblem(SFTP::lineBreakRefusal());
        co_return false;
    }
    setLoading(true);
    const quint64 ticket = ++m_opening;
    m_openedLast = folder;

    // The shell tells what sftp can't of the folder's names at the same time as sftp lists
    // its rows, which are read while sftp writes them. sftp, whose end the rows wait for, is
    // started first.
    std::optional<QCoro::Task<std::optional<FolderNames>>> names;
    QList<SFTP::Listing> listings;
    std::exception_ptr failed;
    try {
        QCoro::Task<QList<SFTP::Listing>> running = m_session->listings(batch);
        names.emplace(m_session->operations().folderNames(folder));
        listings = co_await m_guard(std::move(running));
    } catch (const Failure &) {
        failed = std::current_exception();
    }
    std::optional<FolderNames> known;
    if (names)
        known = co_await m_guard(std::move(*names));
    if (failed) {
        setLoading(false);
        if (ticket != m_opening)
            co_return std::nullopt;
        try {
            std::rethrow_exception(failed);
        } catch (const Failure &error) {
            if (!quiet)
                fail(error);
        }
        co_return false;
    }

    // A folder's path whose line reads as the echo of a command makes the reply of "pwd" read
    // as the path of another folder: only an unbroken reply names the folder listed.
    const std::optional<QString> printed = SFTP::workingDirectory(listings.value(1));
    SFTP::Listing listing = listings.size() > 2 ? std::move(listings[2]) : SFTP::Listing();
    // The parsed rows go once checked: on the reading pool, as they were made.
    freedOffThread(std::exchange(listings, {}));
    // sftp prints the folder's path as it prints names: the path asked for is the one reached
    // when it prints alike, whatever the printing reads back as. A printed path that may read
    // back as another folder's (a link led elsewhere) is not taken either: the path asked for
    // leads to the folder listed at every step, the printed one perhaps to its look-alike.
    const bool printedIsSure =
        printed && (!AmbiguousNames::isAmbiguous(*printed) || !folder.startsWith(QLatin1Char('/')));
    const QString reached =
        printedIsSure && SFTP::rendered(*printed) != SFTP::rendered(folder) ? *printed : folder;
    const RemoteOperations::Checked listed = co_await m_guard(
        m_session->operations().checked(std::move(listing), reached, std::move(known)));
    const QList<RemoteFile> &rows = listed.rows;
    // Overtaken (or closing: the settings the filter reads may be gone with the window).
    if (ticket != m_opening) {
        setLoading(false);
        co_return std::nullopt;
    }
    const QList<RemoteFile> shown = co_await this->shown(rows);
    if (ticket != m_opening) {
        setLoading(false);
        co_return std::nullopt;
    }

    if (folder.startsWith(QLatin1Char('/')))
        m_asked = FolderMap::way(folder, m_path, m_asked);
    else
        m_asked = reached;

    if (reached != m_path) {
        if (remembered && !m_path.isEmpty())
            m_history.left(m_path);
        m_listedChildren.clear();
        setOpened({});
        setChildren({});
    }
    setPath(reached);
    m_listed = rows;
    setFiles(shown);
    setProblem(listingProblem(listed, reached));

    // A folder sorts before the folders inside it, so a parent is listed (and, when it has
    // gone, collapses its subfolders) first.
    QStringList expanded(m_opened.cbegin(), m_opened.cend());
    std::sort(expanded.begin(), expanded.end());
    for (const QString &id : std::as_const(expanded)) {
        if (!m_opened.contains(id))
            continue;
        co_await load(id);
    }
    setLoading(false);
    co_return true;
}

std::optional<QString> FileBrowser::listingProblem(const RemoteOperations::Checked &listed,
                                                   const QString &folder)
{
    // Without the folder's names from a shell, a listing with lines that are not rows cannot be
    // told from one that a name with a line feed has forged.
    if (listed.incomplete)
        return tr("Some lines of this folder's listing could not be read, so the list may be "
                  "incomplete.");
    // The list must not look whole when names are missing from it.
    if (listed.unshown > 0)
        return tr("%n item(s) in “%1” can't be shown.", nullptr, int(listed.unshown))
            .arg(RemoteOperations::lastComponent(folder));
    return std::nullopt;
}

QCoro::Task<void> FileBrowser::load(QString id)
{
    const QString base = m_path;
    const QString subfolder = Paths::joined(base, id);
    SFTPBatch batch;
    batch.cd(subfolder).ls(QStringLiteral("-lan"));
    if (!SFTPBatch::carries(subfolder))
        co_return;
    QCoro::Task<std::optional<FolderNames>> names = m_session->operations().folderNames(subfolder);
    QList<SFTP::Listing> listings;
    bool failed = false;
    try {
        listings = co_await m_guard(m_session->listings(batch));
    } catch (const Failure &) {
        failed = true;
    }
    std::optional<FolderNames> known = co_await m_guard(std::move(names));
    if (failed) {
        if (m_path == base)
            collapse(id);
        co_return;
    }
    SFTP::Listing listing = listings.size() > 1 ? std::move(listings[1]) : SFTP::Listing();
    freedOffThread(std::exchange(listings, {}));
    RemoteOperations::Checked listed = co_await m_guard(
        m_session->operations().checked(std::move(listing), subfolder, std::move(known)));
    QList<RemoteFile> &rows = listed.rows;
    for (RemoteFile &row : rows)
        row.parent = id;
    const QList<RemoteFile> shown = co_await this->shown(rows);
    if (!m_opened.contains(id) || m_path != base)
        co_return;
    if (const std::optional<QString> problem = listingProblem(listed, subfolder))
        setProblem(problem);
    m_listedChildren.insert(id, rows);
    QHash<QString, QList<RemoteFile>> children = m_children;
    children.insert(id, shown);
    setChildren(children);
}

QCoro::Task<QList<RemoteFile>> FileBrowser::shown(QList<RemoteFile> rows)
{
    const QStringList patterns = NameFilter::activePatterns(m_settings);
    if (patterns.isEmpty())
        co_return rows;
    // Matching each of a large folder's names against the patterns takes a while.
    QFuture<QList<RemoteFile>> keeping =
        QtConcurrent::run(&readingPool(), [rows = std::move(rows), patterns] {
            return NameFilter::kept(rows, patterns);
        });
    co_return co_await m_guard.awaited<QList<RemoteFile>>(std::move(keeping));
}

void FileBrowser::collapse(const QString &id)
{
    const QSet<QString> left = FileTree::closing(id, m_opened);
    setOpened(left);
    QHash<QString, QList<RemoteFile>> children;
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        if (left.contains(it.key()))
            children.insert(it.key(), it.value());
    }
    setChildren(children);
}

void FileBrowser::fail(const Failure &error)
{
    if (dynamic_cast<const Cancelled *>(&error))
        return;
    fail(error.message());
}

void FileBrowser::fail(const QString &message)
{
    if (m_session->isConnected())
        setProblem(message);
    else
        setStatus(Status::failed(message));
}

void FileBrowser::refresh()
{
    open(m_path, false, true);
}

void FileBrowser::go(bool back)
{
    navigate(back);
}

QCoro::Task<void> FileBrowser::navigate(bool back)
{
    FolderHistory<QString> history = m_history;
    const std::optional<QString> target = back ? history.back(m_path) : history.forward(m_path);
    if (!target)
        co_return;
    const std::optional<bool> opened = co_await open(*target, false, false);
    if (opened == true)
        m_history = history;
}

void FileBrowser::toggle(const RemoteFile &file)
{
    if (!file.leadsToFolder())
        return;
    const QString id = file.id();
    if (m_opened.contains(id)) {
        collapse(id);
        return;
    }
    QSet<QString> opened = m_opened;
    opened.insert(id);
    setOpened(opened);
    load(id);
}

void FileBrowser::open(const RemoteFile &file, std::function<std::optional<QString>()> destination)
{
    activate(file, remotePath(file), std::move(destination));
}

QCoro::Task<void> FileBrowser::activate(RemoteFile file, QString remote,
                                        std::function<std::optional<QString>()> destination)
{
    if (file.kind == RemoteFile::Kind::Folder) {
        co_await open(remote, false, true);
        co_return;
    }
    if (file.kind == RemoteFile::Kind::Link) {
        const std::optional<bool> opened = co_await open(remote, true, true);
        if (opened != false)
            co_return;
    }
    if (!destination)
        co_return;
    // The question may run an event loop of its own, in which the browser may go.
    const QPointer<FileBrowser> asking(this);
    const std::optional<QString> folder = destination();
    if (!asking || !folder)
        co_return;
    if (FileTransfers *queue = transfersOrRefuse(*this))
        queue->download({remotePath(file)}, *folder, m_settings.get(Settings::FilesReveal));
}

QList<RemoteFile> FileBrowser::items(const QSet<QString> &ids) const
{
    QList<RemoteFile> found;
    for (const RemoteFile &row : m_files) {
        if (ids.contains(row.id()))
            found.append(row);
    }
    for (const QList<RemoteFile> &rows : m_children) {
        for (const RemoteFile &row : rows) {
            if (ids.contains(row.id()))
                found.append(row);
        }
    }
    return found;
}

QString FileBrowser::remotePath(const RemoteFile &file) const
{
    return Paths::joined(m_path, file.id());
}

QString FileBrowser::folder(const RemoteFile &file) const
{
    return file.parent.isEmpty() ? m_path : Paths::joined(m_path, file.parent);
}

std::optional<QString> FileBrowser::id(const QString &absolute) const
{
    QString prefix = m_path;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    if (!absolute.startsWith(prefix))
        return std::nullopt;
    return absolute.mid(prefix.size());
}
