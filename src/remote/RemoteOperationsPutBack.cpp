#include "platform/MainThread.h"
#include "remote/RemoteOperations.h"
#include "remote/Replacement.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QCoroTask>
#include <QFileInfo>

QCoro::Task<std::optional<RemoteFile>> RemoteOperations::rowAt(QString path)
{
    QM_ASSERT_MAIN_THREAD();
    // The line that lists the path itself (only ls expands braces, which it escapes).
    const SFTPBatch check = existenceCheck(path);
    if (check.refused())
        co_return std::nullopt;
    const QStringList commands = check.lines();
    QString output;
    try {
        output = co_await m_guard(m_connection.run(commands));
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    // sftp names the item's row by the path as given, and a folder's entries by longer paths.
    // It prints some bytes as escapes that may read back as another name: the row is the one
    // printed as the path is.
    const QString printed = SFTP::rendered(path);
    for (RemoteFile &row : SFTP::listing(output)) {
        if (SFTP::rendered(row.name) == printed) {
            row.name = path;
            co_return row;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<RemoteOperations::Target> RemoteOperations::target(QString path)
{
    // Not rowAt(): it tells no folder from nothing at all.
    const SFTPBatch check = existenceCheck(path);
    if (check.refused())
        co_return Target::Other;
    QString output;
    try {
        const QStringList commands = check.lines();
        output = co_await m_guard(m_connection.run(commands));
    } catch (const Failure &) {
        // Gone, or can't be listed: a put makes it anew or is refused.
        co_return Target::Missing;
    }
    // A file is listed by its path (a link as what it leads to); a folder by its entries.
    const QString printed = SFTP::rendered(path);
    for (const RemoteFile &row : SFTP::listing(output)) {
        if (SFTP::rendered(row.name) == printed)
            co_return row.isRegularFile() ? Target::Regular : Target::Other;
    }
    co_return Target::Other;
}

QCoro::Task<std::optional<qint64>> RemoteOperations::listedNumber(QString name, bool group)
{
    // An empty column names nobody.
    if (name.isEmpty())
        co_return std::nullopt;
    try {
        co_return co_await m_guard(accountNumber(name, group));
    } catch (const Failure &) {
        // That one stays as sftp makes it.
        co_return std::nullopt;
    }
}

QCoro::Task<void> RemoteOperations::putBack(QString local, QString path, RemoteFile like)
{
    QM_ASSERT_MAIN_THREAD();
    const QString temp = SFTP::tempName(path);
    SFTPBatch straightBatch;
    const QStringList straight = straightBatch.put(local, path).runnable();

    // A link is written through (it stays a link, and what it leads to keeps its own
    // numbers); without a mode to give a new file there is nothing to keep either. Never into
    // a folder, a device, a pipe or a socket there.
    const std::optional<int> mode = SFTP::permissions(like.mode);
    if (like.kind == RemoteFile::Kind::Link || !mode) {
        if (co_await target(path) == Target::Other)
            throw RemoteFailure(tr("“%1” isn't a regular file.").arg(lastComponent(path)));
        co_await m_guard(m_connection.run(straight));
        co_return;
    }

    Replacement replacement;
    replacement.local = local;
    replacement.temp = temp;
    replacement.target = path;
    replacement.mode = mode;
    replacement.owner = co_await listedNumber(like.owner, false);
    replacement.group = co_await listedNumber(like.group, true);
    // Without posix-rename the server's rename refuses an existing target: the old file then
    // moves aside first, and comes back when the new one could not go in.
    if (!co_await m_guard(m_connection.posixRename()))
        replacement.aside = SFTP::tempName(path);

    std::optional<RemoteFailure> failure;
    try {
        const QStringList commands = replacement.commands().runnable();
        co_await m_guard(m_connection.run(commands));
        co_return;
    } catch (const RemoteFailure &error) {
        failure = error;
    }

    // The copy may have arrived whole and only its last steps failed: then it is finished the
    // way an interrupted upload is, which never removes the old file before the new one
    // takes its place.
    const QFileInfo info(local);
    const qint64 size = info.exists() ? info.size() : -1;
    bool finishingFailed = false;
    if (failure->kind() != RemoteFailure::Kind::Closed) {
        const std::optional<RemoteFile> arrived = co_await m_guard(rowAt(temp));
        if (arrived && arrived->isRegularFile() && arrived->size == size) {
            try {
                const QStringList finishing = replacement.resumed(size, size).runnable();
                co_await m_guard(m_connection.run(finishing));
                co_return;
            } catch (const RemoteFailure &) {
                finishingFailed = true;
            }
        }
        try {
            const QStringList removal = SFTPBatch().rm(temp, SFTPBatch::OnFailure::GoOn).runnable();
            co_await m_guard(m_connection.run(removal));
        } catch (const RemoteFailure &) {
            // A hidden name left beside the file harms nothing: no list or sync shows it.
        }
    }
    // The last resort, where a safe replace can't work (a folder that refuses new files, a
    // rename the server refuses): straight onto the target, only while it is the file that
    // still holds its content. An interrupted put there leaves the file cut short.
    if (!finishingFailed && !failure->message().contains(QLatin1String("Permission denied")))
        throw *failure;
    if (co_await target(path) != Target::Regular)
        throw *failure;
    co_await m_guard(m_connection.run(straight));
}
