#include "panel/PanelDrops.h"

#include "files/BrowserTransfers.h"
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/LocalBrowser.h"
#include "files/LocalFiles.h"
#include "files/LocalName.h"
#include "files/ServerChanges.h"
#include "files/ServerDragData.h"
#include "files/ServerItems.h"
#include "files/TemporaryFolders.h"
#include "panel/OtherPanel.h"
#include "platform/AwaitGuard.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/OwnMimeData.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>

namespace {

constexpr char UriListType[] = "text/uri-list";

// Where a move of one delivered item ended.
struct Placed {
    QString delivered;
    std::optional<QString> failure;
};

QString statusText(const FileBrowser::Status &status)
{
    switch (status.kind()) {
    case FileBrowser::Status::Kind::Ready:
        return QStringLiteral("ready");
    case FileBrowser::Status::Kind::Connecting:
        return QStringLiteral("connecting");
    case FileBrowser::Status::Kind::Failed:
        break;
    }
    return QStringLiteral("failed: ") + status.message();
}

// The remote paths that can move into folder: usable ones, and never a folder into itself
// or into a folder inside it.
QStringList movable(const QStringList &paths, const QString &folder)
{
    QStringList found;
    for (const QString &path : paths) {
        if (usableServerPath(path) && path != folder && !folder.startsWith(path + QLatin1Char('/')))
            found.append(path);
    }
    return found;
}

bool ready(const FileBrowser *browser)
{
    return browser && browser->status().kind() == FileBrowser::Status::Kind::Ready;
}

QString movingFailed(const QString &name, const QString &reason)
{
    return QCoreApplication::translate("PanelDrops", "Can't move “%1” here: %2")
        .arg(RemoteText::shown(name), reason);
}

// Moves a delivered item into folder under its own name, or the first free one beside it.
// Runs on localFilesPool(). The name came from the server: one that could lead out of the
// folder, or that this computer can't carry, is refused before anything is written.
std::optional<QString> place(const QString &delivered, const QString &folder)
{
    const QString name = QFileInfo(delivered).fileName();
    if (!LocalName::allowed(name))
        return LocalName::refusal(name);
    // A name taken between the look and the move is looked for again, a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString target = SFTP::unused(name, folder);
        const int error = LocalPaths::moveToFree(delivered, target);
        if (error == 0)
            return std::nullopt;
        if (error == EEXIST)
            continue;
        if (error != EXDEV)
            return movingFailed(name, LocalPaths::message(error));
        // Another file system: a copy, whose source goes with its drag folder.
        const std::optional<QString> copied = LocalPaths::copy(delivered, target);
        if (!copied)
            return std::nullopt;
        if (LocalPaths::exists(target))
            continue;
        return movingFailed(name, *copied);
    }
    return movingFailed(name, LocalPaths::message(EEXIST));
}

// Places each delivered item of a drag of server rows, one after another, then removes its
// drag folder; a failure leaves the drag folder for the clean-up at quit.
QCoro::Task<void> takeDelivered(QCoro::Task<QStringList> delivery, QString folder,
                                QPointer<LocalBrowser> local, QPointer<PanelDrops> drops)
{
    const QStringList delivered = co_await std::move(delivery);
    qCInfo(lcFiles, "%lld of the dropped server item(s) came", qlonglong(delivered.size()));
    std::optional<QString> failure;
    for (const QString &item : delivered) {
        QFuture<std::optional<QString>> moving =
            QtConcurrent::run(&localFilesPool(), [item, folder] { return place(item, folder); });
        const std::optional<QString> failed = co_await std::move(moving);
        if (failed) {
            qCWarning(lcFiles, "A dropped file couldn't be placed: %s", qUtf8Printable(*failed));
            failure = failed;
        } else {
            // By the delivered item's own path: another drag's file of that name stays.
            TemporaryFolders::removeDragFolder(item);
        }
    }
    if (local) {
        if (failure)
            local->setProblem(failure);
        local->reload();
    }
    if (drops)
        Q_EMIT drops->localDropDone();
}

QCoro::Task<void> moveLocal(QStringList files, QString folder, QPointer<LocalBrowser> local,
                            QPointer<PanelDrops> drops)
{
    try {
        if (local)
            co_await local->move(std::move(files), std::move(folder));
    } catch (const AwaitGuard::Gone &) {
        // The list went meanwhile.
    }
    if (drops)
        Q_EMIT drops->localDropDone();
}

