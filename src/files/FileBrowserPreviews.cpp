#include "files/FileBrowser.h"
#include "files/LocalName.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Local copies of server files for the preview window, kept per browser so that looking at
// an unchanged file again fetches nothing.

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

QCoro::Task<QList<QUrl>> FileBrowser::previewURLs(QList<RemoteFile> rows)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QUrl> result;
    for (const RemoteFile &row : std::as_const(rows)) {
        // Folders and links to folders have nothing to show.
        if ((row.kind != RemoteFile::Kind::File && row.kind != RemoteFile::Kind::Link) ||
            row.folderLink)
            continue;
        const QString remote = remotePath(row);
        const QString key = previewKey(remote, row);
        const auto hit = std::find_if(m_previews.begin(), m_previews.end(),
                                      [&key](const Preview &entry) { return entry.key == key; });
        if (hit != m_previews.end()) {
            const Preview entry = *hit;
            m_previews.erase(hit);
            // A copy removed behind our back is fetched again.
            if (regularSize(entry.local) >= 0) {
                m_previews.append(entry);
                result.append(urlOf(entry.local));
                continue;
            }
            removeOwnDragFolder(QFileInfo(entry.local).path());
        }
        std::optional<QString> local;
        try {
            local = co_await fetchPreview(row, remote, key);
        } catch (const AwaitGuard::Gone &) {
            // The browser has gone, and its copies with it.
            co_return QList<QUrl>();
        }
        if (local)
            result.append(urlOf(*local));
    }
    // The copies of this call are at the end: only older ones go.
    const qsizetype kept = std::max<qsizetype>(PreviewsKept, result.size());
    while (m_previews.size() > kept)
        removeOwnDragFolder(QFileInfo(m_previews.takeFirst().local).path());
    co_return result;
}

QCoro::Task<std::optional<QString>> FileBrowser::fetchPreview(RemoteFile row, QString remote,
                                                              QString key)
{
    const QString name = RemoteText::shown(row.name);
    if (!LocalName::allowed(row.name)) {
        setProblem(LocalName::refusal(row.name));
        co_return std::nullopt;
    }
    const QString notRegular =
        tr("“%1” is not a regular file (a device, pipe or socket), so it can't be previewed.")
            .arg(name);
    if (row.kind == RemoteFile::Kind::File && !row.isRegularFile()) {
        setProblem(notRegular);
        co_return std::nullopt;
    }
    // A link is held to the limit by what it leads to; it is cached under its own row.
    qint64 size = row.size;
    if (row.kind == RemoteFile::Kind::Link) {
        const std::optional<RemoteFile> target = co_await m_guard(m_session->rowAt(remote));
        if (target && !target->isRegularFile()) {
            setProblem(notRegular);
            co_return std::nullopt;
        }
        if (target)
            size = target->size;
    }
    const QString tooBig =
        tr("“%1” is too big to preview (over 100 MB). Download it to look at it.").arg(name);
    if (size > PreviewLimit) {
        setProblem(tooBig);
        co_return std::nullopt;
    }

    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty()) {
        setProblem(temporary.error);
        co_return std::nullopt;
    }
    const QString folder = temporary.path + QLatin1Char('/') + PreviewFolderPrefix +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (const std::optional<QString> error = LocalPaths::makePrivateFolder(folder)) {
        setProblem(tr("“%1” can't be previewed: %2").arg(name, *error));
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
        setProblem(made < 0
                       ? tr("“%1” can't be previewed: %2").arg(name, LocalPaths::message(madeError))
                       : tr("“%1” can't be previewed: its path holds a line break.").arg(name));
        co_return std::nullopt;
    }
    m_dragFolders.append(folder);
    setLoading(true);

    // Stopped once the copy passes the limit: the file grew on the server after it was
    // measured, or never ends.
    Cancellation stop;
    bool grew = false;
    QTimer growth;
    growth.setInterval(GrowthCheckMs);
    QObject::connect(&growth, &QTimer::timeout, &stop, [&] {
        if (regularSize(local) > PreviewLimit) {
            grew = true;
            stop.cancel();
        }
    });
    growth.start();
    const std::optional<int> noLimit;
    const ServerSession::ProgressCallback noProgress;
    std::optional<QString> failure;
    try {
        co_await m_guard(m_session->ensureConnected());
        co_await m_guard(m_session->run(fetch, noLimit, noProgress, &stop));
    } catch (const AwaitGuard::Gone &) {
        throw;
    } catch (const Failure &error) {
        if (!grew)
            fail(error);
        failure = error.message();
    }
    growth.stop();
    setLoading(false);
    if (grew || regularSize(local) > PreviewLimit) {
        removeOwnDragFolder(folder);
        setProblem(tooBig);
        co_return std::nullopt;
    }
    if (failure) {
        // Nothing of a failed fetch is worth keeping.
        removeOwnDragFolder(folder);
        co_return std::nullopt;
    }
    // Whatever sftp did to the mode: a copy is never run.
    ::chmod(LocalPaths::bytes(local).constData(), 0600);
    // The copies of an earlier state of the same file go.
    const QString samePath = remote + QLatin1Char('\n');
    for (qsizetype i = m_previews.size() - 1; i >= 0; --i) {
        if (m_previews[i].key.startsWith(samePath))
            removeOwnDragFolder(QFileInfo(m_previews.takeAt(i).local).path());
    }
    m_previews.append(Preview{key, local});
    co_return local;
}
