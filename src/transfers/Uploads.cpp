#include "transfers/Uploads.h"

#include "files/FileBrowser.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/Replacement.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/ClashQuestion.h"
#include "transfers/FolderSpread.h"
#include "transfers/MergeUpload.h"
#include "transfers/PlainUpload.h"
#include "transfers/ReplaceUpload.h"
#include "transfers/Surveyor.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/UploadLines.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <sys/stat.h>

std::shared_ptr<Uploads::Start>
Uploads::Start::of(const std::optional<QueuedTransfer> &record,
                   const std::optional<QueuedTransfer::Stamp> &source)
{
    auto start = std::make_shared<Start>();
    start->source = source;
    if (record) {
        start->restored = true;
        start->newInPlace = !record->newThroughTemporaries;
        start->started = record->started;
        if (record->before)
            start->survey = UploadSurvey::fromBefore(*record->before);
    }
    return start;
}

Uploads::Uploads(FileBrowser &browser, TransferQueue &queue)
    : QObject(&queue), m_browser(browser), m_queue(queue),
      m_surveyor(std::make_unique<Surveyor>(queue.session()))
{
}

ServerSession &Uploads::session() const
{
    return m_queue.session();
}

const Defaults &Uploads::settings() const
{
    return m_queue.settings();
}

Uploads::~Uploads() = default;

