#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QCoroTask>
#include <exception>

namespace {

// How many taken names a copy tries before it gives up on finding a free one.
constexpr int NameAttempts = 100;

} // namespace

QCoro::Task<RemoteOperations::Change> RemoteOperations::copy(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    QSet<QString> taken = co_await takenNames(folder);
    Change change;

    for (const QString &path : std::as_const(paths)) {
        if (path == folder || folder.startsWith(path + QLatin1Char('/')))
            continue;
        const QString original = lastComponent(path);
        QString name = taken.contains(original) ? SFTP::copyName(original, taken) : original;
        QString target = Paths::joined(folder, name);
        // A name with a line break can't be given through sftp, so its copy could never be
        // put in place.
        if (!SFTPBatch::carries(path) || !SFTPBatch::carries(target)) {
            change.skipped = SFTP::lineBreakRefusal();
            continue;
        }

        bool isFolder = false;
        try {
            // A path too long to be entered is copied as a file, which then says so.
            const QStringList probe = SFTPBatch().cd(path).runnable();
            co_await m_guard(m_connection.run(probe));
            isFolder = true;
        } catch (const Failure &) {
        }

        // The copy is made under a temporary name and then renamed into place, so that two
        // copies that picked the same free name never write into each other.
        const QString temporary = SFTP::tempName(target);
        std::optional<QString> error;
        bool placed = false;
        try {
            if (isFolder)
                co_await copyFolder(path, temporary);
            else
                co_await copyFile(path, temporary);
            for (int attempt = 0; attempt < NameAttempts && !placed; ++attempt) {
                placed = co_await settle(temporary, target);
                if (!placed) {
                    taken.insert(name);
                    name = SFTP::copyName(original, taken);
                    target = Paths::joined(folder, name);
                }
            }
            if (!placed)
                throw RemoteFailure(tr("There's already an item named “%1” in “%2”.")
                                        .arg(original, lastComponent(folder)));
        } catch (const Failure &failure) {
            error = failure.message();
        }
        if (placed) {
            change.made.append(target);
            taken.insert(name);
            continue;
        }
        co_await discard(temporary, isFolder);
        change.skipped = error;
    }
    co_return change;
}

QCoro::Task<void> RemoteOperations::copyFolder(QString source, QString target)
{
    if (!filesAsRoot()) {
        bool copied = false;
        try {
            const QString command = QStringLiteral("cp -pR -- ") + Shell::quoted(source) +
                                    QLatin1Char(' ') + Shell::quoted(target);
            co_await m_guard(m_connection.shell(command));
            copied = true;
        } catch (const Failure &) {
        }
        if (copied)
            co_return;
        // What cp made before it failed goes, so that the walk starts on a free name.
        co_await discard(target, true);
    }

    if (!SFTPBatch::carries(target) || !SFTPBatch::carries(source))
        throw RemoteFailure(SFTP::lineBreakRefusal());
    const QStringList make = SFTPBatch().mkdir(target).runnable();
    co_await m_guard(m_connection.run(make));
    const QStringList list = SFTPBatch().cd(source).ls(QStringLiteral("-lan")).runnable();
    const QList<SFTP::Listing> listed = co_await m_guard(m_connection.listings(list));
    const QList<RemoteFile> rows = listed.value(1).files;
    for (const RemoteFile &row : rows) {
        if (row.name == QLatin1String(".") || row.name == QLatin1String(".."))
            continue;
        const QString from = Paths::joined(source, row.name);
        const QString to = Paths::joined(target, row.name);
        if (row.kind == RemoteFile::Kind::Folder)
            co_await copyFolder(from, to);
        else
            co_await copyFile(from, to);
    }
}

QCoro::Task<void> RemoteOperations::copyFile(QString source, QString target)
{
    std::exception_ptr first;
    try {
        // A path sftp can't be given refuses the line: the shell may still copy it.
        const QStringList commands = SFTPBatch().copy(source, target).runnable();
        co_await m_guard(m_connection.run(commands));
        co_return;
    } catch (const Failure &) {
        first = std::current_exception();
    }
    // Files as root are root's only through sftp: the shell would copy as the login user.
    if (filesAsRoot())
        std::rethrow_exception(first);
    // sftp refuses what is not a regular file. -R makes cp recreate a pipe or a device instead
    // of reading it, which would wait for a writer forever or copy /dev/zero until the disk is
    // full; -H still follows a link given here to a file, as sftp's copy does. A link to a
    // folder stays refused (cp without -R says why): -R would copy all it leads to.
    const QString from = Shell::quoted(source);
    const QString to = Shell::quoted(target);
    const QString command = QStringLiteral("if [ -d ") + from +
                            QStringLiteral(" ]; then cp -p -- ") + from + QLatin1Char(' ') + to +
                            QStringLiteral("; else cp -pRH -- ") + from + QLatin1Char(' ') + to +
                            QStringLiteral("; fi");
    co_await m_guard(m_connection.shell(command));
}

QCoro::Task<bool> RemoteOperations::discard(QString temporary, bool folder)
{
    // Whether a failure came from the server, rather than from a connection that is down.
    const auto answered = [](const RemoteFailure &failure) {
        return failure.kind() == RemoteFailure::Kind::Other;
    };
    // rm first: a copy of a link to a folder is a link, and a walk would go through it and
    // remove what it leads to. rm refuses a real folder, which the walk then empties.
    try {
        const SFTPBatch removing = co_await removal(temporary, false);
        const QStringList lines = removing.runnable();
        co_await m_guard(m_connection.run(lines));
        co_return true;
    } catch (const RemoteFailure &failure) {
        if (!answered(failure))
            co_return false;
    } catch (const Failure &) {
    }
    if (!folder)
        co_return true;
    try {
        const SFTPBatch removing = co_await removal(temporary, true);
        const QStringList lines = removing.runnable();
        co_await m_guard(m_connection.run(lines));
    } catch (const RemoteFailure &failure) {
        co_return answered(failure);
    } catch (const Failure &) {
    }
    co_return true;
}
