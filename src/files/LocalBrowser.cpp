#include "files/LocalBrowser.h"

#include "files/FileTree.h"
#include "files/FolderMap.h"
#include "files/FolderWatch.h"
#include "files/NameFilter.h"
#include "platform/MainThread.h"
#include "platform/NotificationHub.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <sys/stat.h>

// The shown folder and its expanded folders: opening, listing, watching and the history.

struct LocalBrowser::Read {
    // When they equal the previous ones the reading was given: those, shared.
    QList<RemoteFile> rows;
    std::optional<QString> failure;
    // The rows equal the previous ones the reading was given.
    bool same = false;
};

namespace {

QStringList sortedIds(const QSet<QString> &ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// An absolute path without "." and ".." components or a trailing "/"; a relative one is
// taken below base.
QString absoluteClean(const QString &path, const QString &base)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path
                                                             : base + QLatin1Char('/') + path);
}

bool isFolder(const QString &path)
{
    struct stat info {};
    return ::stat(LocalPaths::bytes(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

LocalBrowser::LocalBrowser(const QString &folder, const Defaults &settings, QObject *parent)
    : FileSource(parent), m_settings(settings),
      m_folder(absoluteClean(folder, QDir::currentPath())), m_watch(new FolderWatch(this)),
      m_changeTimer(new QTimer(this))
{
    QM_ASSERT_MAIN_THREAD();
    m_changeTimer->setSingleShot(true);
    m_changeTimer->setInterval(ChangeDelayMs);
    connect(m_changeTimer, &QTimer::timeout, this, [this] {
        // One listing per changed folder, however many changes it reported.
        relist(std::exchange(m_changes, {}));
    });
    connect(m_watch, &FolderWatch::directoryChanged, this, &LocalBrowser::directoryChanged);
    connect(&NotificationHub::instance(), &NotificationHub::nameFiltersChanged, this,
            &LocalBrowser::reload);
    for (auto signal : {&LocalBrowser::folderChanged, &LocalBrowser::filesChanged,
                        &LocalBrowser::openedChanged, &LocalBrowser::childrenChanged})
        connect(this, signal, this, &FileSource::listingChanged);
    start();
}

LocalBrowser::~LocalBrowser()
{
    // A large folder's rows take about as long to free as to read: not on the main thread.
    freedOffThread(std::make_pair(std::exchange(m_files, {}), std::exchange(m_children, {})));
}

QCoro::Task<void> LocalBrowser::start()
{
    const quint64 opening = m_opening;
    const QString folder = m_folder;
    QFuture<QString> finding = QtConcurrent::run(&localFilesPool(), [folder] {
        const QStringList candidates{
            folder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QDir::homePath()};
        for (const QString &candidate : candidates) {
            if (!candidate.isEmpty() && isFolder(candidate))
                return candidate;
        }
        return folder;
    });
    const QString found = co_await m_guard.awaited<QString>(std::move(finding));
    // The user went elsewhere meanwhile.
    if (opening != m_opening)
        co_return;
    co_await open(found, false);
}

QString LocalBrowser::cleaned(const QString &folder) const
{
    return absoluteClean(folder, m_folder);
}

void LocalBrowser::setFolder(const QString &folder)
{
    open(folder, true);
}

// Published state ---------------------------------------------------------------------------

void LocalBrowser::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void LocalBrowser::setHighlighted(const QStringList &ids)
{
    if (ids == m_highlighted)
        return;
    m_highlighted = ids;
    Q_EMIT highlightedChanged();
}

void LocalBrowser::setFiles(const QList<RemoteFile> &files)
{
    // The rows left may be the last hold on a large folder's.
    freedOffThread(std::exchange(m_files, files));
    Q_EMIT filesChanged();
}

void LocalBrowser::setOpened(const QSet<QString> &opened)
{
    if (opened == m_opened)
        return;
    m_opened = opened;
    Q_EMIT openedChanged();
}

void LocalBrowser::setChildren(const QHash<QString, QList<RemoteFile>> &children)
{
    freedOffThread(std::exchange(m_children, children));
    Q_EMIT childrenChanged();
}

void LocalBrowser::startLoading()
{
    if (m_loading++ == 0)
        Q_EMIT loadingChanged();
}

void LocalBrowser::endLoading()
{
    if (--m_loading == 0)
        Q_EMIT loadingChanged();
}

QSet<QString> LocalBrowser::watched() const
{
    return m_watchedIds;
}

FileListing LocalBrowser::listing() const
{
    return FileListing{m_folder, m_files, m_children, m_opened};
}

void LocalBrowser::setExpanded(const RemoteFile &folder, bool expanded)
{
    if (m_opened.contains(folder.id()) != expanded)
        toggle(folder);
}

QList<RemoteFile> LocalBrowser::items(const QSet<QString> &ids) const
{
    QList<RemoteFile> found;
    for (const RemoteFile &row : m_files) {
        if (ids.contains(row.id()))
            found.append(row);
    }
    for (const QString &folder : sortedIds(m_opened)) {
        for (const RemoteFile &row : m_children.value(folder)) {
            if (ids.contains(row.id()))
                found.append(row);
        }
    }
    return found;
}

QString LocalBrowser::place(const QString &id) const
{
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = m_folder;
    for (const QString &piece : pieces)
        path += (path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + piece;
    return path;
}

// Reading -----------------------------------------------------------------------------------

QCoro::Task<LocalBrowser::Read> LocalBrowser::reading(QString path, QString parent,
                                                      QList<RemoteFile> previous)
{
    const QStringList patterns = NameFilter::activePatterns(m_settings);
    QFuture<Read> read = QtConcurrent::run(
        &localFilesPool(), [path, parent, patterns, previous = std::move(previous)]() mutable {
            Read result;
            try {
                result.rows = NameFilter::kept(LocalBrowser::read(path, parent), patterns);
            } catch (const Failure &failure) {
                result.failure = failure.message();
                return result;
            }
            // Compared here: a large folder that did not change costs the main thread nothing.
            // Whichever list is not kept is freed here too.
            result.same = result.rows == previous;
            if (result.same)
                result.rows = std::move(previous);
            else
                previous = {};
            return result;
        });
    co_return co_await m_guard.awaited<Read>(std::move(read));
}

QCoro::Task<std::optional<bool>> LocalBrowser::open(QString folder, bool remembered)
{
    const std::optional<bool> opened = co_await showing(std::move(folder), remembered);
    // Only the folders shown stay watched (a folder that could not be read is not).
    if (opened)
        co_await rewatch();
    co_return opened;
}

QCoro::Task<std::optional<bool>> LocalBrowser::showing(QString folder, bool remembered)
{
    QM_ASSERT_MAIN_THREAD();
    const quint64 opening = ++m_opening;
    const quint64 ticket = ++m_readings;
    const QString path = cleaned(folder);
    const QString asked = FolderMap::way(path, m_folder, m_asked);
    startLoading();
    // Watched before it is read (and the folder shown now still is): a change made after the
    // reading is then never missed, and one told while it runs is read again once shown.
    m_arriving = path;
    m_arrivingChanged = false;
    co_await prewatch(path);
    const Read read = co_await reading(path, QString(), m_files);
    endLoading();
    if (opening != m_opening)
        co_return std::nullopt;
    m_arriving.clear();
    if (read.failure) {
        setProblem(read.failure);
        co_return false;
    }
    setProblem(std::nullopt);
    m_asked = asked;
    if (path != m_folder) {
        if (remembered)
            m_history.left(m_folder);
        m_taken.clear();
        // All of the new folder's state first, then the news of it.
        const bool expanded = !m_opened.isEmpty();
        const bool children = !m_children.isEmpty();
        m_opened.clear();
        m_children.clear();
        m_folder = path;
        freedOffThread(std::exchange(m_files, read.rows));
        if (expanded)
            Q_EMIT openedChanged();
        if (children)
            Q_EMIT childrenChanged();
        Q_EMIT folderChanged();
        Q_EMIT filesChanged();
    } else if (m_taken.value(QString()) < ticket &&
               (!read.same || !m_files.isSharedWith(read.rows))) {
        setFiles(read.rows);
    }
    if (m_taken.value(QString()) < ticket)
        m_taken.insert(QString(), ticket);
    if (m_arrivingChanged)
        changed(QString());
    co_return true;
}

QCoro::Task<bool> LocalBrowser::list()
{
    const QString folder = m_folder;
    const quint64 ticket = ++m_readings;
    startLoading();
    const Read read = co_await reading(folder, QString(), m_files);
    endLoading();
    // Another folder is shown now, or a later reading was taken in.
    if (folder != m_folder || m_taken.value(QString()) > ticket)
        co_return false;
    if (read.failure) {
        setProblem(read.failure);
        co_return false;
    }
    m_taken.insert(QString(), ticket);
    if (!read.same || !m_files.isSharedWith(read.rows))
        setFiles(read.rows);
    co_return true;
}

QCoro::Task<void> LocalBrowser::load(QString id)
{
    const QString folder = m_folder;
    const quint64 ticket = ++m_readings;
    const Read read = co_await reading(place(id), id, m_children.value(id));
    if (folder != m_folder || !m_opened.contains(id) || m_taken.value(id) > ticket)
        co_return;
    if (read.failure) {
        // An expanded folder that can't be read (any more) simply collapses.
        close(id);
        co_return;
    }
    m_taken.insert(id, ticket);
    const auto current = m_children.constFind(id);
    if (current != m_children.cend() && read.same && current->isSharedWith(read.rows))
        co_return;
    QHash<QString, QList<RemoteFile>> children = m_children;
    children.insert(id, read.rows);
    setChildren(children);
}

void LocalBrowser::toggle(const RemoteFile &row)
{
    QM_ASSERT_MAIN_THREAD();
    if (!row.leadsToFolder())
        return;
    const QString id = row.id();
    if (m_opened.contains(id)) {
        close(id);
        return;
    }
    QSet<QString> opened = m_opened;
    opened.insert(id);
    setOpened(opened);
    watch(id);
    expanding(id);
}

QCoro::Task<void> LocalBrowser::expanding(QString id)
{
    co_await watching();
    co_await load(std::move(id));
}

void LocalBrowser::close(const QString &id)
{
    const QSet<QString> left = FileTree::closing(id, m_opened);
    const QSet<QString> gone = m_opened - left;
    setOpened(left);
    QHash<QString, QList<RemoteFile>> children;
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        if (left.contains(it.key()))
            children.insert(it.key(), it.value());
    }
    if (children.size() != m_children.size())
        setChildren(children);
    for (const QString &closed : gone) {
        m_watched.remove(closed);
        m_taken.remove(closed);
    }
    if (!gone.isEmpty())
        watching();
}

void LocalBrowser::reload()
{
    QSet<QString> ids = m_opened;
    ids.insert(QString());
    relist(ids);
}

QFuture<void> LocalBrowser::relist(const QSet<QString> &ids)
{
    m_pending.unite(ids);
    if (!m_nextRelisting) {
        m_nextRelisting = std::make_shared<QPromise<void>>();
        m_nextRelisting->start();
    }
    QFuture<void> done = m_nextRelisting->future();
    if (!m_relisting)
        relisting();
    return done;
}

QCoro::Task<void> LocalBrowser::relisting()
{
    // One listing at a time: what changes meanwhile waits for the next round.
    m_relisting = true;
    while (!m_pending.isEmpty()) {
        const QSet<QString> ids = std::exchange(m_pending, {});
        const std::shared_ptr<QPromise<void>> round = std::exchange(m_nextRelisting, nullptr);
        if (ids.contains(QString()))
            co_await list();
        // A folder comes before the folders inside it, so that one that has gone collapses
        // them before they are read.
        for (const QString &id : sortedIds(ids)) {
            if (!id.isEmpty() && m_opened.contains(id))
                co_await load(id);
        }
        round->finish();
    }
    m_relisting = false;
}

QCoro::Task<void> LocalBrowser::reloaded()
{
    QSet<QString> ids = m_opened;
    ids.insert(QString());
    co_await m_guard.awaited<void>(relist(ids));
}

// Watching ----------------------------------------------------------------------------------

void LocalBrowser::watch(const QString &id)
{
    const QString path = place(id);
    // Qt names a path by its UTF-8: a folder whose name is not would be watched under the
    // name of another.
    if (QFile::encodeName(path) != LocalPaths::bytes(path)) {
        m_watched.remove(id);
        return;
    }
    m_watched.insert(id, path);
}

QCoro::Task<void> LocalBrowser::watching()
{
    // The watches are made on the watch's own thread; this one only learns which the system
    // refused. A later request answers for itself.
    const quint64 request = ++m_watchRequests;
    const QStringList refused =
        co_await m_guard.awaited<QStringList>(m_watch->watchOnly(watchedPaths()));
    if (request != m_watchRequests)
        co_return;
    // A folder the system refuses (its watch limit reached, a folder gone) is not watched.
    m_watchedIds.clear();
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (refused.contains(it.value())) {
            it = m_watched.erase(it);
        } else {
            m_watchedIds.insert(it.key());
            ++it;
        }
    }
}

QStringList LocalBrowser::watchedPaths() const
{
    // The folder first ("" sorts first), then each expanded one inside it: where the system's
    // watch limit is reached, the shown folder has its watch.
    QStringList paths;
    for (const QString &id : sortedIds(QSet<QString>(m_watched.keyBegin(), m_watched.keyEnd()))) {
        const QString path = m_watched.value(id);
        if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

QCoro::Task<void> LocalBrowser::prewatch(const QString &path)
{
    QStringList paths = watchedPaths();
    if (!paths.contains(path))
        paths.append(path);
    // Later than any watching() still on its way, which then answers for nothing.
    ++m_watchRequests;
    co_await m_guard.awaited<QStringList>(m_watch->watchOnly(paths));
}

QCoro::Task<void> LocalBrowser::rewatch()
{
    // The shown folder and its expanded folders. A watch still live on the same path stays as
    // it is: watching a folder makes the system mark every entry in it.
    QSet<QString> wanted = m_opened;
    wanted.insert(QString());
    const QStringList ids = m_watched.keys();
    for (const QString &id : ids) {
        if (!wanted.contains(id))
            m_watched.remove(id);
    }
    for (const QString &id : std::as_const(wanted))
        watch(id);
    return watching();
}

void LocalBrowser::directoryChanged(const QString &path)
{
    if (path == m_arriving)
        m_arrivingChanged = true;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        if (it.value() == path)
            changed(it.key());
    }
}

void LocalBrowser::changed(const QString &id)
{
    if (m_changes.contains(id))
        return;
    m_changes.insert(id);
    if (m_changes.size() == 1)
        m_changeTimer->start();
}

// History -----------------------------------------------------------------------------------

void LocalBrowser::go(bool back)
{
    navigate(back);
}

QCoro::Task<void> LocalBrowser::navigate(bool back)
{
    FolderHistory<QString> history = m_history;
    const std::optional<QString> target = back ? history.back(m_folder) : history.forward(m_folder);
    if (!target)
        co_return;
    // The history steps with the folder shown, before its watch is in place.
    const std::optional<bool> opened = co_await showing(*target, false);
    if (opened == true)
        m_history = history;
    if (opened)
        co_await rewatch();
}
