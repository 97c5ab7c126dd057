#include "files/FileBrowser.h"

#include "files/AmbiguousNames.h"
#include "files/FileTree.h"
#include "files/FolderMap.h"
#include "files/NameFilter.h"
#include "files/ReadingPool.h"
#include "files/SFTPConnection.h"
#include "files/SFTPListing.h"
#include "files/SFTPText.h"
#include "files/SocketRelease.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

namespace {

// The folder to start in, from the terminal's report or a stored path. An absolute one is
// the folder's exact path and is kept as it is; only "~" forms and relative names go through
// SFTP::absolute, which trims blanks as typed text wants, and would turn a folder whose name
// ends in one into its look-alike.
QString startFolder(const QString &folder, const QString &home)
{
    return folder.startsWith(QLatin1Char('/')) ? folder : SFTP::absolute(folder, home);
}

QHash<QUuid, QPointer<FileBrowser>> &registry()
{
    static QHash<QUuid, QPointer<FileBrowser>> browsers;
    return browsers;
}

// sftp reads option letters from a path argument after removing its quotes: a relative path
// is given as "./path", which sftp resolves the same way.
std::optional<QString> quotedFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return SFTP::escape(folder);
    return SFTP::escape(QStringLiteral("./") + folder);
}

// A decimal integer with an optional sign, nothing else.
std::optional<qint64> decimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

FileBrowser::FileBrowser(const Host &host, const QString &socket, const Defaults &settings,
                         QObject *parent)
    : QObject(parent), m_host(host), m_connection(std::make_unique<SFTPConnection>(host, socket)),
      m_settings(settings),
      m_slots([&settings] { return int(settings.get(Settings::FilesSimultaneous)); })
{
    QM_ASSERT_MAIN_THREAD();
    registry().insert(m_id, QPointer<FileBrowser>(this));
    connect(&NotificationHub::instance(), &NotificationHub::nameFiltersChanged, this,
            &FileBrowser::filtersChanged);
}

FileBrowser::~FileBrowser()
{
    // Only this browser's own entry: a registry entry always names its browser.
    const auto found = registry().constFind(m_id);
    if (found != registry().constEnd() && (found->isNull() || found->data() == this))
        registry().remove(m_id);
}

void FileBrowser::setReleased(std::shared_ptr<SocketRelease> released)
{
    m_released = std::move(released);
}

void FileBrowser::setHost(const Host &host)
{
    m_host = host;
    // The connection names the server when ssh asks for a password on a reconnection.
    m_connection->setHost(host);
}

const QHash<QUuid, QPointer<FileBrowser>> &FileBrowser::panels()
{
    QM_ASSERT_MAIN_THREAD();
    return registry();
}

FileBrowser *FileBrowser::panel(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    return registry().value(id).data();
}

void FileBrowser::filtersChanged()
{
    setFiles(NameFilter::shown(m_listed, m_settings));
    QHash<QString, QList<RemoteFile>> shown;
    for (const QString &id : std::as_const(m_opened)) {
        const auto found = m_listedChildren.constFind(id);
        if (found != m_listedChildren.constEnd())
            shown.insert(id, NameFilter::shown(*found, m_settings));
    }
    setChildren(shown);
}

// Start-up -----------------------------------------------------------------------------

QCoro::Task<void> FileBrowser::startOnce(FolderFunction folder, const Cancellation *cancellation)
{
    if (m_started)
        co_return;
    m_started = true;
    QPointer<FileBrowser> self(this);
    const QPointer<const Cancellation> cancel(cancellation);
    co_await start(std::move(folder), cancellation);
    if (!self)
        co_return;
    if (cancel && cancel->isCancelled() && m_status == Status::connecting())
        m_started = false;
}

