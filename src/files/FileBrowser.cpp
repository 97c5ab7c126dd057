#include "files/FileBrowser.h"

#include "files/BrowserPanels.h"
#include "files/FileEdits.h"
#include "files/FileTransfers.h"
#include "files/NameFilter.h"
#include "files/PreviewCopies.h"
#include "model/ServerSettings.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/NotificationHub.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/SocketRelease.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

namespace {

QHash<QUuid, QPointer<FileBrowser>> &registry()
{
    static QHash<QUuid, QPointer<FileBrowser>> browsers;
    return browsers;
}

} // namespace

FileBrowser::FileBrowser(std::unique_ptr<ServerSession> session, const Defaults &settings,
                         BrowserServices services, QObject *parent)
    : FileSource(parent), m_host(session->host()), m_session(std::move(session)),
      m_settings(settings), m_services(std::move(services)),
      m_previews(std::make_unique<PreviewCopies>(*m_session))
{
    QM_ASSERT_MAIN_THREAD();
    registry().insert(m_id, QPointer<FileBrowser>(this));
    // What the previews leave out or fail to fetch is said on the problem line, and their
    // fetches show as loading.
    connect(m_previews.get(), &PreviewCopies::problem, this,
            [this](const QString &message) { setProblem(message); });
    connect(m_previews.get(), &PreviewCopies::failed, this,
            [this](const QString &message) { fail(message); });
    connect(m_previews.get(), &PreviewCopies::fetchingChanged, this, &FileBrowser::setLoading);
    announceListing();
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
    m_session->setHost(host);
}

const QHash<QUuid, QPointer<FileBrowser>> &BrowserPanels::all()
{
    QM_ASSERT_MAIN_THREAD();
    return registry();
}

QPointer<FileBrowser> BrowserPanels::of(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    return registry().value(id);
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
    const QPointer<const Cancellation> cancel(cancellation);
    co_await start(std::move(folder), cancellation);
    if (cancel && cancel->isCancelled() && m_status == Status::connecting())
        m_started = false;
}

QCoro::Task<void> FileBrowser::start(FolderFunction folder, const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    const QPointer<const Cancellation> cancel(cancellation);
    // A replaced browser's master may still listen on this socket with the old options.
    if (const std::shared_ptr<SocketRelease> released = m_released) {
        co_await m_guard(released->wait());
        // Closed meanwhile (it left the registry), or no longer wanted: no connection.
        if (!registry().contains(m_id) || (cancel && cancel->isCancelled()))
            co_return;
    }
    setStatus(Status::connecting());
    setProblem(std::nullopt);

    QString output;
    try {
        co_await m_guard(m_session->connect(cancellation));
        const SFTPBatch pwd = SFTPBatch().pwd();
        output = co_await m_guard(m_session->run(pwd, std::nullopt, {}, cancellation));
    } catch (const Cancelled &) {
        co_return;
    } catch (const Failure &error) {
        setStatus(Status::failed(error.message()));
        co_return;
    }
    m_home = SFTP::workingDirectory(output).value_or(QStringLiteral("/"));

    if (m_host.filesAsRoot) {
        setUser(QStringLiteral("root"));
    } else {
        std::optional<QString> user;
        try {
            user = co_await m_guard(m_session->shell(QStringLiteral("id -un"), cancellation));
        } catch (const Failure &) {
            user = std::nullopt;
        }
        if (!user && !m_host.user.isEmpty())
            user = m_host.user;
        setUser(user);
    }
    setStatus(Status::ready());
    restoreQueue();

    if (const std::optional<QString> first = folder()) {
        const std::optional<bool> opened =
            co_await open(SFTP::reportedFolder(*first, m_home), true, true);
        if (opened != false)
            co_return;
    }
    co_await open(m_home, false, true);

    // A terminal that has just logged in may report its folder a little later.
    for (int asking = 0; asking < FolderAskings; ++asking) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(FolderAskingIntervalMs);
        co_await m_guard(qCoro(timer).waitForTimeout());
        if (cancel && cancel->isCancelled())
            co_return;
        // The user or another operation went elsewhere, or is on the way.
        if (m_path != m_home || m_openedLast != m_home)
            co_return;
        if (const std::optional<QString> later = folder()) {
            co_await open(SFTP::reportedFolder(*later, m_home), true, true);
            co_return;
        }
    }
}

void FileBrowser::restoreQueue()
{
    // Once per browser, even when it reconnects: a second time would find its own entries'
    // records and add them twice.
    if (m_restored)
        return;
    FileTransfers *queue = m_services.transfers(*this);
    // Saved transfers stay saved until a browser has a transfer list to put them in.
    if (!queue)
        return;
    m_restored = true;
    queue->restore();
}

QCoro::Task<void> FileBrowser::reconnect()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_session->isConnected())
        co_return;
    if (m_reconnecting) {
        co_await qCoro(this, &FileBrowser::reconnected);
        co_return;
    }
    m_reconnecting = true;
    // Built outside the co_await: g++ 12 may destroy a temporary of an awaited call twice.
    // Called by start() only, while the browser is there.
    FolderFunction current = [this]() -> std::optional<QString> {
        if (m_path.isEmpty())
            return std::nullopt;
        return m_path;
    };
    QCoro::Task<void> starting = start(std::move(current));
    co_await std::move(starting);
    m_reconnecting = false;
    Q_EMIT reconnected();
}

QCoro::Task<void> FileBrowser::close()
{
    QM_ASSERT_MAIN_THREAD();
    registry().remove(m_id);
    // A listing still under way is overtaken: a closing browser shows nothing more.
    ++m_opening;
    // Before anything else ends: no copy edited elsewhere starts a send from now on.
    if (m_edits)
        m_edits->stopWatchers();
    Q_EMIT closing();
    co_await m_guard(m_session->cleanedUp());
    // The copies edited elsewhere that hold changes go back while the connection is up.
    if (m_edits)
        co_await m_guard(m_edits->sendUnsent());
    m_session->close();
    co_await m_guard(m_session->closed());
    // Only now: no sftp of this browser still writes into them.
    m_dragFolders.removeAll();
    m_previews->removeAll();
}

// Published state ----------------------------------------------------------------------

void FileBrowser::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    // The notice was news while its folder showed: another folder makes it old news.
    setNotice(std::nullopt);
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

void FileBrowser::setHighlighted(const QStringList &ids)
{
    if (m_highlighted == ids)
        return;
    m_highlighted = ids;
    Q_EMIT highlightedChanged();
}

void FileBrowser::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}
