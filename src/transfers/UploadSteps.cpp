#include "transfers/UploadSteps.h"

#include "platform/Defaults.h"
#include "platform/Failure.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/Replacement.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/FolderSpread.h"
#include "transfers/Surveyor.h"
#include "transfers/TransferSettings.h"
#include "transfers/UploadStart.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <sys/stat.h>

UploadSteps::UploadSteps(ServerSession &session, const Defaults &settings)
    : m_session(session), m_settings(settings), m_surveyor(std::make_unique<Surveyor>(session))
{
}

UploadSteps::~UploadSteps() = default;

bool UploadSteps::isFolder(const QString &localPath)
{
    // By the path's exact bytes: a local copy of a server's item may have a name that is not
    // UTF-8.
    struct stat info {};
    return ::stat(LocalPaths::bytes(localPath).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

SFTPBatch::Options UploadSteps::putOptions(const UploadStart &start) const
{
    SFTPBatch::Options options;
    options.keepDates = start.keepDates.value_or(m_settings.get(Settings::FilesKeepDates));
    return options;
}

// Surveys and merges ---------------------------------------------------------------------

QCoro::Task<UploadSurvey> UploadSteps::movedSurvey(UploadSurvey survey, QString from, QString to)
{
    QFuture<UploadSurvey> moving = QtConcurrent::run(
        &readingPool(), [survey = std::move(survey), from, to] { return survey.moved(from, to); });
    co_return co_await m_guard.awaited<UploadSurvey>(std::move(moving));
}

QCoro::Task<UploadSurvey> UploadSteps::survey(QString localPath, QString target)
{
    return m_surveyor->survey(std::move(localPath), std::move(target));
}

QCoro::Task<UploadSurvey> UploadSteps::walked(QString localPath, QString target)
{
    return m_surveyor->walked(std::move(localPath), std::move(target));
}

QCoro::Task<UploadSurvey> UploadSteps::numbered(UploadSurvey survey)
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

QCoro::Task<std::optional<qint64>> UploadSteps::looked(QString name, bool group)
{
    // An empty column names nobody.
    if (name.isEmpty())
        co_return std::nullopt;
    try {
        co_return co_await m_guard(m_session.accountNumber(name, group));
    } catch (const Failure &) {
        // That one stays as sftp made it.
        co_return std::nullopt;
    }
}

QCoro::Task<SFTPBatch> UploadSteps::merged(UploadSurvey survey, ExistingFile choice,
                                           std::shared_ptr<UploadStart> start)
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

QCoro::Task<SFTPBatch>
UploadSteps::built(std::function<UploadLines::Made(const UploadLines &)> make,
                   std::shared_ptr<UploadStart> start, bool newInPlace)
{
    UploadLines lines;
    lines.keepDates = start->keepDates.value_or(m_settings.get(Settings::FilesKeepDates));
    lines.posixRename = co_await m_guard(m_session.hasPosixRename());
    lines.removesLeftovers = start->restored;
    lines.newInPlace = newInPlace;
    // A large tree's lines are made off the main thread. The future in a variable of its own:
    // g++ 12 may destroy a temporary of an awaited expression (the lambda here) twice.
    QFuture<UploadLines::Made> making =
        QtConcurrent::run(&readingPool(), [lines, make = std::move(make)] { return make(lines); });
    UploadLines::Made made = co_await m_guard.awaited<UploadLines::Made>(std::move(making));
    start->temporaries = std::move(made.temporaries);
    start->leftOut = std::move(made.leftOut);
    co_return made.batch;
}

QCoro::Task<SFTPBatch> UploadSteps::resumedUpload(QString localPath, QString target,
                                                  std::optional<UploadSurvey> first,
                                                  std::shared_ptr<UploadStart> start,
                                                  ExistingFile choice, bool inOwnTemporary)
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

QCoro::Task<void> UploadSteps::removeLeftoverFolders(QStringList folders)
{
    for (const QString &folder : std::as_const(folders))
        co_await m_guard(m_session.operations().discard(folder, true));
}

// New folders ---------------------------------------------------------------------------

QCoro::Task<SFTPBatch> UploadSteps::intoTemporary(QString localPath, QString target,
                                                  std::shared_ptr<UploadStart> start)
{
    const QString temp = *start->temp;
    SFTPBatch lines = co_await m_guard(
        resumedUpload(localPath, temp, start->survey, start, ExistingFile::Replace, true));
    // Never over an item that took the name meanwhile: the entry fails with sftp's word for it,
    // and the temporary stays whole for a retry.
    co_return lines.rename(temp, target, SFTPBatch::Rename::Plain);
}

QCoro::Task<SFTPBatch> UploadSteps::freshFolder(QString localPath, QString temp, QString target,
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
    co_return co_await m_guard.awaited<SFTPBatch>(std::move(making));
}

QCoro::Task<bool> UploadSteps::nameFree(QString folder, QString name)
{
    const std::optional<QList<RemoteFile>> listing = co_await m_guard(m_session.folderRows(folder));
    if (!listing)
        co_return false;
    co_return std::none_of(listing->cbegin(), listing->cend(),
                           [&name](const RemoteFile &row) { return row.name == name; });
}

// Safe replace ---------------------------------------------------------------------------

QCoro::Task<Replacement> UploadSteps::replacement(std::optional<RemoteFile> existing,
                                                  QString localPath, SFTPBatch::Options options,
                                                  QString temp, QString target,
                                                  std::optional<int> mode)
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
    if (!co_await m_guard(m_session.hasPosixRename()))
        made.aside = SFTP::tempName(target);
    co_return made;
}
