/*
 * Runs operations on the server and brings their results back into the browser. Each public method
 * starts one operation and hands its task, brought to a common result type by madeOne(),
 * changed(), done() or renamed(), to applied(), which awaits it and chooses between problem line,
 * new listing and highlight. The result type steers this: no value means that nothing happened and
 * nothing is listed, while an empty Change still causes a listing.
 */
#include "files/ServerChanges.h"

#include "files/FileBrowser.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <exception>

// The coroutines are static and take the browser: they go on after the object that started
// them has gone, and await through the browser's guard, so that they end when it goes.

QCoro::Task<void> ServerChanges::applied(FileBrowser &browser, Changing change, bool busy)
{
    QM_ASSERT_MAIN_THREAD();
    if (busy)
        browser.setLoading(true);
    std::optional<RemoteOperations::Change> outcome;
    std::exception_ptr error;
    try {
        // QCoro tasks start when they are called, so the operation may have thrown before this
        // point; the task keeps the exception and raises it here, inside the try.
        outcome = co_await browser.guard()(std::move(change));
    } catch (const RemoteOperations::Refused &refused) {
        // Nothing was tried: the listing stands as it is.
        if (busy)
            browser.setLoading(false);
        browser.setProblem(refused.message());
        co_return;
    } catch (const Failure &) {
        // Kept for later because co_await is not allowed in a catch block, and the listing has to
        // come before the report.
        error = std::current_exception();
    }
    if (busy)
        browser.setLoading(false);
    if (!outcome && !error)
        co_return;
    // A failed change is listed too, since it may have gone part of the way.
    const std::optional<bool> listed = co_await browser.open(browser.path(), false, true);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const Failure &failure) {
            browser.fail(failure);
        }
        co_return;
    }
    // Past the returns above there was no error, so outcome holds a value.
    if (listed == true && !outcome->made.isEmpty()) {
        const QString path = browser.path();
        // With the slash, "/srv/www" matches "/srv/www/a" and gives "a", but does not match
        // "/srv/www2/a"; the root "/" already ends in one.
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        QStringList shown;
        for (const QString &made : std::as_const(outcome->made)) {
            if (made.startsWith(prefix))
                shown.append(made.mid(prefix.size()));
        }
        browser.setHighlighted(shown);
    }
    if (outcome->skipped)
        browser.setProblem(outcome->skipped);
}

ServerChanges::Changing ServerChanges::madeOne(QCoro::Task<std::optional<QString>> made)
{
    const std::optional<QString> path = co_await std::move(made);
    // An empty answer is passed on, and applied() then ends without listing.
    if (!path)
        co_return std::nullopt;
    co_return RemoteOperations::Change{{*path}, std::nullopt};
}

ServerChanges::Changing ServerChanges::changed(QCoro::Task<RemoteOperations::Change> change)
{
    co_return co_await std::move(change);
}

ServerChanges::Changing ServerChanges::done(QCoro::Task<void> change)
{
    co_await std::move(change);
    // The operation answers nothing, so an empty Change stands for its success: applied() lists
    // again and highlights nothing.
    co_return RemoteOperations::Change{};
}

QCoro::Task<void> ServerChanges::makeFolder(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    // The folder is read at the call, so the new item goes there even if the user opens another
    // one meanwhile.
    return applied(
        m_browser,
        madeOne(m_browser.session().operations().makeFolder(m_browser.path(), std::move(name))),
        false);
}

QCoro::Task<void> ServerChanges::makeFile(QString name)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(
        m_browser,
        madeOne(m_browser.session().operations().makeFile(m_browser.path(), std::move(name))),
        false);
}

QCoro::Task<void> ServerChanges::rename(RemoteFile file, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(m_browser, renamed(m_browser, std::move(file), std::move(name)), false);
}

ServerChanges::Changing ServerChanges::renamed(FileBrowser &browser, RemoteFile file, QString name)
{
    // The guard is needed because the browser is used again below; file is held by value so that
    // it lasts across the wait.
    const std::optional<QString> path = co_await browser.guard()(
        browser.session().operations().rename(browser.remotePath(file), std::move(name)));
    if (!path)
        co_return std::nullopt;
    // What was expanded inside the folder went with its old name.
    if (browser.opened().contains(file.id()))
        browser.collapse(file.id());
    co_return RemoteOperations::Change{{*path}, std::nullopt};
}

QCoro::Task<void> ServerChanges::move(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(
        m_browser,
        changed(m_browser.session().operations().move(std::move(paths), std::move(folder))), false);
}

QCoro::Task<void> ServerChanges::copy(QStringList paths, QString folder)
{
    QM_ASSERT_MAIN_THREAD();
    return applied(
        m_browser,
        changed(m_browser.session().operations().copy(std::move(paths), std::move(folder))), true);
}

QCoro::Task<void> ServerChanges::setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                                std::optional<QString> owner,
                                                std::optional<QString> group, bool inside)
{
    QM_ASSERT_MAIN_THREAD();
    // Paths are taken now: the user may open another folder while the folders are walked.
    QList<RemoteOperations::Item> items;
    for (const RemoteFile &row : std::as_const(rows))
        items.append({m_browser.remotePath(row), row.kind});
    // The loading state is shown only with inside, when whole folders are walked.
    return applied(m_browser,
                   changed(m_browser.session().operations().setPermissions(
                       std::move(items), mode, std::move(owner), std::move(group), inside)),
                   inside);
}

QCoro::Task<void> ServerChanges::remove(QList<RemoteFile> rows)
{
    QM_ASSERT_MAIN_THREAD();
    // Paths are fixed before any wait, as in setPermissions(); built later, they would follow
    // whatever folder is open then.
    QList<RemoteOperations::Item> items;
    for (const RemoteFile &row : std::as_const(rows))
        items.append({m_browser.remotePath(row), row.kind});
    return applied(m_browser, done(m_browser.session().operations().remove(std::move(items))),
                   true);
}
