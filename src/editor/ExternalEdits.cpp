#include "editor/ExternalEdits.h"

#include "editor/CopyDigest.h"
#include "editor/ExternalEdit.h"
#include "editor/SingleFiles.h"
#include "files/LocalName.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/TransferQueue.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QUuid>
#include <QtConcurrent>
#include <sys/stat.h>

namespace {

// The folder part of a remote path; "/" at the top.
QString parentOf(const QString &path)
{
    const QString parent = path.section(QLatin1Char('/'), 0, -2);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// Hashing and copying local files: off the main thread, on threads of their own, so that a
// large copy never stalls the window nor the shared pool.
QThreadPool &digestPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

} // namespace

ExternalEdits::ExternalEdits(ServerSession &session, SingleFiles &files, TransferQueue &queue,
                             ReplaceQuestion askReplace, QObject *parent)
    : FileEdits(parent), m_session(session), m_files(files), m_queue(queue),
      m_askReplace(std::move(askReplace)), m_interval(ExternalEdit::IntervalMs)
{
}

// Starting an edit ------------------------------------------------------------------------

QCoro::Task<void> ExternalEdits::edit(RemoteFile file, QString path, std::optional<QString> app)
{
    QM_ASSERT_MAIN_THREAD();
    const QString key = std::move(path);
    // A second request while the first one's download runs opens the same copy: two copies
    // would have two watchers sending over one file.
    while (m_downloading.contains(key)) {
        QCoro::Task<QString> ended = qCoro(this, &ExternalEdits::downloadEnded);
        co_await m_guard(std::move(ended));
    }
    if (ExternalEdit *watcher = m_watchers.value(key)) {
        // The copy is not fetched again, even if the server file changed since.
        open(*watcher, app);
        co_return;
    }
    if (m_closing)
        co_return;
    m_downloading.insert(key);
    try {
        co_await m_guard(download(std::move(file), key, std::move(app)));
    } catch (const AwaitGuard::Gone &) {
        throw;
    } catch (const Failure &failure) {
        report(failure);
    }
    m_downloading.remove(key);
    Q_EMIT downloadEnded(key);
}

QCoro::Task<void> ExternalEdits::download(RemoteFile file, QString key, std::optional<QString> app)
{
    if (!LocalName::allowed(file.name))
        throw Refused(LocalName::refusal(file.name));
    if (const std::optional<QString> refused = co_await m_guard(refusal(file, key)))
        throw Refused(*refused);
    const QString folder = newFolder();
    const QString local = folder + QLatin1Char('/') + file.name;
    try {
        co_await m_guard(fetch(key, local));
    } catch (const AwaitGuard::Gone &) {
        throw;
    } catch (const Failure &) {
        LocalPaths::removeAll(folder);
        throw;
    }
    // A server file is never run: the copy is a private document, whatever mode it had there.
    struct stat info {};
    const QByteArray bytes = LocalPaths::bytes(local);
    if (::lstat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::chmod(bytes.constData(), 0600) != 0) {
        LocalPaths::removeAll(folder);
        throw Refused(tr("Quillmere can't keep a private copy of “%1”.").arg(file.name));
    }
    QFuture<std::optional<QByteArray>> hashing =
        QtConcurrent::run(&digestPool(), [local] { return CopyDigest::of(local); });
    const std::optional<QByteArray> digest =
        co_await m_guard.awaited<std::optional<QByteArray>>(std::move(hashing));
    if (m_closing)
        co_return;
    // An unreadable copy stands for no bytes: its first send finds the server changed and asks.
    auto *watcher = new ExternalEdit(key, local, file, this, digest.value_or(CopyDigest::empty()),
                                     m_interval, this);
    delete m_watchers.value(key);
    m_watchers.insert(key, watcher);
    open(*watcher, app);
}

QCoro::Task<std::optional<QString>> ExternalEdits::refusal(RemoteFile file, QString path)
{
    // A device, a pipe or a socket would never end a download, or end it with no content.
    if (std::optional<QString> refused = SingleFiles::notRegular(file, file.name))
        co_return refused;
    if (file.kind != RemoteFile::Kind::Link)
        co_return std::nullopt;
    // A link: what it leads to now.
    co_return co_await m_guard(m_files.checkedRegular(path, file.name));
}

QCoro::Task<void> ExternalEdits::fetch(QString remote, QString local)
{
    SFTPBatch fetch;
    if (const std::optional<QString> refused = fetch.get(remote, local).refusal())
        throw RemoteFailure(*refused);
    co_await m_guard(m_session.ensureConnected());
    co_await m_guard(m_session.run(fetch));
}

QString ExternalEdits::newFolder()
{
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty())
        throw Refused(temporary.error);
    const QString folder = temporary.path + QStringLiteral("/Quillmere-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (const std::optional<QString> error = LocalPaths::makePrivateFolder(folder))
        throw Refused(*error);
    return folder;
}

void ExternalEdits::open(ExternalEdit &watcher, const std::optional<QString> &app)
{
    if (const std::optional<QString> refused = watcher.open(app))
        Q_EMIT problem(*refused);
}

void ExternalEdits::report(const Failure &failure)
{
    if (dynamic_cast<const Cancelled *>(&failure))
        return;
    if (dynamic_cast<const Refused *>(&failure))
        Q_EMIT problem(failure.message());
    else
        Q_EMIT failed(failure.message());
}

// Sending a copy back --------------------------------------------------------------------

QCoro::Task<bool> ExternalEdits::saveEdit(ExternalEdit &watcher)
{
    QM_ASSERT_MAIN_THREAD();
    // The watcher is a child: it lives as long as this, which the guard covers.
    const QString remote = watcher.remotePath();
    const QString name = remote.section(QLatin1Char('/'), -1);
    QString folder;
    std::optional<QString> failure;
    try {
        folder = newFolder();
    } catch (const Failure &error) {
        failure = error.message();
    }
    if (!failure) {
        // What the server holds now, fetched to a file of its own: when it is not what this
        // watcher last knew, the user decides. A file that is gone or can't be fetched is
        // replaced without asking.
        std::optional<QByteArray> current;
        try {
            const std::optional<RemoteFile> there = co_await m_guard(m_session.rowAt(remote));
            if (there) {
                if (std::optional<QString> refused = SingleFiles::notRegular(*there, name))
                    throw Refused(*refused);
            }
            if (there) {
                const QString fetched = folder + QStringLiteral("/server");
                co_await m_guard(fetch(remote, fetched));
                QFuture<std::optional<QByteArray>> hashing =
                    QtConcurrent::run(&digestPool(), [fetched] { return CopyDigest::of(fetched); });
                current = co_await m_guard.awaited<std::optional<QByteArray>>(std::move(hashing));
            }
        } catch (const AwaitGuard::Gone &) {
            throw;
        } catch (const Refused &refused) {
            failure = refused.message();
        } catch (const Failure &) {
        }
        if (!failure && current && *current != watcher.server()) {
            bool replace = false;
            if (m_askReplace)
                replace = co_await m_guard(m_askReplace(name));
            if (!replace) {
                LocalPaths::removeAll(folder);
                co_return true;
            }
        }
    }
    // What goes out is a snapshot: the application may write the copy meanwhile, and the
    // digest must be that of exactly what was put. A copy that is gone or can't be read now
    // is not sent at all; the watcher waits for it to come back.
    const QString snapshot = folder + QStringLiteral("/file");
    std::optional<QByteArray> put;
    if (!failure) {
        const QString local = watcher.local();
        QFuture<std::optional<QByteArray>> copying = QtConcurrent::run(
            &digestPool(), [local, snapshot] { return CopyDigest::snapshot(local, snapshot); });
        put = co_await m_guard.awaited<std::optional<QByteArray>>(std::move(copying));
        if (!put) {
            LocalPaths::removeAll(folder);
            co_return false;
        }
    }
    // At once, outside the slots and the speed limit: the user waits for it.
    const QUuid id = m_queue.begin(name, true, parentOf(remote));
    if (!failure) {
        try {
            co_await m_guard(m_session.ensureConnected());
            co_await m_guard(m_files.put(snapshot, remote, watcher.file()));
        } catch (const AwaitGuard::Gone &) {
            throw;
        } catch (const Failure &error) {
            failure = error.message();
        }
    }
    if (!folder.isEmpty())
        LocalPaths::removeAll(folder);
    m_queue.ended(id, failure);
    if (failure)
        co_return false;
    watcher.setServer(*put);
    // A closing browser shows nothing more.
    if (!m_closing)
        Q_EMIT sent(remote);
    co_return true;
}

// Closing --------------------------------------------------------------------------------

void ExternalEdits::stopWatchers()
{
    QM_ASSERT_MAIN_THREAD();
    m_closing = true;
    for (ExternalEdit *watcher : std::as_const(m_watchers)) {
        // One whose send runs is looked at again once the send ended.
        if (watcher->stopUnsent() || watcher->sending())
            m_kept.append(watcher);
    }
}

QCoro::Task<void> ExternalEdits::sendUnsent()
{
    QM_ASSERT_MAIN_THREAD();
    const QList<QPointer<ExternalEdit>> kept = std::exchange(m_kept, {});
    for (const QPointer<ExternalEdit> &watcher : kept) {
        // The connection stays up for a send under way; a save made while it ran goes next.
        while (watcher && watcher->sending()) {
            QCoro::Task<std::tuple<>> ended = qCoro(watcher.data(), &ExternalEdit::sendEnded);
            co_await m_guard(std::move(ended));
        }
        if (watcher && watcher->unsent())
            co_await m_guard(saveEdit(*watcher));
    }
}