bool Uploads::isFolder(const QString &localPath)
{
    // By the path's exact bytes: a local copy of a server's item may have a name that is not
    // UTF-8.
    struct stat info {};
    return ::stat(LocalPaths::bytes(localPath).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

SFTPBatch::Options Uploads::putOptions(const Start &start) const
{
    SFTPBatch::Options options;
    options.keepDates = start.keepDates.value_or(m_queue.settings().get(Settings::FilesKeepDates));
    return options;
}

// Entry ----------------------------------------------------------------------------------

void Uploads::upload(QStringList localPaths, std::optional<QString> into)
{
    QM_ASSERT_MAIN_THREAD();
    if (localPaths.isEmpty())
        return;
    uploading(std::move(localPaths), into.value_or(m_browser.path()));
}

QCoro::Task<std::optional<QHash<QString, RemoteFile>>> Uploads::target(QString folder)
{
    const std::optional<QList<RemoteFile>> listing =
        co_await m_guard(m_queue.session().folderRows(folder));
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
    const ExistingFile policy = m_queue.settings().get(Settings::FilesExisting);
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
    qint64 inside = 0;
    for (const QString &local : std::as_const(localPaths)) {
        const QString name = RemoteOperations::lastComponent(local);
        if (!there.contains(name))
            continue;
        clashes.append(name);
        clashing.insert(name);
        if (!isFolder(local))
            continue;
        try {
            const QString target = Paths::joined(folder, name);
            const UploadSurvey surveyed = co_await m_guard(survey(local, target));
            for (const UploadSurvey::File &file : surveyed.files)
                inside += file.there ? 1 : 0;
        } catch (const AwaitGuard::Gone &) {
            co_return;
        } catch (const Failure &) {
            // That folder's clashes go uncounted.
        }
    }
    const QPointer<Uploads> self(this);
    m_queue.askClash(ClashQuestion::of(clashes, inside), [self, localPaths, folder, there,
                                                          clashing](ClashQuestion::Answer answer) {
        if (!self)
            return;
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
    if (!restoring) {
        QStringList going;
        for (const QString &local : localPaths) {
            if (!skipping.contains(RemoteOperations::lastComponent(local)))
                going.append(local);
        }
        upload(going, folder, there, std::nullopt);
    }
    for (const QString &local : localPaths) {
        if (skipping.contains(RemoteOperations::lastComponent(local)) && isFolder(local))
            merge(local, folder, choice, restoring);
    }
}

// Merges -------------------------------------------------------------------------------

void Uploads::merge(const QString &localPath, const QString &folder, ExistingFile choice,
                    const std::optional<QueuedTransfer> &restoring)
{
    const QString name = RemoteOperations::lastComponent(localPath);
    const QString target = Paths::joined(folder, name);
    if (!SFTPBatch::carries(localPath) || !SFTPBatch::carries(target)) {
        Q_EMIT problem(lineBreakRefusal());
        return;
    }
    auto job = std::make_unique<MergeUpload>(*this, localPath, folder, choice,
                                             Start::of(restoring, std::nullopt));
    job->keep({std::nullopt, SettingText::encode(choice), false});
    if (restoring)
        job->state = Transfer::State::Stopped;
    m_queue.enqueue(std::move(job));
}

QCoro::Task<UploadSurvey> Uploads::movedSurvey(UploadSurvey survey, QString from, QString to)
{
    QFuture<UploadSurvey> moving = QtConcurrent::run(
        &readingPool(), [survey = std::move(survey), from, to] { return survey.moved(from, to); });
    co_return co_await m_guard.awaited<UploadSurvey>(std::move(moving));
}

QCoro::Task<UploadSurvey> Uploads::survey(QString localPath, QString target)
{
    return m_surveyor->survey(std::move(localPath), std::move(target));
}

QCoro::Task<UploadSurvey> Uploads::walked(QString localPath, QString target)
{
    return m_surveyor->walked(std::move(localPath), std::move(target));
}

QCoro::Task<UploadSurvey> Uploads::numbered(UploadSurvey survey)
{
    // sftp lists an owner or group by name where the server has one; the lines that give a
    // replacing file the old ones take numbers. The server is asked once per name.
    QSet<QString> users;
    QSet<QString> groups;
    for (const UploadSurvey::File &file : std::as_const(survey.files)) {
        if (file.there && file.there->isRegularFile()) {
            users.insert(file.there->owner);
            groups.insert(file.there->group);
        }
    }
    QHash<QString, qint64> userNumbers;
    QHash<QString, qint64> groupNumbers;
    for (const QString &name : std::as_const(users)) {
        if (const std::optional<qint64> number = co_await looked(name, false))
            userNumbers.insert(name, *number);
    }
    for (const QString &name : std::as_const(groups)) {
        if (const std::optional<qint64> number = co_await looked(name, true))
            groupNumbers.insert(name, *number);
    }
    for (UploadSurvey::File &file : survey.files) {
        if (!file.there || !file.there->isRegularFile())
            continue;
        if (const auto user = userNumbers.constFind(file.there->owner); user != userNumbers.cend())
            file.there->owner = QString::number(*user);
        if (const auto group = groupNumbers.constFind(file.there->group);
            group != groupNumbers.cend())
            file.there->group = QString::number(*group);
    }
    co_return survey;
}

QCoro::Task<std::optional<qint64>> Uploads::looked(QString name, bool group)
{
    // An empty column names nobody.
    if (name.isEmpty())
        co_return std::nullopt;
    try {
        co_return co_await m_guard(m_queue.session().accountNumber(name, group));
    } catch (const Failure &) {
        // That one stays as sftp made it.
        co_return std::nullopt;
    }
}

QCoro::Task<QStringList> Uploads::merged(UploadSurvey survey, ExistingFile choice,
                                         std::shared_ptr<Start> start)
{
    // A restored merge's run may have been cut off before its record said it began.
    if (start->restored)
        co_await removeLeftoverFolders(survey.leftoverFolders);
    survey = co_await numbered(std::move(survey));
    // In a variable: a temporary of an awaited expression may be destroyed twice (g++ 12).
    std::function<UploadLines::Made(const UploadLines &)> make =
        [survey = std::move(survey), choice](const UploadLines &lines) {
            return lines.merge(survey, choice);
        };
    co_return co_await m_guard(built(std::move(make), start, start->newInPlace));
}

QCoro::Task<QStringList> Uploads::built(std::function<UploadLines::Made(const UploadLines &)> make,
                                        std::shared_ptr<Start> start, bool newInPlace)
{
    UploadLines lines;
    lines.keepDates = start->keepDates.value_or(m_queue.settings().get(Settings::FilesKeepDates));
    lines.posixRename = co_await m_guard(m_queue.session().hasPosixRename());
    lines.removesLeftovers = start->restored;
    lines.newInPlace = newInPlace;
    // A large tree's lines are made off the main thread. The future in a variable of its own:
    // g++ 12 may destroy a temporary of an awaited expression (the lambda here) twice.
    QFuture<UploadLines::Made> making =
        QtConcurrent::run(&readingPool(), [lines, make = std::move(make)] { return make(lines); });
    UploadLines::Made made = co_await m_guard.awaited<UploadLines::Made>(std::move(making));
    start->temporaries = std::move(made.temporaries);
    start->leftOut = std::move(made.leftOut);
    co_return made.lines;
}

QCoro::Task<QStringList> Uploads::resumedUpload(QString localPath, QString target,
                                                std::optional<UploadSurvey> first,
                                                std::shared_ptr<Start> start, ExistingFile choice,
                                                bool inOwnTemporary)
{
    UploadSurvey fresh = co_await m_guard(survey(localPath, target));
    // What the cut-off run sent to hidden folders goes before it is sent again.
    co_await removeLeftoverFolders(fresh.leftoverFolders);
    fresh = co_await numbered(std::move(fresh));
    std::function<UploadLines::Made(const UploadLines &)> make =
        [fresh = std::move(fresh), first = std::move(first), choice](const UploadLines &lines) {
            return lines.resumed(fresh, first, choice);
        };
    co_return co_await m_guard(built(std::move(make), start, inOwnTemporary || start->newInPlace));
}

QCoro::Task<void> Uploads::removeLeftoverFolders(QStringList folders)
{
    for (const QString &folder : std::as_const(folders))
        co_await m_guard(m_queue.session().operations().discard(folder, true));
}

// Items --------------------------------------------------------------------------------

void Uploads::upload(const QStringList &localPaths, const QString &folder,
                     const QHash<QString, RemoteFile> &replacing,
                     const std::optional<QueuedTransfer> &restoring)
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &local : localPaths) {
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
        if (isFolder(local) || (!over && !fresh)) {
            plainUpload(local, folder, restoring);
            continue;
        }
        const QFileInfo info(local);
        const std::optional<QueuedTransfer::Stamp> source =
            restoring && restoring->source ? restoring->source : QueuedTransfer::Stamp::of(local);
        const QString temp =
            restoring && restoring->temp ? *restoring->temp : SFTP::tempName(target);
        const std::shared_ptr<Start> start = Start::of(restoring, source);
        const SFTPBatch::Options options = putOptions(*start);
        const std::optional<int> mode = !options.keepDates && !fresh && existing->isRegularFile()
                                            ? SFTP::permissions(existing->mode)
                                            : std::nullopt;
        auto job = std::make_unique<ReplaceUpload>(*this, fresh ? std::nullopt : existing, target,
                                                   local, options, mode, temp, start, folder);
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
    const std::shared_ptr<Start> start = Start::of(restoring, source);
    // A new folder's record names the temporary it goes on into (upload() hands a new file's
    // to the replace). Any other temporary it names is gone or never was: a new one is chosen.
    if (restoring && restoring->fresh && restoring->temp) {
        start->temp = restoring->temp;
        start->fresh = true;
    }
    auto job = std::make_unique<PlainUpload>(*this, localPath, folder, start);
    job->keep({});
    if (restoring)
        job->state = Transfer::State::Stopped;
    m_queue.enqueue(std::move(job));
}

void Uploads::plainUpload(const QString &localPath, const QString &folder,
                          const QString &relayStaging)
{
    QM_ASSERT_MAIN_THREAD();
    const std::shared_ptr<Start> start =
        Start::of(std::nullopt, QueuedTransfer::Stamp::of(localPath));
    start->keepDates = true;
    auto job = std::make_unique<PlainUpload>(*this, localPath, folder, start);
    job->relayedFrom(relayStaging);
    m_queue.enqueue(std::move(job));
}

QCoro::Task<QStringList> Uploads::intoTemporary(QString localPath, QString target,
                                                std::shared_ptr<Start> start)
{
    const QString temp = *start->temp;
    QStringList lines = co_await m_guard(
        resumedUpload(localPath, temp, start->survey, start, ExistingFile::Replace, true));
    // Never over an item that took the name meanwhile: the entry fails with sftp's word for it,
    // and the temporary stays whole for a retry.
    lines.append(SFTPBatch().rename(temp, target, SFTPBatch::Rename::Plain).runnable());
    co_return lines;
}

QCoro::Task<QStringList> Uploads::freshFolder(QString localPath, QString temp, QString target,
                                              UploadSurvey survey, SFTPBatch::Options options)
{
    // Made off the main thread, as a large tree's lines are.
    QFuture<SFTPBatch> making = QtConcurrent::run(&readingPool(), [localPath, temp, target,
                                                                   survey = std::move(survey),
                                                                   options] {
        SFTPBatch lines;
        lines.progress();
        if (!FolderSpread::add(lines, survey, localPath, temp, options, SFTPConnection::Lanes)) {
            SFTPBatch::Options whole = options;
            whole.recursive = true;
            lines.put(localPath, temp, whole);
        }
        return lines.rename(temp, target, SFTPBatch::Rename::Plain);
    });
    const SFTPBatch lines = co_await m_guard.awaited<SFTPBatch>(std::move(making));
    co_return lines.runnable();
}

QCoro::Task<bool> Uploads::nameFree(QString folder, QString name)
{
    const std::optional<QList<RemoteFile>> listing =
        co_await m_guard(m_queue.session().folderRows(folder));
    if (!listing)
        co_return false;
    co_return std::none_of(listing->cbegin(), listing->cend(),
                           [&name](const RemoteFile &row) { return row.name == name; });
}

// Safe replace ---------------------------------------------------------------------------

QCoro::Task<Replacement> Uploads::replacement(std::optional<RemoteFile> existing, QString localPath,
                                              SFTPBatch::Options options, QString temp,
                                              QString target, std::optional<int> mode)
{
    Replacement made;
    made.local = std::move(localPath);
    made.options = options;
    made.temp = std::move(temp);
    made.target = target;
    made.mode = mode;
    if (!existing) {
        made.fresh = true;
        made.refusalFails = true;
        co_return made;
    }
    // A link is replaced itself: nothing of what it leads to is taken over.
    if (existing->isRegularFile()) {
        made.owner = co_await looked(existing->owner, false);
        made.group = co_await looked(existing->group, true);
    }
    if (!co_await m_guard(m_queue.session().hasPosixRename()))
        made.aside = SFTP::tempName(target);
    co_return made;
}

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

// Arrivals and records -------------------------------------------------------------------

void Uploads::uploaded(const QString &path)
{
    QM_ASSERT_MAIN_THREAD();
    m_arrivals.append(path);
    const TransferList &list = m_queue.transfers();
    for (qsizetype row = 0; row < list.count(); ++row) {
        const Transfer &entry = list.at(row);
        if (entry.upload && entry.isPending())
            return;
    }
    Q_EMIT arrived(std::exchange(m_arrivals, {}));
}

QString Uploads::lineBreakRefusal()
{
    // sftp can't be told such a name: a batch line ends at the line break.
    return tr("Quillmere can't upload names with a line break.");
}
