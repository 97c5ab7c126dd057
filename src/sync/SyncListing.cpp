#include "sync/SyncListing.h"

#include "files/FilesSettings.h"
#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/SyncCommand.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"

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

// A listed owner or group that is its own number needs no question to the server.
std::optional<qint64> plainNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok && value >= 0 && !text.startsWith(QLatin1Char('+')) ? std::optional(value)
                                                                  : std::nullopt;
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
    const QString output = co_await m_guard(m_session.shell(command, cancellation));
    if (output.size() < ParsedOffThreadSize)
        co_return SyncPlan::serverEntries(output);
    // The tree is moved out of the finished computation, which the main thread lets go of
    // later: holding the last share of a large tree there would free it on the main thread.
    QFuture<std::shared_ptr<SyncTree>> parsing = QtConcurrent::run(&readingPool(), [output] {
        return std::make_shared<SyncTree>(SyncPlan::serverEntries(output));
    });
    const std::shared_ptr<SyncTree> parsed =
        co_await m_guard.awaited<std::shared_ptr<SyncTree>>(std::move(parsing));
    co_return std::move(*parsed);
}

QCoro::Task<SyncTree> SyncListing::walked(QString below, QStringList patterns,
                                          const Cancellation *cancellation)
{
    SyncTree tree;
    QStringList level{QString()};
    while (!level.isEmpty()) {
        SFTPBatch listing;
        for (const QString &relative : std::as_const(level))
            listing.ls(QStringLiteral("-lan"), fullPath(below, relative));
        // Read while sftp writes them.
        const QList<SFTP::Listing> listings =
            co_await m_guard(m_session.listings(listing, cancellation));
        QStringList next;
        for (qsizetype i = 0; i < level.size() && i < listings.size(); ++i) {
            // A name's own line breaks broke the listing: its rows can't be trusted.
            if (listings.at(i).broken)
                throw RemoteFailure(SFTP::lineBreakRefusal());
            const QString &parent = level.at(i);
            for (const RemoteFile &row : listings.at(i).files) {
                if (row.name == QLatin1String(".") || row.name == QLatin1String(".."))
                    continue;
                const QString path =
                    parent.isEmpty() ? row.name : parent + QLatin1Char('/') + row.name;
                // A name that is no single component would lead out of the folder.
                if (!SyncPlan::isInside(path))
                    continue;
                SyncEntry entry;
                entry.folder = row.kind == RemoteFile::Kind::Folder;
                entry.link = row.kind == RemoteFile::Kind::Link;
                entry.size = row.size;
                entry.modified = row.modified;
                entry.precision = row.dayOnly ? 86400.0 : 60.0;
                entry.mode = SFTP::permissions(row.mode);
                entry.owner = plainNumber(row.owner);
                if (!entry.owner) {
                    try {
                        entry.owner = co_await m_guard(m_session.accountNumber(row.owner, false));
                    } catch (const RemoteFailure &) {
                    }
                }
                entry.group = plainNumber(row.group);
                if (!entry.group) {
                    try {
                        entry.group = co_await m_guard(m_session.accountNumber(row.group, true));
                    } catch (const RemoteFailure &) {
                    }
                }
                tree.insert(path, entry);
                if (entry.folder && !NameFilter::matches(path, patterns))
                    next.append(path);
            }
        }
        level = next;
    }
    co_return tree;
}
