#include "files/PreviewCopies.h"

#include "files/LocalName.h"
#include "files/TemporaryFolders.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a running fetch's copy is measured against the limit: a file that grows on the
// server while it is fetched is stopped soon after it passes it.
constexpr int GrowthCheckMs = 100;

// The row's path, date and size: a new date or size in the listing misses the cache.
QString previewKey(const QString &remote, const RemoteFile &row)
{
    return remote + QLatin1Char('\n') + QString::number(row.modified.toMSecsSinceEpoch()) +
           QLatin1Char('\n') + QString::number(row.size);
}

// The local file's size, or -1 when nothing regular is there.
qint64 regularSize(const QString &path)
{
    struct stat status {};
    if (::lstat(LocalPaths::bytes(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return qint64(status.st_size);
}

QUrl urlOf(const QString &local)
{
    return QUrl::fromLocalFile(local);
}

} // namespace

PreviewCopies::PreviewCopies(ServerSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
}

PreviewCopies::~PreviewCopies() = default;

QCoro::Task<QList<QUrl>> PreviewCopies::urls(QString folder, QList<RemoteFile> rows)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QUrl> result;
    for (const RemoteFile &row : std::as_const(rows)) {
        // Folders and links to folders have nothing to show.
        if ((row.kind != RemoteFile::Kind::File && row.kind != RemoteFile::Kind::Link) ||
            row.folderLink)
            continue;
        const QString remote = Paths::joined(folder, row.id());
        const QString key = previewKey(remote, row);
        const auto hit = std::find_if(m_copies.begin(), m_copies.end(),
                                      [&key](const Copy &entry) { return entry.key == key; });
        if (hit != m_copies.end()) {
            const Copy entry = *hit;
            m_copies.erase(hit);
            // A copy removed behind our back is fetched again.
            if (regularSize(entry.local) >= 0) {
                m_copies.append(entry);
                result.append(urlOf(entry.local));
                continue;
            }
            remove(QFileInfo(entry.local).path());
        }
        std::optional<QString> local;
        try {
            local = co_await fetch(row, remote, key);
        } catch (const AwaitGuard::Gone &) {
            // These copies have gone.
            co_return QList<QUrl>();
        }
        if (local)
            result.append(urlOf(*local));
    }
    // The copies of this call are at the end: only older ones go.
    const qsizetype kept = std::max<qsizetype>(Kept, result.size());
    while (m_copies.size() > kept)
        remove(QFileInfo(m_copies.takeFirst().local).path());
    co_return result;
}

QCoro::Task<std::optional<QString>> PreviewCopies::fetch(RemoteFile row, QString remote,
                                                         QString key)
{
    const QString name = RemoteText::shown(row.name);
    if (!LocalName::allowed(row.name)) {
        Q_EMIT problem(LocalName::refusal(row.name));
        co_return std::nullopt;
    }
    const QString notRegular =
        tr("“%1” is not a regular file (a device, pipe or socket), so it can't be previewed.")
            .arg(name);
    if (row.kind == RemoteFile::Kind::File && !row.isRegularFile()) {
        Q_EMIT problem(notRegular);
        co_return std::nullopt;
    }
    // A link is held to the limit by what it leads to; it is cached under its own row.
    qint64 size = row.size;
    if (row.kind == RemoteFile::Kind::Link) {
        const std::optional<RemoteFile> target = co_await m_guard(m_session.rowAt(remote));
        if (target && !target->isRegularFile()) {
            Q_EMIT problem(notRegular);
            co_return std::nullopt;
        }
        if (target)
            size = target->size;
    }
    const QString tooBig =
        tr("“%1” is too big to preview (over 100 MB). Download it to look at it.").arg(name);
    if (size > SizeLimit) {
        Q_EMIT problem(tooBig);
        co_return std::nullopt;
    }

    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty()) {
        Q_EMIT problem(temporary.error);
        co_return std::nullopt;
    }
    const QString folder = TemporaryFolders::named(temporary.path, FolderPrefix);
    if (const std::optional<QString> error = LocalPaths::makePrivateFolder(folder)) {
        Q_EMIT problem(tr("“%1” can't be previewed: %2").arg(name, *error));
        co_return std::nullopt;
    }
    const QString local = folder + QLatin1Char('/') + row.name;
    SFTPBatch fetch;
    fetch.get(remote, local);
    // The copy exists before sftp writes it, private: sftp would give a new file the server
    // file's mode, execute bits too.
    const int made = ::open(LocalPaths::bytes(local).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int madeError = errno;
    if (made >= 0)
        ::close(made);
    if (!SFTPBatch::carries(remote) || !SFTPBatch::carries(local) || made < 0) {
        LocalPaths::removeAll(folder);
        Q_EMIT problem(
            made < 0 ? tr("“%1” can't be previewed: %2").arg(name, LocalPaths::message(madeError))
                     : tr("“%1” can't be previewed: its path holds a line break.").arg(name));
        co_return std::nullopt;
    }
    m_folders.append(folder);
    setFetching(true);

    // Stopped once the copy passes the limit: the file grew on the server after it was
    // measured, or never ends.
    Cancellation stop;
    bool grew = false;
    QTimer growth;
    growth.setInterval(GrowthCheckMs);
    QObject::connect(&growth, &QTimer::timeout, &stop, [&] {
        if (regularSize(local) > SizeLimit) {
            grew = true;
            stop.cancel();
        }
    });
    growth.start();
    const std::optional<int> noLimit;
    const ServerSession::ProgressCallback noProgress;
    std::optional<QString> failure;
    try {
        co_await m_guard(m_session.ensureConnected());
        co_await m_guard(m_session.run(fetch, noLimit, noProgress, &stop));
    } catch (const AwaitGuard::Gone &) {
        throw;
    } catch (const Failure &error) {
        if (!grew && !dynamic_cast<const Cancelled *>(&error))
            Q_EMIT failed(error.message());
        failure = error.message();
    }
    growth.stop();
    setFetching(false);
    if (grew || regularSize(local) > SizeLimit) {
        remove(folder);
        Q_EMIT problem(tooBig);
        co_return std::nullopt;
    }
    if (failure) {
        // Nothing of a failed fetch is worth keeping.
        remove(folder);
        co_return std::nullopt;
    }
    // Whatever sftp did to the mode: a copy is never run.
    ::chmod(LocalPaths::bytes(local).constData(), 0600);
    // The copies of an earlier state of the same file go.
    const QString samePath = remote + QLatin1Char('\n');
    for (qsizetype i = m_copies.size() - 1; i >= 0; --i) {
        if (m_copies[i].key.startsWith(samePath))
            remove(QFileInfo(m_copies.takeAt(i).local).path());
    }
    m_copies.append(Copy{key, local});
    co_return local;
}

void PreviewCopies::remove(const QString &folder)
{
    if (m_folders.removeOne(folder))
        TemporaryFolders::remove(folder, FolderPrefix);
}

void PreviewCopies::removeAll()
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &folder : std::as_const(m_folders))
        TemporaryFolders::remove(folder, FolderPrefix);
    m_folders.clear();
    m_copies.clear();
}

void PreviewCopies::setFetching(bool fetching)
{
    if (m_fetching == fetching)
        return;
    m_fetching = fetching;
    Q_EMIT fetchingChanged(fetching);
}