QCoro::Task<void> FileBrowser::start(FolderFunction folder, const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    const QPointer<const Cancellation> cancel(cancellation);
    // A replaced browser's master may still listen on this socket with the old options.
    if (const std::shared_ptr<SocketRelease> released = m_released) {
        co_await released->wait();
        // Closed meanwhile (it left the registry), or no longer wanted: no connection.
        if (!self || !registry().contains(m_id) || (cancel && cancel->isCancelled()))
            co_return;
    }
    setStatus(Status::connecting());
    setProblem(std::nullopt);
    m_numbers.clear();

    QString output;
    try {
        co_await m_connection->connect(int(m_settings.get(Settings::KeepAlive)), cancellation);
        if (!self)
            co_return;
        const QStringList pwd{QStringLiteral("pwd")};
        output = co_await m_connection->run(pwd, std::nullopt, {}, cancellation);
    } catch (const Cancelled &) {
        co_return;
    } catch (const Failure &error) {
        if (self)
            setStatus(Status::failed(error.message()));
        co_return;
    }
    if (!self)
        co_return;
    m_home = SFTP::workingDirectory(output).value_or(QStringLiteral("/"));

    if (m_host.filesAsRoot) {
        setUser(QStringLiteral("root"));
    } else {
        std::optional<QString> user;
        try {
            user = co_await m_connection->shell(QStringLiteral("id -un"), cancellation);
        } catch (const Failure &) {
            user = std::nullopt;
        }
        if (!self)
            co_return;
        if (!user && !m_host.user.isEmpty())
            user = m_host.user;
        setUser(user);
    }
    setStatus(Status::ready());
    restoreQueue();

    if (const std::optional<QString> first = folder()) {
        const std::optional<bool> opened = co_await open(startFolder(*first, m_home), true, true);
        if (!self)
            co_return;
        if (opened != false)
            co_return;
    }
    co_await open(m_home, false, true);
    if (!self)
        co_return;

    // A terminal that has just logged in may report its folder a little later.
    for (int asking = 0; asking < FolderAskings; ++asking) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(FolderAskingIntervalMs);
        co_await qCoro(timer).waitForTimeout();
        if (!self || (cancel && cancel->isCancelled()))
            co_return;
        if (m_path != m_home)
            co_return;
        if (const std::optional<QString> later = folder()) {
            co_await open(startFolder(*later, m_home), true, true);
            co_return;
        }
    }
}

void FileBrowser::restoreQueue()
{
    // Saved transfers stay saved until this browser has a transfer list to put them in;
    // taking them now would lose them.
    if (m_restored)
        return;
    m_restored = true;
}

QCoro::Task<void> FileBrowser::reconnect()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_connection->isRunning())
        co_return;
    if (m_reconnecting) {
        co_await qCoro(this, &FileBrowser::reconnected);
        co_return;
    }
    m_reconnecting = true;
    QPointer<FileBrowser> self(this);
    // Built outside the co_await: g++ 12 may destroy a temporary of an awaited call twice.
    FolderFunction current = [self]() -> std::optional<QString> {
        if (!self || self->m_path.isEmpty())
            return std::nullopt;
        return self->m_path;
    };
    QCoro::Task<void> starting = start(std::move(current));
    co_await std::move(starting);
    if (!self)
        co_return;
    m_reconnecting = false;
    Q_EMIT reconnected();
}

QCoro::Task<void> FileBrowser::close()
{
    QM_ASSERT_MAIN_THREAD();
    registry().remove(m_id);
    QPointer<FileBrowser> self(this);
    std::vector<QCoro::Task<void>> cleanups = std::move(m_cleanups);
    m_cleanups.clear();
    for (QCoro::Task<void> &cleanup : cleanups) {
        try {
            co_await std::move(cleanup);
        } catch (...) {
            // A clean-up that failed has nothing left to wait for.
        }
    }
    if (self)
        m_connection->close();
}

// Listing and navigation ---------------------------------------------------------------

QString FileBrowser::joined(const QString &base, const QString &part)
{
    if (base.endsWith(QLatin1Char('/')))
        return base + part;
    return base + QLatin1Char('/') + part;
}

