#include "files/FileBrowser.h"
#include "files/FileTree.h"
#include "files/SFTPConnection.h"
#include "files/SFTPText.h"
#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <algorithm>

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

} // namespace

QString FileBrowser::trimmedName(const QString &name)
{
    return Text::trimmedBy(name,
                           [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString FileBrowser::lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> FileBrowser::existenceCheck(const QString &path)
{
    const std::optional<QString> quoted = SFTP::escapeForListing(path);
    if (!quoted)
        return std::nullopt;
    return QStringLiteral("ls -ln ") + *quoted;
}

QCoro::Task<std::optional<bool>> FileBrowser::nameTaken(QString path)
{
    const std::optional<QString> check = existenceCheck(path);
    if (!check)
        co_return std::nullopt;
    const QStringList commands{*check};
    try {
        co_await m_connection->run(commands);
        co_return true;
    } catch (const Failure &) {
        // Whatever the reason, the name counts as free: what runs next reports its own error.
        co_return false;
    }
}

void FileBrowser::setHighlighted(const QStringList &ids)
{
    if (m_highlighted == ids)
        return;
    m_highlighted = ids;
    Q_EMIT highlightedChanged();
}

bool FileBrowser::nameRefused(const QString &trimmed)
{
    if (SFTP::validName(trimmed))
        return false;
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), Text::isLineBreak))
        setProblem(tr("A name can't have a line break in it."));
    else
        setProblem(tr("A name can't be empty or have a slash in it."));
    return true;
}

std::optional<QString> FileBrowser::target(const QString &name,
                                           const std::optional<QString> &folder)
{
    const QString trimmed = trimmedName(name);
    if (nameRefused(trimmed))
        return std::nullopt;
    return SFTP::escape(joined(folder.value_or(m_path), trimmed));
}

QCoro::Task<void> FileBrowser::change(QStringList commands, std::optional<QString> select)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    std::exception_ptr error;
    try {
        co_await m_connection->run(commands);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    co_await reloadReporting(error, select);
}

QCoro::Task<void> FileBrowser::reloadReporting(std::exception_ptr error,
                                               std::optional<QString> select)
{
    QPointer<FileBrowser> self(this);
    const std::optional<bool> listed = co_await open(m_path, false, true);
    if (!self)
        co_return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const Failure &failure) {
            fail(failure);
        }
        co_return;
    }
    if (select && listed == true)
        setHighlighted({*select});
}

QCoro::Task<bool> FileBrowser::settle(QString temporary, QString target)
{
    const std::optional<QString> from = SFTP::escape(temporary);
    const std::optional<QString> to = SFTP::escape(target);
    if (!from || !to)
        throw SFTPConnection::Failure(tr("Quillmere can't open names with a line break."));
    QPointer<FileBrowser> self(this);
    const QStringList commands{QStringLiteral("rename -l ") + *from + QLatin1Char(' ') + *to};
    std::exception_ptr refused;
    try {
        co_await m_connection->run(commands);
        co_return true;
    } catch (const Failure &) {
        refused = std::current_exception();
    }
    if (!self)
        throw Cancelled();
    // sftp reports a taken name as a plain failure: look whether the name is taken now.
    const std::optional<bool> isTaken = co_await nameTaken(target);
    if (!self)
        throw Cancelled();
    if (!isTaken.value_or(false))
        std::rethrow_exception(refused);
    co_return false;
}

QCoro::Task<bool> FileBrowser::settleByShell(QString item, QString target)
{
    // A batch line ends at a line break, so sftp can't name such an item: the shell can, with
    // each path one quoted word. A name that is taken is left alone: the item is not renamed.
    static const QString script = QStringLiteral(
        "if [ -e \"$2\" ] || [ -L \"$2\" ]; then echo taken; else mv -- \"$1\" \"$2\"; fi");
    QString command = QStringLiteral("sh -c ") + Shell::quoted(script) + QStringLiteral(" sh ") +
                      Shell::quoted(item) + QLatin1Char(' ') + Shell::quoted(target);
    // Files as root are changed as root, as sftp changes them.
    if (m_host.filesAsRoot)
        command.prepend(QStringLiteral("sudo -n "));
    const QString output = co_await m_connection->shell(command);
    co_return output != QLatin1String("taken");
}

