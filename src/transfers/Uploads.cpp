/*
 * Turns local paths and a server folder into jobs on the queue. A new upload first reads the
 * folder's listing; the setting for existing files, or the user's answer where the setting doesn't
 * settle it, then decides which names are left out. What is not left out becomes a safe replace
 * through a temporary name or a plain upload, and a left-out folder is merged so that its new
 * files still go. Restored uploads come in with their saved record, skip the listing and the
 * question, and are queued as stopped. The jobs share the steps and arrivals held here and must be
 * fully set up before they are enqueued, as the queue takes them over.
 */
#include "transfers/Uploads.h"

#include "platform/Defaults.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/ClashQuestion.h"
#include "transfers/JobQueue.h"
#include "transfers/MergeUpload.h"
#include "transfers/PlainUpload.h"
#include "transfers/ReplaceUpload.h"
#include "transfers/ShownServer.h"
#include "transfers/TransferSettings.h"
#include "transfers/UploadArrivals.h"
#include "transfers/UploadSteps.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QPointer>

Uploads::Uploads(JobQueue &queue, const ShownServer &shown, QObject *parent)
    : QObject(parent), m_queue(queue), m_shown(shown),
      m_steps(std::make_unique<UploadSteps>(queue.session(), queue.settings())),
      m_arrivals(new UploadArrivals(queue.transfers(), this))
{
    connect(m_arrivals, &UploadArrivals::arrived, this, &Uploads::arrived);
}

// Defined here, where UploadSteps is a complete type, which deleting m_steps needs.
Uploads::~Uploads() = default;

// Entry ----------------------------------------------------------------------------------

void Uploads::upload(QStringList localPaths, std::optional<QString> into)
{
    QM_ASSERT_MAIN_THREAD();
    if (localPaths.isEmpty())
        return;
    // The shown folder is looked up now, before anything is awaited: the user may go elsewhere
    // while the listing is on its way, and the upload still goes where it was asked to.
    uploading(std::move(localPaths), into.value_or(m_shown.folder()));
}

QCoro::Task<std::optional<QHash<QString, RemoteFile>>> Uploads::target(QString folder)
{
    const std::optional<QList<RemoteFile>> listing =
        co_await m_guard(m_queue.session().folderRows(folder));
    // No listing is not an empty folder: going on would take existing items for new ones. The user
    // is told here, so the caller just stops.
    if (!listing) {
        Q_EMIT problem(tr("Couldn't read “%1”.").arg(RemoteOperations::lastComponent(folder)));
        co_return std::nullopt;
    }
    co_return ExistingFiles::byName(*listing);
}

