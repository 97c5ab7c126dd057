#include "sync/SyncListing.h"

#include "files/FilesSettings.h"
#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteFailure.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/SyncCommand.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"
#include "sync/WalkedLevel.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>
#include <memory>

namespace {

// Outputs at least this large are read on the reading pool.
constexpr qsizetype ParsedOffThreadSize = 64 * 1024;

QString fullPath(const QString &folder, const QString &relative)
{
    return relative.isEmpty() ? folder : Paths::joined(folder, relative);
}

} // namespace

SyncListing::SyncListing(ServerSession &session, const Defaults &settings, TransferQueue &queue,
                         QObject *parent)
    : FileSync(parent), m_session(session), m_settings(settings),
      m_run(new SyncRun(session, queue, this))
{
    connect(m_run, &SyncRun::started, this, &FileSync::runStarted);
    connect(m_run, &SyncRun::problem, this, &FileSync::problem);
    connect(m_run, &SyncRun::failed, this, &FileSync::failed);
    connect(m_run, &SyncRun::ended, this, &FileSync::runEnded);
}

QCoro::Task<SyncTree> SyncListing::entries(QString below, const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    co_await m_guard(m_session.ensureConnected());
    const QStringList patterns = NameFilter::patterns(m_settings.get(Settings::FilesFilters));
    // The remote shell runs as the login user: for files handled as root only sftp sees them
    // as the lists do.
    if (!m_session.host().filesAsRoot) {
        try {
            co_return co_await found(below, patterns, cancellation);
        } catch (const Cancelled &) {
            throw;
        } catch (const RemoteFailure &) {
            // No find with -printf, a folder it could not enter, no shell: the walk tells.
        }
    }
    co_return co_await walked(below, patterns, cancellation);
}

void SyncListing::run(const SyncPlan &plan, QString local, QString server)
{
    m_run->start(plan, local, server);
}

QCoro::Task<SyncTree> SyncListing::found(QString below, QStringList patterns,
                                         const Cancellation *cancellation)
{
    const QString command = SFTP::syncFindCommand(below, patterns);
    QString output = co_await m_guard(m_session.shell(command, cancellation));
    if (output.size() < ParsedOffThreadSize)
        co_return SyncPlan::serverEntries(output);
    // The tree is moved out of the finished computation, which the main thread lets go of
    // later: holding the last share of a large tree there would free it on the main thread.
    // The output goes with the parsing, so that the pool frees its megabytes too.
    QFuture<std::shared_ptr<SyncTree>> parsing =
        QtConcurrent::run(&readingPool(), [output = std::move(output)]() mutable {
            const QString text = std::move(output);
            return std::make_shared<SyncTree>(SyncPlan::serverEntries(text));
        });
    const std::shared_ptr<SyncTree> parsed =
        co_await m_guard.awaited<std::shared_ptr<SyncTree>>(std::move(parsing));
    co_return std::move(*parsed);
}

QCoro::Task<SyncTree> SyncListing::walked(QString below, QStringList patterns,
                                          const Cancellation *cancellation)
{
    // Built on the reading pool a level at a time: a tree of 100,000 rows takes long enough
    // to make that the window would stop answering. The main thread only asks the server for
    // the numbers of the names the listings gave.
    const auto tree = std::make_shared<SyncTree>();
    QStringList level{QString()};
    while (!level.isEmpty()) {
        SFTPBatch listing;
        for (const QString &relative : std::as_const(level))
            listing.ls(QStringLiteral("-lan"), fullPath(below, relative));
        // Read while sftp writes them.
        QList<SFTP::Listing> listings = co_await m_guard(m_session.listings(listing, cancellation));
        // The listings go with the reading, so that they are freed on the pool too.
        QFuture<std::shared_ptr<WalkedLevel>> reading = QtConcurrent::run(
            &readingPool(), [level, listings = std::move(listings), patterns]() mutable {
                const QList<SFTP::Listing> read = std::move(listings);
                return std::make_shared<WalkedLevel>(WalkedLevel::of(level, read, patterns));
            });
        const std::shared_ptr<WalkedLevel> read =
            co_await m_guard.awaited<std::shared_ptr<WalkedLevel>>(std::move(reading));
        // A name's own line breaks broke the listing: its rows can't be trusted.
        if (read->broken)
            throw RemoteFailure(SFTP::lineBreakRefusal());
        WalkedLevel::Numbers owners;
        for (const QString &name : std::as_const(read->ownerNames))
            owners.insert(name, co_await numberOf(name, false));
        WalkedLevel::Numbers groups;
        for (const QString &name : std::as_const(read->groupNames))
            groups.insert(name, co_await numberOf(name, true));
        // The rows move to the pool, which frees them once they are in the tree.
        QFuture<void> adding = QtConcurrent::run(
            &readingPool(), [tree, rows = std::move(read->rows), owners, groups]() mutable {
                WalkedLevel::addTo(*tree, std::move(rows), owners, groups);
            });
        co_await m_guard.awaited<void>(std::move(adding));
        level = std::move(read->next);
    }
    co_return std::move(*tree);
}

QCoro::Task<std::optional<qint64>> SyncListing::numberOf(QString name, bool group)
{
    try {
        co_return co_await m_guard(m_session.accountNumber(std::move(name), group));
    } catch (const RemoteFailure &) {
        // Unknown there: the item keeps no owner or group of its own.
        co_return std::nullopt;
    }
}