QCoro::Task<std::optional<bool>> FileBrowser::open(QString folder, bool quiet, bool remembered)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> quoted = quotedFolder(folder);
    if (!quoted) {
        setProblem(tr("Quillmere can't open names with a line break."));
        co_return false;
    }
    setLoading(true);
    const quint64 ticket = ++m_opening;
    QPointer<FileBrowser> self(this);

    const QStringList commands{QStringLiteral("cd ") + *quoted, QStringLiteral("pwd"),
                               QStringLiteral("ls -lan")};
    // The shell lists the folder's names at the same time as sftp lists its rows.
    QCoro::Task<std::optional<FolderNames>> names = folderNames(folder);
    QString output;
    std::exception_ptr failed;
    try {
        output = co_await m_connection->run(commands);
    } catch (const Failure &) {
        failed = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    const std::optional<FolderNames> known = co_await std::move(names);
    if (!self)
        co_return std::nullopt;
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

    struct Read {
        QList<SFTP::Listing> listings;
        std::optional<QString> printed;
    };
    QFuture<Read> reading = QtConcurrent::run(&readingPool(), [output, commands] {
        return Read{SFTP::listings(output, commands), SFTP::workingDirectory(output)};
    });
    const Read read = co_await reading;
    if (!self)
        co_return std::nullopt;
    const QList<SFTP::Listing> &listings = read.listings;
    // sftp prints the folder's path as it prints names: the path asked for is the one reached
    // when it prints alike, whatever the printing reads back as. A printed path that may read
    // back as another folder's (a link led elsewhere) is not taken either: the path asked for
    // leads to the folder listed at every step, the printed one perhaps to its look-alike.
    const std::optional<QString> &printed = read.printed;
    const bool printedIsSure =
        printed && (!AmbiguousNames::isAmbiguous(*printed) || !folder.startsWith(QLatin1Char('/')));
    const QString reached =
        printedIsSure && SFTP::rendered(*printed) != SFTP::rendered(folder) ? *printed : folder;
    const Checked listed = co_await checked(listings.value(2), reached, known);
    if (!self)
        co_return std::nullopt;
    const QList<RemoteFile> &rows = listed.rows;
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
    setFiles(NameFilter::shown(m_listed, m_settings));
    setProblem(listingProblem(listed, reached));

    // A folder sorts before the folders inside it, so a parent is listed (and, when it has
    // gone, collapses its subfolders) first.
    QStringList expanded(m_opened.cbegin(), m_opened.cend());
    std::sort(expanded.begin(), expanded.end());
    for (const QString &id : std::as_const(expanded)) {
        if (!m_opened.contains(id))
            continue;
        co_await load(id);
        if (!self)
            co_return std::nullopt;
    }
    setLoading(false);
    co_return true;
}

QCoro::Task<std::optional<FolderNames>> FileBrowser::folderNames(QString folder)
{
    try {
        const QString output =
            co_await m_connection->shell(FolderNames::command(folder, m_host.filesAsRoot));
        QFuture<std::optional<FolderNames>> reading =
            QtConcurrent::run(&readingPool(), [output] { return FolderNames::read(output); });
        co_return co_await reading;
    } catch (const Failure &) {
        // Without a shell the listing stands as sftp printed it, and links stay unmarked.
        co_return std::nullopt;
    }
}

QCoro::Task<FileBrowser::Checked> FileBrowser::checked(SFTP::Listing listing, QString folder,
                                                       std::optional<FolderNames> names)
{
    Checked result;
    result.rows = std::move(listing.files);
    const AmbiguousNames ambiguous(result.rows, folder);
    if (!ambiguous.isEmpty()) {
        QPointer<FileBrowser> self(this);
        try {
            const QString output = co_await m_connection->run(ambiguous.commands());
            result.rows = ambiguous.settled(result.rows, output);
        } catch (const Failure &) {
            // Unsettled rows keep the name they read back as.
        }
        if (!self)
            co_return result;
    }
    if (names) {
        QFuture<Checked> checking = QtConcurrent::run(
            &readingPool(), [known = std::move(*names), rows = std::move(result.rows)] {
                Checked checked;
                checked.rows = known.checked(rows);
                checked.unshown = known.unshown(checked.rows);
                return checked;
            });
        co_return co_await checking;
    }
    result.incomplete =
        listing.broken ||
        std::any_of(result.rows.cbegin(), result.rows.cend(),
                    [](const RemoteFile &row) { return row.name.contains(QLatin1Char('\n')); });
    co_return result;
}

