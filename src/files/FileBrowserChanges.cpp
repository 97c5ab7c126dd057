/*
 * Runs the user's changes on the server and brings the shown list up to date after them. Each
 * change begins as one of the session's remote operations, is wrapped into a task with one common
 * outcome type and goes to applied(), which awaits it, lists the current folder again and then
 * reports. An outcome of none ends there without a new listing. The search stands apart: it hands
 * its rows to the caller and leaves the shown list alone.
 */
#include "files/FileBrowser.h"
#include "files/NameFilter.h"
#include "platform/MainThread.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <algorithm>
#include <exception>

// Changes on the server ----------------------------------------------------------------------

QCoro::Task<void> FileBrowser::applied(Changing change, bool busy)
{
    QM_ASSERT_MAIN_THREAD();
    if (busy)
        setLoading(true);
    std::optional<RemoteOperations::Change> outcome;
    // A coroutine can't co_await inside a catch block, so the failure is carried out of it and
    // reported after the folder was listed again.
    std::exception_ptr error;
    try {
        outcome = co_await m_guard(std::move(change));
    } catch (const RemoteOperations::Refused &refused) {
        // Nothing was tried: the listing stands as it is.
        if (busy)
            setLoading(false);
        setProblem(refused.message());
        co_return;
    } catch (const Failure &) {
        error = std::current_exception();
    }
    if (busy)
        setLoading(false);
    if (!outcome && !error)
        co_return;
    // Runs after a failure too, as a change over several items may have been done in part. m_path
    // is read only now: if the user went to another folder meanwhile, that one is listed.
    const std::optional<bool> listed = co_await open(m_path, false, true);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const Failure &failure) {
            fail(failure);
        }
        co_return;
    }
    // False means the listing failed and none that a later opening overtook it; in both cases
    // there are no fresh rows to highlight.
    if (listed == true && !outcome->made.isEmpty()) {
        // The slash keeps sibling folders apart: with m_path "/srv", the prefix "/srv/" turns
        // "/srv/a.txt" into "a.txt" and leaves out "/srv2/b.txt". The root already ends with one.
        const QString prefix =
            m_path.endsWith(QLatin1Char('/')) ? m_path : m_path + QLatin1Char('/');
        QStringList shown;
        for (const QString &made : std::as_const(outcome->made)) {
            if (made.startsWith(prefix))
                shown.append(made.mid(prefix.size()));
        }
        setHighlighted(shown);
    }
    if (outcome->skipped)
        setProblem(outcome->skipped);
}

FileBrowser::Changing FileBrowser::madeOne(QCoro::Task<std::optional<QString>> made)
{
    const std::optional<QString> path = co_await std::move(made);
    if (!path)
        co_return std::nullopt;
    co_return RemoteOperations::Change{{*path}, std::nullopt};
}

FileBrowser::Changing FileBrowser::changed(QCoro::Task<RemoteOperations::Change> change)
{
    co_return co_await std::move(change);
}

// The empty Change is still an outcome, unlike none, so applied() lists the folder again although
// there is nothing to highlight.
FileBrowser::Changing FileBrowser::done(QCoro::Task<void> change)
{
    co_await std::move(change);
    co_return RemoteOperations::Change{};
}

QCoro::Task<void> FileBrowser::makeFolder(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(madeOne(m_session->operations().makeFolder(m_path, std::move(name))), false);
}

QCoro::Task<void> FileBrowser::makeFile(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(madeOne(m_session->operations().makeFile(m_path, std::move(name))), false);
}

QCoro::Task<void> FileBrowser::rename(RemoteFile file, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(renamed(std::move(file), std::move(name)), false);
}

QCoro::Task<std::optional<RemoteOperations::Change>> FileBrowser::renamed(RemoteFile file,
                                                                          QString name)
{
    // Guarded here as well as in applied(), because the lines after the wait use the browser
    // again.
    const std::optional<QString> path =
        co_await m_guard(m_session->operations().rename(remotePath(file), std::move(name)));
    if (!path)
        co_return std::nullopt;
    // What was expanded inside the folder went with its old name.
    if (m_opened.contains(file.id()))
        collapse(file.id());
    co_return RemoteOperations::Change{{*path}, std::nullopt};
}

QCoro::Task<void> FileBrowser::move(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(changed(m_session->operations().move(std::move(paths), std::move(folder))),
                   false);
}

QCoro::Task<void> FileBrowser::copy(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(changed(m_session->operations().copy(std::move(paths), std::move(folder))),
                   true);
}

QCoro::Task<void> FileBrowser::setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                              std::optional<QString> owner,
                                              std::optional<QString> group, bool inside)
{
    QM_ASSERT_MAIN_THREAD();
    // Paths are taken now: the user may open another folder while the folders are walked.
    QList<RemoteOperations::Item> items;
    for (const RemoteFile &row : std::as_const(rows))
        items.append({remotePath(row), row.kind});
    // Loading shows only when the change also goes inside the folders, which can take long.
    return applied(changed(m_session->operations().setPermissions(
                       std::move(items), mode, std::move(owner), std::move(group), inside)),
                   inside);
}

QCoro::Task<void> FileBrowser::remove(QList<RemoteFile> rows)
{
    QM_ASSERT_MAIN_THREAD();
    QList<RemoteOperations::Item> items;
    for (const RemoteFile &row : std::as_const(rows))
        items.append({remotePath(row), row.kind});
    return applied(done(m_session->operations().remove(std::move(items))), true);
}

// Queries ------------------------------------------------------------------------------------

QCoro::Task<std::optional<QList<RemoteFile>>> FileBrowser::search(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    // Blank text yields none, as a failed search does; an empty list means that the search ran and
    // left no rows to show.
    const QString words = RemoteOperations::trimmedName(text);
    if (words.isEmpty())
        co_return std::nullopt;
    setLoading(true);
    QList<RemoteFile> rows;
    try {
        rows = co_await m_guard(m_session->operations().search(m_path, words));
    } catch (const Failure &error) {
        setProblem(error.message());
        setLoading(false);
        co_return std::nullopt;
    }
    // Read after the wait, so filters changed while the search ran already count.
    const QStringList patterns = NameFilter::activePatterns(m_settings);
    if (!patterns.isEmpty()) {
        rows.removeIf([&patterns](const RemoteFile &row) {
            const QString id = row.id();
            return std::any_of(patterns.cbegin(), patterns.cend(), [&id](const QString &pattern) {
                return NameFilter::matches(pattern, id);
            });
        });
    }
    setLoading(false);
    co_return rows;
}
