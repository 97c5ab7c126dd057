#include "transfers/Relays.h"

#include "files/LocalName.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/ClashQuestion.h"
#include "transfers/DownloadStaging.h"
#include "transfers/DownloadSteps.h"
#include "transfers/Downloads.h"
#include "transfers/ExistingFile.h"
#include "transfers/JobQueue.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/RelayFetch.h"
#include "transfers/ReplaceUpload.h"
#include "transfers/ShownServer.h"
#include "transfers/TransferSettings.h"
#include "transfers/Uploads.h"

#include <QCoroTask>
#include <QDir>
#include <QUuid>
#include <memory>

namespace {

QString newStagingName()
{
    return QString(Relays::StagingPrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

} // namespace
Relays::Relays(JobQueue &queue, ShownServer &shown, QObject *parent)
    : QObject(parent), m_queue(queue), m_shown(shown)
{
}

QCoro::Task<void> Relays::bring(QStringList paths, Source source, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    if (!source.live())
        co_return;
    const Host &here = m_queue.session().host();
    const Host &there = source.live()->session().host();
    if (here.destination() == there.destination() && here.port == there.port) {
        try {
            co_await m_guard(m_shown.copy(std::move(paths), std::move(folder)));
        } catch (const AwaitGuard::Gone &) {
        }
        co_return;
    }

    std::optional<QHash<QString, RemoteFile>> listed;
    try {
        listed = co_await m_guard(m_queue.uploads().target(folder));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (!listed)
        co_return;
    // Gone meanwhile: nothing is left to copy from.
    if (!source.live())
        co_return;
    const QHash<QString, RemoteFile> existing = *listed;
    QStringList clashes;
    QStringList absent;
    for (const QString &path : std::as_const(paths)) {
        const QString name = RemoteOperations::lastComponent(path);
        if (existing.contains(name))
            clashes.append(name);
        else
            absent.append(path);
    }
    // "newer" and "size" have nothing here to compare a server's item with: they ask too.
    const ExistingFile policy = m_queue.settings().get(Settings::FilesExisting);
    if (clashes.isEmpty() || policy == ExistingFile::Replace) {
        relay(paths, *source.live(), folder, existing);
        co_return;
    }
    if (policy == ExistingFile::Skip) {
        relay(absent, *source.live(), folder, existing);
        co_return;
    }
    const QPointer<Relays> self(this);
    m_queue.askClash(ClashQuestion::of(clashes, 0),
                     [self, source, paths, absent, folder, existing](ClashQuestion::Answer answer) {
                         JobQueue *from = source.live();
                         if (!self || !from)
                             return;
                         if (answer == ClashQuestion::Answer::Replace)
                             self->relay(paths, *from, folder, existing);
                         else if (answer == ClashQuestion::Answer::Skip)
                             self->relay(absent, *from, folder, {});
                     });
}

void Relays::relay(const QStringList &paths, JobQueue &from, const QString &folder,
                   const QHash<QString, RemoteFile> &replacing)
{
    QM_ASSERT_MAIN_THREAD();
    const Host &host = m_queue.session().host();
    const QString server = host.name.isEmpty() ? host.address : host.name;
    // The stamps of the rows the source shows: what a stopped download goes on from, with no
    // trip to the server before it starts.
    const QHash<QString, RemoteFile> shown = from.downloads().shown();
    // This queue may go first, and the copy with it.
    const QPointer<Relays> self(this);
    const RelayFetch::HandOver handOver = [self](const RelayFetch::Item &item) {
        if (!self)
            return false;
        self->handOver(item.staged, item.staging, item.folder, item.existing);
        return true;
    };
    for (const QString &path : paths) {
        const QString name = RemoteOperations::lastComponent(path);
        if (!SFTPBatch::carries(path) || !SFTPBatch::carries(folder)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        // The staged copy is a local item of the server's name.
        if (!LocalName::allowed(name)) {
            Q_EMIT problem(LocalName::refusal(name));
            continue;
        }
        const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
        if (temporary.path.isEmpty()) {
            Q_EMIT problem(temporary.error);
            continue;
        }
        const QString staging = QDir(temporary.path).filePath(newStagingName());
        const QString staged = QDir(staging).filePath(name);
        if (!SFTPBatch::carries(staging) || !SFTPBatch::carries(staged)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        if (const std::optional<QString> refused = LocalPaths::makePrivateFolder(staging)) {
            Q_EMIT problem(*refused);
            continue;
        }
        DownloadStaging::folders().insert(staging);

        const DownloadSteps::StampBox box =
            std::make_shared<std::optional<QueuedTransfer::Stamp>>();
        if (const auto row = shown.constFind(path); row != shown.cend() && row->isRegularFile())
            *box = QueuedTransfer::Stamp{row->size, row->modified};
        const std::optional<RemoteFile> existing =
            replacing.contains(name) ? std::optional<RemoteFile>(replacing.value(name))
                                     : std::nullopt;
        from.enqueue(std::make_unique<RelayFetch>(
            from.downloads().steps(), handOver,
            RelayFetch::Item{path, staging, staged, folder, existing}, box, server));
    }
}

void Relays::handOver(const QString &staged, const QString &staging, const QString &folder,
                      const std::optional<RemoteFile> &existing)
{
    QM_ASSERT_MAIN_THREAD();
    const QString target = Paths::joined(folder, RemoteOperations::lastComponent(staged));
    // A put over a link would write into whatever it leads to: the link itself is replaced,
    // and nothing of it taken over. A new file, too, goes through a temporary name, so that
    // nothing stands under its name before it is whole.
    const std::optional<QueuedTransfer::Stamp> stamp = QueuedTransfer::Stamp::of(staged);
    if (stamp &&
        (!existing || existing->isRegularFile() || existing->kind == RemoteFile::Kind::Link)) {
        const std::optional<int> mode = existing && existing->isRegularFile()
                                            ? SFTP::permissions(existing->mode)
                                            : std::nullopt;
        // The staged copy's stamp lets a resume append to what reached the temporary name.
        SFTPBatch::Options options;
        options.keepDates = true;
        Uploads &uploads = m_queue.uploads();
        auto job = std::make_unique<ReplaceUpload>(
            uploads.steps(), uploads.arrivals(), existing, target, staged, options, mode,
            SFTP::tempName(target), UploadStart::of(std::nullopt, stamp), folder);
        job->relayedFrom(staging);
        if (!uploads.replace(std::move(job)))
            DownloadStaging::unstaged(staging);
        return;
    }
    m_queue.uploads().plainUpload(staged, folder, staging);
}

QString Relays::lineBreakRefusal()
{
    // sftp can't be told such a name: a batch line ends at the line break.
    return tr("Quillmere can't copy names with a line break.");
}