QCoro::Task<void> Uploads::uploading(QStringList localPaths, QString folder)
{
    std::optional<QHash<QString, RemoteFile>> listed;
    try {
        listed = co_await m_guard(target(folder));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (!listed)
        co_return;
    const QHash<QString, RemoteFile> &there = *listed;
    // Read after the listing has come, so a change of the setting made meanwhile counts.
    const ExistingFile policy = m_queue.settings().get(Settings::FilesExisting);
    // A set, even an empty one, settles the upload without a question; no value means that the
    // user has to be asked.
    if (const std::optional<QSet<QString>> left =
            ExistingFiles::leftOut(localPaths, there, policy)) {
        upload(localPaths, folder, *left, policy, there, std::nullopt);
        co_return;
    }
    co_await asking(std::move(localPaths), std::move(folder), there);
}

QCoro::Task<void> Uploads::asking(QStringList localPaths, QString folder,
                                  QHash<QString, RemoteFile> there)
{
    QStringList clashes;
    QSet<QString> clashing;
    // Counts files inside clashing folders that have an entry on the server. A folder of five
    // files, two of them there, adds one name to clashes and two to this.
    qint64 inside = 0;
    for (const QString &local : std::as_const(localPaths)) {
        const QString name = RemoteOperations::lastComponent(local);
        // A name without a clash is not asked about, but it stays in localPaths and goes with
        // either answer.
        if (!there.contains(name))
            continue;
        clashes.append(name);
        clashing.insert(name);
        if (!UploadSteps::isFolder(local))
            continue;
        try {
            const QString target = Paths::joined(folder, name);
            const UploadSurvey surveyed = co_await m_guard(m_steps->survey(local, target));
            for (const UploadSurvey::File &file : surveyed.files)
                inside += file.there ? 1 : 0;
        } catch (const AwaitGuard::Gone &) {
            co_return;
        } catch (const Failure &) {
            // That folder's clashes go uncounted.
        }
    }
    const QPointer<Uploads> self(this);
    // The answer may come after this coroutine has ended and its frame is gone, so the lambda
    // holds copies, and a QPointer in place of this.
    m_queue.askClash(ClashQuestion::of(clashes, inside), [self, localPaths, folder, there,
                                                          clashing](ClashQuestion::Answer answer) {
        if (!self)
            return;
        // Replace sends all the paths, with the listing to tell what they replace. Skip drops
        // clashing files but merges clashing folders, leaving what the server has in them. No
        // listing is passed then, as the names that remain have no entry in it. Any other answer
        // queues nothing.
        if (answer == ClashQuestion::Answer::Replace)
            self->upload(localPaths, folder, there, std::nullopt);
        else if (answer == ClashQuestion::Answer::Skip)
            self->upload(localPaths, folder, clashing, ExistingFile::Skip, {}, std::nullopt);
    });
}

void Uploads::upload(const QStringList &localPaths, const QString &folder,
                     const QSet<QString> &skipping, ExistingFile choice,
                     const QHash<QString, RemoteFile> &there,
                     const std::optional<QueuedTransfer> &restoring)
{
    QM_ASSERT_MAIN_THREAD();
    // For a.txt, b.txt and the folder docs with b.txt and docs in skipping, a.txt is uploaded,
    // b.txt is dropped and docs is merged below. With a record, just the merge is queued again.
    if (!restoring) {
        QStringList going;
        for (const QString &local : localPaths) {
            if (!skipping.contains(RemoteOperations::lastComponent(local)))
                going.append(local);
        }
        upload(going, folder, there, std::nullopt);
    }
    for (const QString &local : localPaths) {
        if (skipping.contains(RemoteOperations::lastComponent(local)) &&
            UploadSteps::isFolder(local))
            merge(local, folder, choice, restoring);
    }
}

// Which job --------------------------------------------------------------------------

void Uploads::merge(const QString &localPath, const QString &folder, ExistingFile choice,
                    const std::optional<QueuedTransfer> &restoring)
{
    const QString name = RemoteOperations::lastComponent(localPath);
    const QString target = Paths::joined(folder, name);
    if (!SFTPBatch::carries(localPath) || !SFTPBatch::carries(target)) {
        Q_EMIT problem(lineBreakRefusal());
        return;
    }
    auto job = std::make_unique<MergeUpload>(*m_steps, *m_arrivals, localPath, folder, choice,
                                             UploadStart::of(restoring, std::nullopt));
    // The choice is kept so that a restored merge can go on under the same one, whatever the
    // setting says by then.
    job->keep({std::nullopt, SettingText::encode(choice), false});
    if (restoring)
        job->state = Transfer::State::Stopped;
    m_queue.enqueue(std::move(job));
}

void Uploads::upload(const QStringList &localPaths, const QString &folder,
                     const QHash<QString, RemoteFile> &replacing,
                     const std::optional<QueuedTransfer> &restoring)
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &local : localPaths) {
        // The target needs no check of its own: it is the folder joined with the last part of
        // local. A refused path does not hold up the others.
        if (!SFTPBatch::carries(local) || !SFTPBatch::carries(folder)) {
            Q_EMIT problem(lineBreakRefusal());
            continue;
        }
        const QString name = RemoteOperations::lastComponent(local);
        const QString target = Paths::joined(folder, name);
        // A put over a link writes into whatever it leads to: the link itself is replaced.
        const auto found = replacing.constFind(name);
        const std::optional<RemoteFile> existing =
            found != replacing.constEnd() ? std::optional<RemoteFile>(*found) : std::nullopt;
        const bool over =
            existing && (existing->isRegularFile() || existing->kind == RemoteFile::Kind::Link);
        // A new file never stands under its name before it is whole: a stopped, failed or
        // cut-off upload would leave what looks like a complete file. A record of an earlier
        // release's plain upload goes on where that one wrote.
        const bool fresh = restoring ? restoring->fresh : !existing;
        // A local folder goes plain. A local file goes through a temporary where the name is free
        // or held by a regular file or link; over a server folder or another kind of item it goes
        // plain. A restored file whose record is not fresh, with nothing to replace, goes plain
        // too.
        if (UploadSteps::isFolder(local) || (!over && !fresh)) {
            plainUpload(local, folder, restoring);
            continue;
        }
        const QFileInfo info(local);
        // A restored upload keeps the stamp from when it began: one taken now would describe the
        // file as it is today, not as it was when sending started.
        const std::optional<QueuedTransfer::Stamp> source =
            restoring && restoring->source ? restoring->source : QueuedTransfer::Stamp::of(local);
        // The recorded name leads back to what an earlier run wrote; a new one would leave that
        // behind.
        const QString temp =
            restoring && restoring->temp ? *restoring->temp : SFTP::tempName(target);
        const std::shared_ptr<UploadStart> start = UploadStart::of(restoring, source);
        const SFTPBatch::Options options = m_steps->putOptions(*start);
        // The old file's mode is wanted only where "-p" does not carry the local one. The order
        // matters: past the check above, not fresh means over, so existing holds a value when it
        // is read here.
        const std::optional<int> mode = !options.keepDates && !fresh && existing->isRegularFile()
                                            ? SFTP::permissions(existing->mode)
                                            : std::nullopt;
        // A fresh upload is given no existing item, even if a restore finds that the name has been
        // taken since: it must not turn into a replace.
        auto job =
            std::make_unique<ReplaceUpload>(*m_steps, *m_arrivals, fresh ? std::nullopt : existing,
                                            target, local, options, mode, temp, start, folder);
        job->size = info.exists() ? std::optional<qint64>(info.size()) : std::nullopt;
        job->keep({temp, std::nullopt, fresh});
        if (restoring)
            job->state = Transfer::State::Stopped;
        replace(std::move(job));
    }
}