// The toolkit's and the desktop's own formats, which say nothing a file could hold for the
// user.
bool internalFormat(const QString &format)
{
    return format.startsWith(QLatin1String("application/x-qt-")) ||
           format.startsWith(QLatin1String("x-special/")) ||
           format.startsWith(QLatin1String("chromium/")) ||
           format.startsWith(QLatin1String("text/x-moz-"));
}

} // namespace

PanelDrops::PanelDrops(FileBrowser *browser, LocalBrowser *local, QObject *parent)
    : QObject(parent), m_browser(browser), m_local(local)
{
}

QStringList PanelDrops::fileURLs(const QMimeData *data)
{
    if (!data || qobject_cast<const ServerDragData *>(data))
        return {};
    const QStringList paths = LocalFiles::read(data);
    if (data->hasUrls()) {
        const qsizetype offered = data->urls().size();
        if (offered > paths.size())
            qCWarning(lcFiles, "A dropped file has no address: %lld of %lld item(s) left out",
                      qlonglong(offered - paths.size()), qlonglong(offered));
    }
    return paths;
}

std::optional<QString> PanelDrops::keptFormat(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (!format.startsWith(QLatin1String("app.quillmere.")) && !internalFormat(format))
            return format;
    }
    return std::nullopt;
}

QString PanelDrops::keptName(const QString &format)
{
    // "text/plain;charset=utf-8" is text/plain.
    const QString type = format.section(QLatin1Char(';'), 0, 0).trimmed();
    const QString suffix = QMimeDatabase().mimeTypeForName(type).preferredSuffix();
    const QString base = QString::fromLatin1(DroppedItem);
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

FileDrop PanelDrops::serverDrop()
{
    const QPointer<PanelDrops> self(this);
    FileDrop drop;
    drop.types = {QLatin1String(UriListType), QLatin1String(SFTP::kServerItemType)};
    drop.operation = [self](const QMimeData *data,
                            const std::optional<RemoteFile> &into) -> Qt::DropAction {
        FileBrowser *browser = self ? self->m_browser.data() : nullptr;
        if (!browser || !data)
            return Qt::IgnoreAction;
        if (const std::optional<QStringList> own = SFTP::draggedServerItems(data, browser->id()))
            return into && !movable(*own, browser->remotePath(*into)).isEmpty() ? Qt::MoveAction
                                                                                : Qt::IgnoreAction;
        if (otherPanel(data, browser->id()))
            return Qt::CopyAction;
        // A file manager offers copy, move and link: an upload copies.
        return fileURLs(data).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    };
    drop.perform = [self](const QMimeData *data, const std::optional<RemoteFile> &into) {
        FileBrowser *browser = self ? self->m_browser.data() : nullptr;
        if (!browser || !data)
            return false;
        if (const std::optional<QStringList> own = SFTP::draggedServerItems(data, browser->id())) {
            // Onto the list itself they would go where they are.
            if (!into)
                return false;
            return self->dropOnServer({}, *own, into);
        }
        if (const std::optional<OtherPanel> other = otherPanel(data, browser->id())) {
            if (!ready(browser) || !other->source)
                return false;
            if (FileTransfers *transfers = transfersOrRefuse(*browser))
                transfers->bring(other->paths, other->source->services().transfers(*other->source),
                                 into ? browser->remotePath(*into) : browser->path());
            return true;
        }
        const QStringList files = fileURLs(data);
        if (files.isEmpty())
            return false;
        return self->dropOnServer(files, {}, into);
    };
    return drop;
}

bool PanelDrops::dropOnServer(const QStringList &files, const QStringList &moving,
                              const std::optional<RemoteFile> &into)
{
    QM_ASSERT_MAIN_THREAD();
    FileBrowser *browser = m_browser;
    if (!browser)
        return false;
    qCInfo(lcFiles, "Drop on the server: %lld item(s), moving %lld, into a folder: %d, %s",
           qlonglong(files.size() + moving.size()), qlonglong(moving.size()), into.has_value(),
           qUtf8Printable(statusText(browser->status())));
    if (!ready(browser))
        return false;
    if (!moving.isEmpty()) {
        const QString folder = into ? browser->remotePath(*into) : browser->path();
        // A folder dropped onto itself, or onto a folder inside it, stays where it is.
        const QStringList moved = movable(moving, folder);
        if (moved.isEmpty())
            return false;
        // Rename on the server; a clash is refused in the problem line.
        ServerChanges(*browser).move(moved, folder);
        return true;
    }
    QStringList existing;
    for (const QString &file : files) {
        if (LocalPaths::exists(file))
            existing.append(file);
    }
    qCInfo(lcFiles, "Uploading %lld of %lld dropped item(s)", qlonglong(existing.size()),
           qlonglong(files.size()));
    if (existing.isEmpty())
        return false;
    if (FileTransfers *transfers = transfersOrRefuse(*browser))
        transfers->upload(existing,
                          into ? std::optional<QString>(browser->remotePath(*into)) : std::nullopt);
    return true;
}

FileDrop PanelDrops::localDrop()
{
    const QPointer<PanelDrops> self(this);
    FileDrop drop;
    drop.types = {QLatin1String(FileDrop::AnyType)};
    // Copy also for the local files it moves: the drag's source then removes nothing.
    drop.operation = [self](const QMimeData *data, const std::optional<RemoteFile> &) {
        return self && self->m_local && data ? Qt::CopyAction : Qt::IgnoreAction;
    };
    drop.perform = [self](const QMimeData *data, const std::optional<RemoteFile> &into) {
        return self && self->dropLocally(data, into);
    };
    return drop;
}

bool PanelDrops::dropLocally(const QMimeData *data, const std::optional<RemoteFile> &into)
{
    QM_ASSERT_MAIN_THREAD();
    LocalBrowser *local = m_local;
    if (!local || !data)
        return false;
    const QString folder = into ? local->place(into->id()) : local->folder();
    const auto *server = qobject_cast<const ServerDragData *>(data);
    const QStringList files = fileURLs(data);
    qCInfo(lcFiles,
           "Drop on the Local list: %lld item(s), %lld on this computer, into a folder: %d, "
           "types %s",
           qlonglong(server ? server->rows().size() : std::max<qsizetype>(files.size(), 1)),
           qlonglong(files.size()), into.has_value(),
           qUtf8Printable(QLatin1Char('[') + data->formats().join(QStringLiteral(", ")) +
                          QLatin1Char(']')));
    const QPointer<PanelDrops> self(this);
    if (server) {
        // Started now, while the drag's data is still there; awaited without blocking.
        auto *rows = qobject_cast<ServerDragData *>(const_cast<QMimeData *>(data));
        takeDelivered(rows->delivered(), folder, local, self);
    } else if (!files.isEmpty()) {
        moveLocal(files, folder, local, self);
    } else {
        // Our own data without files (server items alone) brings nothing here.
        if (!OwnMimeData::isOwn(data))
            keepForeign(data, folder);
        Q_EMIT localDropDone();
    }
    return true;
}

void PanelDrops::keepForeign(const QMimeData *data, const QString &folder)
{
    const std::optional<QString> format = keptFormat(data);
    if (!format) {
        qCInfo(lcFiles, "A dropped item has nothing to keep");
        return;
    }
    const QByteArray bytes = data->data(*format);
    if (bytes.isEmpty()) {
        qCWarning(lcFiles, "A dropped file didn't come: %s", qUtf8Printable(*format));
        return;
    }
    const QString name = keptName(*format);
    QString failure;
    for (int attempt = 0; attempt < 8; ++attempt) {
        QFile file(SFTP::unused(name, folder));
        // Never over a file that appeared meanwhile.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            failure = file.errorString();
            if (LocalPaths::exists(file.fileName()))
                continue;
            break;
        }
        if (file.write(bytes) == bytes.size() && file.flush()) {
            failure.clear();
            break;
        }
        failure = file.errorString();
        file.close();
        file.remove();
        break;
    }
    if (!failure.isEmpty() && m_local)
        m_local->setProblem(QCoreApplication::translate("PanelDrops", "Can't keep “%1” here: %2")
                                .arg(name, failure));
    else if (m_local)
        m_local->reload();
}
