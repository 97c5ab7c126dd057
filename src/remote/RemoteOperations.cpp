#include "remote/RemoteOperations.h"

#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <exception>

namespace {

// A local folder removed with its contents when the operation that made it ends, however it
// ends.
class StagingFolder {
public:
    explicit StagingFolder(const QString &path) : m_path(path) {}
    ~StagingFolder() { QDir(m_path).removeRecursively(); }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

private:
    QString m_path;
};

// A decimal integer with an optional sign, nothing else.
std::optional<qint64> decimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

RemoteOperations::RemoteOperations(SFTPConnection &connection) : m_connection(connection) {}

// Names and paths --------------------------------------------------------------------------

QString RemoteOperations::trimmedName(const QString &name)
{
    return Text::trimmedBy(name,
                           [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString RemoteOperations::lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RemoteOperations::parentFolder(const QString &path)
{
    const QString holder = path.left(path.lastIndexOf(QLatin1Char('/')));
    return holder.isEmpty() ? QStringLiteral("/") : holder;
}

QString RemoteOperations::asFilesUser(const QString &script) const
{
    return filesAsRoot() ? QStringLiteral("sudo -n sh -c ") + Shell::quoted(script) : script;
}

QString RemoteOperations::checkedName(const QString &name)
{
    const QString trimmed = trimmedName(name);
    if (const std::optional<QString> refusal = SFTP::nameRefusal(trimmed))
        throw Refused(*refusal);
    return trimmed;
}

SFTPBatch RemoteOperations::existenceCheck(const QString &path, SFTPBatch::OnFailure onFailure)
{
    SFTPBatch check;
    return check.ls(QStringLiteral("-ln"), path, onFailure);
}

QCoro::Task<std::optional<bool>> RemoteOperations::nameTaken(QString path)
{
    if (!SFTPBatch::carries(path))
        co_return std::nullopt;
    // A line too long to run counts as a failed run.
    const SFTPBatch check = existenceCheck(path);
    if (check.refused())
        co_return false;
    const QStringList commands = check.lines();
    try {
        co_await m_guard(m_connection.run(commands));
        co_return true;
    } catch (const Failure &) {
        // Whatever the reason, the name counts as free: what runs next reports its own error.
        co_return false;
    }
}

QCoro::Task<bool> RemoteOperations::settle(QString temporary, QString target)
{
    if (!SFTPBatch::carries(temporary) || !SFTPBatch::carries(target))
        throw RemoteFailure(SFTP::lineBreakRefusal());
    SFTPBatch renaming;
    renaming.rename(temporary, target, SFTPBatch::Rename::Plain);
    std::exception_ptr refused;
    try {
        // A line too long to run fails as a run would: the name may be taken all the same.
        const QStringList commands = renaming.runnable();
        co_await m_guard(m_connection.run(commands));
        co_return true;
    } catch (const Failure &) {
        refused = std::current_exception();
    }
    // sftp reports a taken name as a plain failure: look whether the name is taken now.
    const std::optional<bool> isTaken = co_await nameTaken(target);
    if (!isTaken.value_or(false))
        std::rethrow_exception(refused);
    co_return false;
}

QCoro::Task<bool> RemoteOperations::settleByShell(QString item, QString target)
{
    // A batch line ends at a line break, so sftp can't name such an item: the shell can, with
    // each path one quoted word. A name that is taken is left alone: the item is not renamed.
    static const QString script = QStringLiteral(
        "if [ -e \"$2\" ] || [ -L \"$2\" ]; then echo taken; else mv -- \"$1\" \"$2\"; fi");
    const QString command = QStringLiteral("sh -c ") + Shell::quoted(script) +
                            QStringLiteral(" sh ") + Shell::quoted(item) + QLatin1Char(' ') +
                            Shell::quoted(target);
    const QString output = co_await m_guard(m_connection.shell(asFilesUser(command)));
    co_return output != QLatin1String("taken");
}

// New items and renames ---------------------------------------------------------------------

QCoro::Task<std::optional<QString>> RemoteOperations::makeFolder(QString folder, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    const QString trimmed = checkedName(name);
    const QString full = Paths::joined(folder, trimmed);
    if (!SFTPBatch::carries(full))
        co_return std::nullopt;
    SFTPBatch making;
    making.mkdir(full);
    std::exception_ptr error;
    try {
        const QStringList commands = making.runnable();
        co_await m_guard(m_connection.run(commands));
        co_return full;
    } catch (const Failure &) {
        error = std::current_exception();
    }
    // mkdir never replaces anything; its failure on a taken name reads as any other, so
    // look whether the name is taken.
    const std::optional<bool> taken = co_await nameTaken(full);
    if (taken.value_or(false))
        throw RemoteFailure(tr("There's already an item named “%1” in this folder.").arg(trimmed));
    std::rethrow_exception(error);
}

QCoro::Task<std::optional<QString>> RemoteOperations::makeFile(QString folder, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    const QString trimmed = checkedName(name);
    const QString full = Paths::joined(folder, trimmed);
    const QString clash = tr("There's already an item named “%1” in this folder.").arg(trimmed);
    const std::optional<bool> exists = co_await nameTaken(full);
    if (!exists)
        co_return std::nullopt;
    if (*exists)
        throw Refused(clash);

    // The empty file is staged in our own temporary folder: a shared one would let another
    // user put something else in its place before the upload.
    const RuntimeDir::Result ours = RuntimeDir::temporaryFolder();
    if (ours.path.isEmpty())
        co_return std::nullopt;
    const QString staging = ours.path + QStringLiteral("/Quillmere-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const StagingFolder removedAtEnd(staging);
    if (!QDir().mkpath(staging))
        co_return std::nullopt;
    const QString local = staging + QStringLiteral("/empty");
    {
        QFile empty(local);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            co_return std::nullopt;
    }
    const QString temporary = SFTP::tempName(full);
    if (!SFTPBatch::carries(local) || !SFTPBatch::carries(temporary))
        co_return std::nullopt;
    SFTPBatch upload;
    upload.put(local, temporary);

    std::exception_ptr error;
    bool placed = false;
    try {
        const QStringList commands = upload.runnable();
        co_await m_guard(m_connection.run(commands));
        placed = co_await settle(temporary, full);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (placed)
        co_return full;
    co_await discard(temporary, false);
    if (error)
        std::rethrow_exception(error);
    throw RemoteFailure(clash);
}

QCoro::Task<std::optional<QString>> RemoteOperations::rename(QString path, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    const QString trimmed = trimmedName(name);
    if (trimmed == lastComponent(path))
        co_return std::nullopt;
    checkedName(trimmed);
    const QString renamed = Paths::joined(parentFolder(path), trimmed);
    // An item whose name has a line break is renamed by the server's shell, which sftp can't
    // be told its name through.
    const bool bySftp = SFTPBatch::carries(path) && SFTPBatch::carries(renamed);
    const QString clash = tr("There's already an item named “%1” in this folder.").arg(trimmed);
    if (bySftp) {
        const std::optional<bool> exists = co_await nameTaken(renamed);
        if (!exists)
            co_return std::nullopt;
        if (*exists)
            throw Refused(clash);
    }
    const bool placed =
        bySftp ? co_await settle(path, renamed) : co_await settleByShell(path, renamed);
    if (!placed)
        throw RemoteFailure(clash);
    co_return renamed;
}

QCoro::Task<QSet<QString>> RemoteOperations::takenNames(QString folder)
{
    const std::optional<QList<RemoteFile>> listing = co_await folderRows(folder);
    if (!listing)
        throw Refused(tr("Couldn't read “%1”.").arg(lastComponent(folder)));
    QSet<QString> taken;
    for (const RemoteFile &row : *listing)
        taken.insert(row.name);
    co_return taken;
}

QCoro::Task<RemoteOperations::Change> RemoteOperations::move(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    QSet<QString> taken = co_await takenNames(folder);
    Change change;
    SFTPBatch renames;
    for (const QString &path : SFTP::outermost(paths)) {
        const QString name = lastComponent(path);
        QString parent = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (parent.isEmpty())
            parent = QStringLiteral("/");
        if (name.isEmpty() || name == QLatin1String("/") || parent == folder || path == folder ||
            folder.startsWith(path + QLatin1Char('/')))
            continue;
        const QString target = Paths::joined(folder, name);
        if (!SFTPBatch::carries(path) || !SFTPBatch::carries(target)) {
            change.skipped = SFTP::lineBreakRefusal();
            continue;
        }
        if (taken.contains(name)) {
            change.skipped =
                tr("There's already an item named “%1” in “%2”.").arg(name, lastComponent(folder));
            continue;
        }
        // The plain rename refuses a name taken meanwhile instead of replacing its item.
        renames.rename(path, target, SFTPBatch::Rename::Plain);
        taken.insert(name);
    }
    // A refused batch (a line too long) is thrown whole below: nothing of it runs.
    if (renames.isEmpty() && !renames.refused()) {
        if (change.skipped)
            throw Refused(*change.skipped);
        co_return change;
    }
    const QStringList lines = renames.runnable();
    co_await m_guard(m_connection.run(lines));
    co_return change;
}

// Queries -----------------------------------------------------------------------------------

QCoro::Task<QList<RemoteFile>> RemoteOperations::search(QString folder, QString words)
{
    QM_ASSERT_MAIN_THREAD();
    const QString command =
        SFTP::searchScript(folder, QLatin1Char('*') + words + QLatin1Char('*'), SearchLimit);
    QString output;
    try {
        output = co_await m_guard(m_connection.shell(command));
    } catch (const Failure &) {
        throw RemoteFailure(
            tr("Searching in subfolders needs a shell on the server for this login."));
    }
    co_return SFTP::searchResults(output, QDateTime::currentDateTime());
}

QCoro::Task<qint64> RemoteOperations::accountNumber(QString name, bool group)
{
    QM_ASSERT_MAIN_THREAD();
    if (const std::optional<qint64> given = decimal(name))
        co_return *given;
    const QString key = (group ? QStringLiteral("g:") : QStringLiteral("u:")) + name;
    const RemoteFailure unknown(
        tr("Quillmere couldn't look up “%1” on the server. Type its number instead.").arg(name));
    const auto cached = m_numbers.constFind(key);
    if (cached != m_numbers.constEnd()) {
        if (!*cached)
            throw unknown;
        co_return **cached;
    }
    const QString script = group ? QStringLiteral("getent group ") + Shell::quoted(name) +
                                       QStringLiteral(" | cut -d: -f3")
                                 : QStringLiteral("id -u ") + Shell::quoted(name);
    std::optional<qint64> found;
    try {
        found = decimal(co_await m_guard(m_connection.shell(script)));
    } catch (const Failure &) {
        found = std::nullopt;
    }
    m_numbers.insert(key, found);
    if (!found)
        throw unknown;
    co_return *found;
}

bool RemoteOperations::filesAsRoot() const
{
    return m_connection.host().filesAsRoot;
}
