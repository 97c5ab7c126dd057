#include "files/ServerDragData.h"

#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/ServerItems.h"
#include "files/TemporaryFolders.h"
#include "platform/AwaitGuard.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "platform/RemotePaths.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <memory>
#include <vector>

namespace {

// Downloads a dragged item at an absolute path, under the row's name, into a new drag folder of
// the application's temporary folder, through the browser's transfer list but without a
// notice: the delivered item's local path, or none when it was refused, failed or was stopped.
// Awaits through the browser's guard: ends with AwaitGuard::Gone when the browser goes.
QCoro::Task<std::optional<QString>> deliver(FileBrowser &browser, RemoteFile row, QString path)
{
    QM_ASSERT_MAIN_THREAD();
    FileTransfers *queue = browser.services().transfers(browser);
    if (!queue)
        co_return std::nullopt;
    const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
    if (temporary.path.isEmpty()) {
        browser.setProblem(temporary.error);
        co_return std::nullopt;
    }
    const QString folder = TemporaryFolders::named(temporary.path, TemporaryFolders::DragPrefix);
    // A folder that can't be made is reported by the download, which makes it too.
    LocalPaths::makePrivateFolder(folder);
    browser.dragFolders().add(folder);
    const std::optional<QString> local =
        co_await browser.guard()(queue->downloadOne(std::move(path), row.name, folder, false));
    if (!local)
        browser.dragFolders().drop(folder);
    co_return local;
}

// Downloads the rows, as many at a time as the transfer list lets run, and answers the local
// paths of those that arrived, in the rows' order. Touches no drag data: the drag may end, and its
// data go, before the files have arrived.
QCoro::Task<void> deliverAll(QPointer<FileBrowser> browser, QList<RemoteFile> rows,
                             QStringList paths, std::shared_ptr<QPromise<QStringList>> answer)
{
    // All queued at once: the transfer list's slots decide how many go together.
    std::vector<QCoro::Task<std::optional<QString>>> downloads;
    if (browser) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            downloads.push_back(deliver(*browser, rows.at(i), paths.at(i)));
    }
    QStringList delivered;
    for (QCoro::Task<std::optional<QString>> &download : downloads) {
        try {
            const std::optional<QString> local = co_await std::move(download);
            if (local)
                delivered.append(*local);
        } catch (const AwaitGuard::Gone &) {
            // The browser went: nothing more arrives.
        } catch (const Failure &) {
            // Shown in the transfer list.
        }
    }
    answer->addResult(delivered);
    answer->finish();
}

QCoro::Task<QStringList> awaited(QFuture<QStringList> delivery)
{
    if (!delivery.isFinished()) {
        // The watcher tells of the end with a later event, after the wait has begun.
        QFutureWatcher<QStringList> watcher;
        watcher.setFuture(delivery);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    // A delivery cut off at exit has no answer.
    co_return delivery.resultCount() > 0 ? delivery.result() : QStringList();
}

// text/uri-list: one file URL a line, each path's exact bytes percent-encoded, so that a name
// that is not UTF-8 still names its file.
QByteArray uriList(const QStringList &paths)
{
    QByteArray list;
    for (const QString &path : paths)
        list += "file://" + LocalPaths::bytes(path).toPercentEncoding("/") + "\r\n";
    return list;
}

} // namespace

ServerDragData::ServerDragData(FileBrowser &browser, const QList<RemoteFile> &rows)
    : m_browser(&browser), m_rows(rows)
{
    QM_ASSERT_MAIN_THREAD();
    for (const RemoteFile &row : rows)
        m_paths.append(browser.remotePath(row));
    setData(QLatin1String(RemotePaths::MimeType), RemotePaths::encode(m_paths));
    setData(QLatin1String(SFTP::kServerItemType), SFTP::encodeServerItems(browser.id(), m_paths));
}

ServerDragData::~ServerDragData() = default;

QStringList ServerDragData::formats() const
{
    return OwnMimeData::formats() << QLatin1String(UriListType);
}

QFuture<QStringList> ServerDragData::delivery() const
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_delivery) {
        auto answer = std::make_shared<QPromise<QStringList>>();
        m_delivery = answer->future();
        answer->start();
        deliverAll(m_browser, m_rows, m_paths, answer);
    }
    return *m_delivery;
}

QCoro::Task<QStringList> ServerDragData::delivered()
{
    return awaited(delivery());
}

QVariant ServerDragData::retrieveData(const QString &type, QMetaType preferred) const
{
    if (type != QLatin1String(UriListType))
        return OwnMimeData::retrieveData(type, preferred);
    // Only the future from here on: the data may go while the events go on.
    const QFuture<QStringList> future = delivery();
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<QStringList> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    if (!future.isFinished() || future.resultCount() == 0)
        return QByteArray();
    return uriList(future.result());
}
