#include "transfers/Surveyor.h"

#include "platform/MainThread.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPListing.h"
#include "remote/ServerSession.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>
#include <algorithm>

namespace {

// The listings of the folders a survey lists, from one batch.
struct Listed {
    // The folders the batch named, and their listings, in order.
    QStringList folders;
    QList<SFTP::Listing> listings;
    // The folders (of folders) whose listings can't be told.
    QSet<QString> unsure;
    // Why the listings can't be used: a folder the server has can't be read.
    std::optional<QString> failure;
};

// The listings of the folders asked, in order, with what sftp said of those it did not list.
Listed classified(QList<SFTP::Listing> listings, const QStringList &asked)
{
    Listed listed;
    listed.folders = asked;
    listed.listings = std::move(listings);
    for (qsizetype i = 0; i < listed.listings.size(); ++i) {
        SFTP::Listing &listing = listed.listings[i];
        if (!listing.files.isEmpty() || listing.others.isEmpty())
            continue;
        // sftp says so of a folder the server doesn't have (yet): nothing is there.
        if (std::all_of(listing.others.cbegin(), listing.others.cend(), SFTP::notFound)) {
            listing = SFTP::Listing();
            continue;
        }
        // Whether it does is not told.
        if (std::all_of(listing.others.cbegin(), listing.others.cend(), SFTP::notFoundCutShort)) {
            listing = SFTP::Listing();
            listed.unsure.insert(asked.value(i));
            continue;
        }
        // A folder that can't be read: what is in it is unknown. sftp's line may end in a
        // carriage return, which is no part of the reason.
        listed.failure = listing.others.constLast().trimmed();
        return listed;
    }
    return listed;
}

} // namespace

Surveyor::Surveyor(ServerSession &session) : m_session(session) {}

QCoro::Task<UploadSurvey> Surveyor::walked(QString localPath, QString target)
{
    // The future in a variable of its own: g++ 12 may destroy a temporary of an awaited
    // expression (the lambda here) twice.
    QFuture<UploadSurvey> walking = QtConcurrent::run(
        &readingPool(), [localPath, target] { return UploadSurvey::walk(localPath, target); });
    co_return co_await m_guard.awaited<UploadSurvey>(std::move(walking));
}

QCoro::Task<UploadSurvey> Surveyor::survey(QString localPath, QString target)
{
    QM_ASSERT_MAIN_THREAD();
    UploadSurvey walked = co_await m_guard(this->walked(localPath, target));
    // A folder that no batch line can name is not listed.
    const QStringList folders = walked.listed(target);
    QStringList asked;
    SFTPBatch listing;
    for (const QString &folder : folders) {
        SFTPBatch line;
        line.ls(QStringLiteral("-lan"), folder, SFTPBatch::OnFailure::GoOn);
        if (line.refused())
            continue;
        listing.append(line);
        asked.append(folder);
    }
    QCoro::Task<QList<std::optional<FolderNames>>> naming =
        m_session.operations().folderNames(asked);
    // Read while sftp writes them.
    const QList<SFTP::Listing> listings = co_await m_guard(m_session.listings(listing));
    const QList<std::optional<FolderNames>> names = co_await m_guard(std::move(naming));
    const Listed listed = classified(listings, asked);
    if (listed.failure)
        throw RemoteFailure(*listed.failure);
    const QList<std::optional<QList<RemoteFile>>> exact =
        co_await m_guard(m_session.operations().exactRows(listed.listings, listed.folders, names));

    QFuture<UploadSurvey> filling =
        QtConcurrent::run(&readingPool(), [walked = std::move(walked), folders, asked, exact,
                                           target, unsure = listed.unsure]() mutable {
            QList<QList<RemoteFile>> rows;
            QSet<QString> unknown;
            rows.reserve(folders.size());
            qsizetype next = 0;
            for (const QString &folder : folders) {
                const bool wasAsked = next < asked.size() && asked.at(next) == folder;
                const std::optional<QList<RemoteFile>> found =
                    wasAsked ? exact.value(next) : std::nullopt;
                next += wasAsked ? 1 : 0;
                if (!found || unsure.contains(folder))
                    unknown.insert(folder);
                rows.append(found.value_or(QList<RemoteFile>()));
            }
            walked.fill(target, rows, unknown);
            return std::move(walked);
        });
    co_return co_await m_guard.awaited<UploadSurvey>(std::move(filling));
}