std::optional<QString> FileBrowser::listingProblem(const Checked &listed, const QString &folder)
{
    // Without the folder's names from a shell, a listing with lines that are not rows cannot be
    // told from one that a name with a line feed has forged.
    if (listed.incomplete)
        return tr("Some lines of this folder's listing could not be read, so the list may be "
                  "incomplete.");
    // The list must not look whole when names are missing from it.
    if (listed.unshown > 0)
        return tr("%n item(s) in “%1” can't be shown.", nullptr, int(listed.unshown))
            .arg(lastComponent(folder));
    return std::nullopt;
}

QCoro::Task<void> FileBrowser::load(QString id)
{
    const QString base = m_path;
    const QString subfolder = joined(base, id);
    const std::optional<QString> quoted = quotedFolder(subfolder);
    if (!quoted)
        co_return;
    QPointer<FileBrowser> self(this);
    const QStringList commands{QStringLiteral("cd ") + *quoted, QStringLiteral("ls -lan")};
    QCoro::Task<std::optional<FolderNames>> names = folderNames(subfolder);
    QString output;
    bool failed = false;
    try {
        output = co_await m_connection->run(commands);
    } catch (const Failure &) {
        failed = true;
    }
    if (!self)
        co_return;
    const std::optional<FolderNames> known = co_await std::move(names);
    if (!self)
        co_return;
    if (failed) {
        if (m_path == base)
            collapse(id);
        co_return;
    }
    QFuture<SFTP::Listing> reading = QtConcurrent::run(
        &readingPool(), [output, commands] { return SFTP::listings(output, commands).value(1); });
    SFTP::Listing listing = co_await reading;
    if (!self)
        co_return;
    Checked listed = co_await checked(std::move(listing), subfolder, known);
    if (!self || !m_opened.contains(id) || m_path != base)
        co_return;
    if (const std::optional<QString> problem = listingProblem(listed, subfolder))
        setProblem(problem);
    QList<RemoteFile> &rows = listed.rows;
    for (RemoteFile &row : rows)
        row.parent = id;
    m_listedChildren.insert(id, rows);
    QHash<QString, QList<RemoteFile>> children = m_children;
    children.insert(id, NameFilter::shown(rows, m_settings));
    setChildren(children);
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
    if (m_connection->isRunning())
        setProblem(error.message());
    else
        setStatus(Status::failed(error.message()));
}

void FileBrowser::refresh()
{
    [](QPointer<FileBrowser> self) -> QCoro::Task<void> {
        if (self)
            co_await self->open(self->m_path, false, true);
    }(this);
}

void FileBrowser::go(bool back)
{
    [](QPointer<FileBrowser> self, bool back) -> QCoro::Task<void> {
        if (!self)
            co_return;
        FolderHistory<QString> history = self->m_history;
        const std::optional<QString> target =
            back ? history.back(self->m_path) : history.forward(self->m_path);
        if (!target)
            co_return;
        const std::optional<bool> opened = co_await self->open(*target, false, false);
        if (self && opened == true)
            self->m_history = history;
    }(this, back);
}

void FileBrowser::toggle(const RemoteFile &file)
{
    if (file.kind != RemoteFile::Kind::Folder && !file.folderLink)
        return;
    const QString id = file.id();
    if (m_opened.contains(id)) {
        collapse(id);
        return;
    }
    QSet<QString> opened = m_opened;
    opened.insert(id);
    setOpened(opened);
    [](QPointer<FileBrowser> self, QString id) -> QCoro::Task<void> {
        if (self)
            co_await self->load(id);
    }(this, id);
}