void Uploads::plainUpload(const QString &localPath, const QString &folder,
                          const std::optional<QueuedTransfer> &restoring)
{
    const std::optional<QueuedTransfer::Stamp> source =
        restoring && restoring->source ? restoring->source : QueuedTransfer::Stamp::of(localPath);
    const std::shared_ptr<UploadStart> start = UploadStart::of(restoring, source);
    // A new folder's record names the temporary it goes on into (upload() hands a new file's
    // to the replace). Any other temporary it names is gone or never was: a new one is chosen.
    if (restoring && restoring->fresh && restoring->temp) {
        // Both are set together: intoTemporary() reads temp without checking that there is one.
        start->temp = restoring->temp;
        start->fresh = true;
    }
    auto job = std::make_unique<PlainUpload>(*m_steps, *m_arrivals, localPath, folder, start);
    job->keep({});
    if (restoring)
        job->state = Transfer::State::Stopped;
    m_queue.enqueue(std::move(job));
}

void Uploads::plainUpload(const QString &localPath, const QString &folder,
                          const QString &relayStaging)
{
    QM_ASSERT_MAIN_THREAD();
    const std::shared_ptr<UploadStart> start =
        UploadStart::of(std::nullopt, QueuedTransfer::Stamp::of(localPath));
    // A set value wins over the setting in putOptions() and built(), so this upload carries times
    // and mode at each run, whatever the user chose.
    start->keepDates = true;
    auto job = std::make_unique<PlainUpload>(*m_steps, *m_arrivals, localPath, folder, start);
    job->relayedFrom(relayStaging);
    m_queue.enqueue(std::move(job));
}

// Takes the job over in either case: a refused one is destroyed on return, after the user has been
// told, so a caller has no more to do on false.
bool Uploads::replace(std::unique_ptr<ReplaceUpload> job)
{
    QM_ASSERT_MAIN_THREAD();
    if (!job->carried()) {
        Q_EMIT problem(lineBreakRefusal());
        return false;
    }
    m_queue.enqueue(std::move(job));
    return true;
}

// Refusals -----------------------------------------------------------------------------

QString Uploads::lineBreakRefusal()
{
    // sftp can't be told such a name: a batch line ends at the line break.
    return tr("Quillmere can't upload names with a line break.");
}