QCoro::Task<void> FileBrowser::makeFolder(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> quoted = target(name, std::nullopt);
    if (!quoted)
        co_return;
    QPointer<FileBrowser> self(this);
    const QString trimmed = trimmedName(name);
    const QStringList commands{QStringLiteral("mkdir ") + *quoted};
    std::exception_ptr error;
    try {
        co_await m_connection->run(commands);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // mkdir never replaces anything; its failure on a taken name reads as any other, so
    // look whether the name is taken.
    bool isTaken = false;
    if (error) {
        const QString full = joined(m_path, trimmed);
        const std::optional<bool> found = co_await nameTaken(full);
        if (!self)
            co_return;
        isTaken = found.value_or(false);
    }
    const std::optional<QString> select = error ? std::nullopt : std::optional<QString>(trimmed);
    const std::exception_ptr reported = isTaken ? nullptr : error;
    co_await reloadReporting(reported, select);
    if (self && isTaken)
        setProblem(tr("There's already an item named “%1” in this folder.").arg(trimmed));
}

QCoro::Task<void> FileBrowser::makeFile(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    const QString trimmed = trimmedName(name);
    if (!target(trimmed, std::nullopt))
        co_return;
    const QString full = joined(m_path, trimmed);
    const QString clash = tr("There's already an item named “%1” in this folder.").arg(trimmed);
    const std::optional<bool> exists = co_await nameTaken(full);
    if (!self || !exists)
        co_return;
    if (*exists) {
        setProblem(clash);
        co_return;
    }

    // The empty file is staged in the private runtime folder: a shared temporary folder
    // would let another user put something else in its place before the upload.
    const RuntimeDir::Result runtime = RuntimeDir::get();
    if (runtime.path.isEmpty())
        co_return;
    const QString staging = runtime.path + QStringLiteral("/Quillmere-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const StagingFolder removedAtEnd(staging);
    if (!QDir().mkpath(staging))
        co_return;
    const QString local = staging + QStringLiteral("/empty");
    {
        QFile empty(local);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            co_return;
    }
    const std::optional<QString> quotedLocal = SFTP::escape(local);
    if (!quotedLocal)
        co_return;
    const QString temporary = SFTP::tempName(full);
    const std::optional<QString> quotedTemporary = SFTP::escape(temporary);
    if (!quotedTemporary)
        co_return;

    std::exception_ptr error;
    bool placed = false;
    try {
        const QStringList commands{QStringLiteral("put ") + *quotedLocal + QLatin1Char(' ') +
                                   *quotedTemporary};
        co_await m_connection->run(commands);
        if (!self)
            co_return;
        placed = co_await settle(temporary, full);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!placed) {
        co_await discard(temporary, false);
        if (!self)
            co_return;
    }
    const std::optional<QString> select = placed ? std::optional<QString>(trimmed) : std::nullopt;
    co_await reloadReporting(error, select);
    if (self && !placed && !error)
        setProblem(clash);
}

QCoro::Task<void> FileBrowser::rename(RemoteFile file, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    const QString trimmed = trimmedName(name);
    if (trimmed == file.name || nameRefused(trimmed))
        co_return;
    const QString holder = folder(file);
    const QString old = remotePath(file);
    const QString renamed = joined(holder, trimmed);
    // An item whose name has a line break is renamed by the server's shell, which sftp can't
    // be told its name through.
    const bool bySftp = SFTP::escape(old) && SFTP::escape(renamed);
    const QString clash = tr("There's already an item named “%1” in this folder.").arg(trimmed);
    if (bySftp) {
        const std::optional<bool> exists = co_await nameTaken(renamed);
        if (!self || !exists)
            co_return;
        if (*exists) {
            setProblem(clash);
            co_return;
        }
    }
    if (m_opened.contains(file.id()))
        toggle(file);
    const QString select =
        file.parent.isEmpty() ? trimmed : file.parent + QLatin1Char('/') + trimmed;

    std::exception_ptr error;
    bool placed = false;
    try {
        placed = bySftp ? co_await settle(old, renamed) : co_await settleByShell(old, renamed);
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    const std::optional<QString> highlight = placed ? std::optional<QString>(select) : std::nullopt;
    co_await reloadReporting(error, highlight);
    if (self && !placed && !error)
        setProblem(clash);
}

QCoro::Task<void> FileBrowser::move(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    QPointer<FileBrowser> self(this);
    const std::optional<QList<RemoteFile>> listing = co_await listedOrNil(folder);
    if (!self)
        co_return;
    if (!listing) {
        setProblem(tr("Couldn't read “%1”.").arg(lastComponent(folder)));
        co_return;
    }
    QSet<QString> taken;
    for (const RemoteFile &row : *listing)
        taken.insert(row.name);

    std::optional<QString> message;
    QStringList lines;
    for (const QString &path : FileTree::outermost(paths)) {
        const QString name = lastComponent(path);
        QString parent = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (parent.isEmpty())
            parent = QStringLiteral("/");
        if (name.isEmpty() || name == QLatin1String("/") || parent == folder || path == folder ||
            folder.startsWith(path + QLatin1Char('/')))
            continue;
        const std::optional<QString> from = SFTP::escape(path);
        const std::optional<QString> to = SFTP::escape(joined(folder, name));
        if (!from || !to) {
            message = tr("Quillmere can't open names with a line break.");
            continue;
        }
        if (taken.contains(name)) {
            message =
                tr("There's already an item named “%1” in “%2”.").arg(name, lastComponent(folder));
            continue;
        }
        // The plain rename refuses a name taken meanwhile instead of replacing its item.
        lines.append(QStringLiteral("rename -l ") + *from + QLatin1Char(' ') + *to);
        taken.insert(name);
    }
    if (!lines.isEmpty()) {
        const std::optional<QString> none;
        co_await change(lines, none);
        if (!self)
            co_return;
    }
    if (message)
        setProblem(message);
}
