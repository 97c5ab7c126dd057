#include "platform/MainThread.h"
#include "remote/AmbiguousNames.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPConnection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

// Listings under exact names: sftp prints some names ambiguously, and a name's line breaks
// print lines that may read as rows of their own. The folder's shell lists its names exactly.

namespace {

// The bytes of folder paths given to one run of the names command: far below what a command
// line may hold.
constexpr qsizetype NamesArgumentBytes = 64 * 1024;

// A listing that printed nothing ambiguous: no name may stand for another, none printed lines
// of its own, and none with a line break read on over a line of its own.
bool plain(const SFTP::Listing &listing)
{
    return !listing.broken &&
           std::none_of(listing.files.cbegin(), listing.files.cend(), [](const RemoteFile &row) {
               return row.name.contains(QLatin1Char('\n')) || AmbiguousNames::isAmbiguous(row.name);
           });
}

} // namespace

QCoro::Task<std::optional<QList<RemoteFile>>> RemoteOperations::folderRows(QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    if (!SFTPBatch::carries(folder))
        co_return std::nullopt;
    SFTPBatch listingBatch;
    listingBatch.cd(folder).ls(QStringLiteral("-lan"));
    // sftp prints names ambiguously: a name taken there is compared as it is, never as it
    // printed.
    QCoro::Task<std::optional<FolderNames>> names = folderNames(folder);
    QList<SFTP::Listing> listings;
    try {
        // A folder whose line is too long reads as one that could not be listed.
        const QStringList commands = listingBatch.runnable();
        listings = co_await m_guard(m_connection.listings(commands));
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    const std::optional<FolderNames> known = co_await m_guard(std::move(names));
    SFTP::Listing listing = listings.size() > 1 ? std::move(listings[1]) : SFTP::Listing();
    freedOffThread(std::move(listings));
    // sftp ends a batch well when its "ls" could not read the folder: only an error line
    // stands where "." and ".." would be.
    if (listing.files.isEmpty() && !listing.others.isEmpty())
        co_return std::nullopt;
    const Checked listed = co_await checked(std::move(listing), folder, known);
    co_return listed.rows;
}

QCoro::Task<std::optional<FolderNames>> RemoteOperations::folderNames(QString folder)
{
    const QList<std::optional<FolderNames>> names = co_await folderNames(QStringList{folder});
    co_return names.constFirst();
}

QCoro::Task<QList<std::optional<FolderNames>>> RemoteOperations::folderNames(QStringList folders)
{
    QList<std::optional<FolderNames>> all;
    all.reserve(folders.size());
    qsizetype at = 0;
    while (at < folders.size()) {
        // As many folders as a command line takes with room to spare: the shell runs the
        // command's program with them as its arguments.
        QStringList some;
        qsizetype bytes = 0;
        while (at < folders.size() && (some.isEmpty() || bytes < NamesArgumentBytes)) {
            bytes += folders.at(at).size() + 3;
            some.append(folders.at(at++));
        }
        QList<std::optional<FolderNames>> found;
        try {
            const QString output =
                co_await m_guard(m_connection.shell(FolderNames::command(some, filesAsRoot())));
            QFuture<QList<std::optional<FolderNames>>> reading =
                QtConcurrent::run(&readingPool(), [output, count = some.size()] {
                    return FolderNames::readAll(output, count);
                });
            found = co_await m_guard.awaited<QList<std::optional<FolderNames>>>(std::move(reading));
        } catch (const Failure &) {
            // Without a shell the listings stand as sftp printed them, and links stay unmarked.
            found = QList<std::optional<FolderNames>>(some.size());
        }
        all.append(found);
    }
    co_return all;
}

QCoro::Task<RemoteOperations::Checked>
RemoteOperations::checked(SFTP::Listing listing, QString folder, std::optional<FolderNames> names)
{
    // Any line of such a listing may be a line of that name's: only a listing that no name can
    // forge tells every entry for sure. Such names are rare, so this costs one more round trip
    // only in the folders that hold one.
    if (names && names->hasLineFeeds()) {
        if (std::optional<Checked> exact = co_await listedByShell(folder, *names))
            co_return std::move(*exact);
    }
    // Looking at each of a large folder's names takes a while: not on the main thread. Most
    // folders hold no name that reads back as another, and are checked in the same go.
    struct Found {
        AmbiguousNames ambiguous;
        Checked checked;
        bool done = false;
    };
    QFuture<Found> finding = QtConcurrent::run(
        &readingPool(), [rows = std::move(listing.files), folder, names]() mutable {
            AmbiguousNames ambiguous(rows, folder);
            Checked checked;
            const bool done = ambiguous.isEmpty() && names;
            if (done) {
                checked.rows = names->checked(std::move(rows));
                checked.unshown = names->unshown(checked.rows);
            } else {
                checked.rows = std::move(rows);
            }
            return Found{std::move(ambiguous), std::move(checked), done};
        });
    Found found = co_await m_guard.awaited<Found>(std::move(finding));
    if (found.done)
        co_return std::move(found.checked);
    Checked result;
    result.rows = std::move(found.checked.rows);
    const AmbiguousNames &ambiguous = found.ambiguous;
    if (!ambiguous.isEmpty()) {
        // With the folder's names, a row left under a name the folder lacks is dropped below,
        // and its name counts as unshown.
        qsizetype *unsure = names ? nullptr : &result.unsure;
        try {
            const QStringList commands = ambiguous.commands();
            const QString output = co_await m_guard(m_connection.run(commands));
            result.rows = ambiguous.settled(result.rows, output, unsure);
        } catch (const Failure &) {
            // Unsettled rows keep the name they read back as.
            if (unsure)
                *unsure = std::count_if(
                    result.rows.cbegin(), result.rows.cend(),
                    [](const RemoteFile &row) { return AmbiguousNames::isAmbiguous(row.name); });
        }
    }
    if (names) {
        QFuture<Checked> checking = QtConcurrent::run(
            &readingPool(), [known = std::move(*names), rows = std::move(result.rows)]() mutable {
                Checked checked;
                checked.rows = known.checked(std::move(rows));
                checked.unshown = known.unshown(checked.rows);
                return checked;
            });
        co_return co_await m_guard.awaited<Checked>(std::move(checking));
    }
    result.incomplete =
        listing.broken ||
        std::any_of(result.rows.cbegin(), result.rows.cend(),
                    [](const RemoteFile &row) { return row.name.contains(QLatin1Char('\n')); });
    co_return result;
}

QCoro::Task<std::optional<RemoteOperations::Checked>>
RemoteOperations::listedByShell(QString folder, FolderNames names)
{
    QString output;
    try {
        output = co_await m_guard(m_connection.shell(asFilesUser(SFTP::folderScript(folder))));
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    QFuture<std::optional<Checked>> reading = QtConcurrent::run(
        &readingPool(), [output, names = std::move(names)]() -> std::optional<Checked> {
            Checked result;
            result.rows = SFTP::searchResults(output, QDateTime::currentDateTime());
            // The folder holds a name at least: no row at all is output that did not read.
            if (result.rows.isEmpty())
                return std::nullopt;
            for (RemoteFile &row : result.rows)
                row.folderLink =
                    row.kind == RemoteFile::Kind::Link && names.folderLinks.contains(row.name);
            result.unshown = names.unshown(result.rows);
            return result;
        });
    co_return co_await m_guard.awaited<std::optional<Checked>>(std::move(reading));
}

QCoro::Task<QList<std::optional<QList<RemoteFile>>>>
RemoteOperations::exactRows(QList<SFTP::Listing> listings, QStringList folders,
                            QList<std::optional<FolderNames>> names)
{
    QM_ASSERT_MAIN_THREAD();
    using Rows = std::optional<QList<RemoteFile>>;
    struct Sorted {
        QList<Rows> rows;
        // The folders whose rows need more than their names: asked one by one.
        QList<qsizetype> unsure;
    };
    // Most folders print plainly: their rows are checked against their names off the main
    // thread, all at once.
    QFuture<Sorted> sorting = QtConcurrent::run(&readingPool(), [listings, names] {
        Sorted sorted;
        sorted.rows.reserve(listings.size());
        for (qsizetype i = 0; i < listings.size(); ++i) {
            const SFTP::Listing &listing = listings.at(i);
            const std::optional<FolderNames> &known = names.value(i);
            if (!plain(listing)) {
                sorted.rows.append(std::nullopt);
                sorted.unsure.append(i);
            } else if (!known) {
                sorted.rows.append(listing.files);
            } else {
                QList<RemoteFile> rows = known->checked(listing.files);
                // A name without a row: one printed in a way no row reads as.
                if (known->unshown(rows) == 0) {
                    sorted.rows.append(std::move(rows));
                } else {
                    sorted.rows.append(std::nullopt);
                    sorted.unsure.append(i);
                }
            }
        }
        return sorted;
    });
    Sorted sorted = co_await m_guard.awaited<Sorted>(std::move(sorting));
    for (const qsizetype i : std::as_const(sorted.unsure)) {
        const Checked listed = co_await checked(listings.at(i), folders.at(i), names.value(i));
        if (!listed.incomplete && listed.unshown == 0 && listed.unsure == 0)
            sorted.rows[i] = listed.rows;
    }
    co_return sorted.rows;
}
