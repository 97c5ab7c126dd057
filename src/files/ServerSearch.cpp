/*
 * Runs a name search on the server below a browser's current folder and filters what comes back.
 * Both entry points lead to one static coroutine, which switches the browser's loading state
 * around the request and turns a Failure into a problem message and no value.
 */
#include "files/ServerSearch.h"

#include "files/FileBrowser.h"
#include "files/NameFilter.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "remote/RemoteOperations.h"
#include "remote/ServerSession.h"

#include <QCoroTask>

QCoro::Task<std::optional<QList<RemoteFile>>> ServerSearch::search(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    // Hands on the task of found instead of awaiting it, so this object isn't needed once the call
    // has returned.
    return found(m_browser, std::move(text));
}

QCoro::Task<std::optional<QList<RemoteFile>>>
ServerSearch::searchIfThere(QPointer<FileBrowser> browser, QString text)
{
    QM_ASSERT_MAIN_THREAD();
    if (!browser)
        co_return std::nullopt;
    co_return co_await found(*browser, std::move(text));
}

// Static and given the browser: it goes on after the object that started it has gone, and
// awaits through the browser's guard, so that it ends when the browser goes.
QCoro::Task<std::optional<QList<RemoteFile>>> ServerSearch::found(FileBrowser &browser,
                                                                  QString text)
{
    const QString words = RemoteOperations::trimmedName(text);
    if (words.isEmpty())
        co_return std::nullopt;
    browser.setLoading(true);
    QList<RemoteFile> rows;
    try {
        rows =
            co_await browser.guard()(browser.session().operations().search(browser.path(), words));
    } catch (const Failure &error) {
        browser.setProblem(error.message());
        // The failure path has to end the loading state too: TransferFollower waits for it before
        // it lists again.
        browser.setLoading(false);
        co_return std::nullopt;
    }
    // Read after the await, so filters changed while the server searched already apply.
    const QStringList patterns = NameFilter::activePatterns(browser.settings());
    if (!patterns.isEmpty()) {
        rows.removeIf(
            [&patterns](const RemoteFile &row) { return NameFilter::matches(row.id(), patterns); });
    }
    browser.setLoading(false);
    co_return rows;
}