void FileBrowser::open(const RemoteFile &file, std::function<std::optional<QString>()> destination)
{
    const QString remote = remotePath(file);
    [](QPointer<FileBrowser> self, RemoteFile file, QString remote,
       std::function<std::optional<QString>()> destination) -> QCoro::Task<void> {
        if (!self)
            co_return;
        if (file.kind == RemoteFile::Kind::Folder) {
            co_await self->open(remote, false, true);
            co_return;
        }
        if (file.kind == RemoteFile::Kind::Link) {
            const std::optional<bool> opened = co_await self->open(remote, true, true);
            if (!self || opened != false)
                co_return;
        }
        if (!destination)
            co_return;
        const std::optional<QString> folder = destination();
        if (self && folder)
            self->download({file}, *folder, self->m_settings.get(Settings::FilesReveal));
    }(this, file, remote, std::move(destination));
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
    return joined(m_path, file.id());
}

QString FileBrowser::folder(const RemoteFile &file) const
{
    return file.parent.isEmpty() ? m_path : joined(m_path, file.parent);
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

QCoro::Task<std::optional<QList<RemoteFile>>> FileBrowser::listedOrNil(QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> quoted = SFTP::escape(folder);
    if (!quoted)
        co_return std::nullopt;
    const QStringList commands{QStringLiteral("cd ") + *quoted, QStringLiteral("ls -lan")};
    QPointer<FileBrowser> self(this);
    // sftp prints names ambiguously: a name taken there is compared as it is, never as it
    // printed.
    QCoro::Task<std::optional<FolderNames>> names = folderNames(folder);
    QString output;
    try {
        output = co_await m_connection->run(commands);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    const std::optional<FolderNames> known = co_await std::move(names);
    if (!self)
        co_return std::nullopt;
    const Checked listed =
        co_await checked(SFTP::listings(output, commands).value(1), folder, known);
    co_return listed.rows;
}

QCoro::Task<qint64> FileBrowser::number(QString name, bool group)
{
    QM_ASSERT_MAIN_THREAD();
    if (const std::optional<qint64> given = decimal(name))
        co_return *given;
    const QString key = (group ? QStringLiteral("g:") : QStringLiteral("u:")) + name;
    const SFTPConnection::Failure unknown(
        tr("Quillmere couldn't look up “%1” on the server. Type its number instead.").arg(name));
    const auto cached = m_numbers.constFind(key);
    if (cached != m_numbers.constEnd()) {
        if (!*cached)
            throw unknown;
        co_return **cached;
    }
    const QString script = group ? QStringLiteral("getent group ") + Shell::quoted(name) +
                                       QStringLiteral(" | cut -d: -f3")
                                 : QStringLiteral("id -u ") + Shell::quoted(name);
    QPointer<FileBrowser> self(this);
    std::optional<qint64> found;
    try {
        found = decimal(co_await m_connection->shell(script));
    } catch (const Failure &) {
        found = std::nullopt;
    }
    if (self)
        m_numbers.insert(key, found);
    if (!found)
        throw unknown;
    co_return *found;
}

// Published state ----------------------------------------------------------------------

void FileBrowser::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
}

void FileBrowser::setFiles(const QList<RemoteFile> &files)
{
    m_files = files;
    Q_EMIT filesChanged();
}

void FileBrowser::setOpened(const QSet<QString> &opened)
{
    if (m_opened == opened)
        return;
    m_opened = opened;
    Q_EMIT openedChanged();
}

void FileBrowser::setChildren(const QHash<QString, QList<RemoteFile>> &children)
{
    m_children = children;
    Q_EMIT childrenChanged();
}

void FileBrowser::setStatus(const Status &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void FileBrowser::setUser(const std::optional<QString> &user)
{
    if (m_user == user)
        return;
    m_user = user;
    Q_EMIT userChanged();
}

void FileBrowser::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void FileBrowser::setProblem(const std::optional<QString> &problem)
{
    // A later problem is newer news than the notice, which would come back once it was
    // dismissed.
    if (problem)
        setNotice(std::nullopt);
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void FileBrowser::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}
