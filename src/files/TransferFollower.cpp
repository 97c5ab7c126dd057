/*
 * Lists a folder again when a transfer into it has ended and the list shows it. A download reloads
 * the local list directly. An upload queues its folder in m_ended, and a single coroutine, marked
 * by m_relisting, empties that queue, so uploads that end close together can share one listing.
 */
#include "files/TransferFollower.h"

#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/LocalBrowser.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <algorithm>
#include <utility>

namespace {

// A server folder without a trailing "/" (the root folder stays "/").
QString serverFolder(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

TransferFollower::TransferFollower(FileBrowser &browser, FileTransfers &transfers,
                                   LocalBrowser *local)
    : QObject(&browser), m_browser(browser), m_local(local)
{
    QM_ASSERT_MAIN_THREAD();
    connect(&transfers, &FileTransfers::transferEnded, this, &TransferFollower::ended);
}

TransferFollower::~TransferFollower() = default;

bool TransferFollower::shows(const FileBrowser &browser, const QString &folder)
{
    // Without this check an empty folder would match a browser that has no path yet.
    if (browser.path().isEmpty())
        return false;
    const QString wanted = serverFolder(folder);
    if (serverFolder(browser.path()) == wanted)
        return true;
    for (const QString &id : browser.opened()) {
        if (serverFolder(Paths::joined(browser.path(), id)) == wanted)
            return true;
    }
    return false;
}

bool TransferFollower::shows(const LocalBrowser &local, const QString &folder)
{
    const QString wanted = QDir::cleanPath(folder);
    if (QDir::cleanPath(local.folder()) == wanted)
        return true;
    for (const QString &id : local.opened()) {
        if (QDir::cleanPath(local.place(id)) == wanted)
            return true;
    }
    return false;
}

void TransferFollower::ended(bool upload, const QString &folder)
{
    QM_ASSERT_MAIN_THREAD();
    if (!upload) {
        // The local list reads one folder at a time and gathers what is asked meanwhile.
        if (m_local && shows(*m_local, folder))
            m_local->reload();
        return;
    }
    if (!shows(m_browser, folder))
        return;
    // Queued before the flag is tested, so a coroutine already running finds the folder on its
    // next turn.
    m_ended.append(folder);
    if (!m_relisting)
        relisting();
}

QCoro::Task<void> TransferFollower::relisting()
{
    m_relisting = true;
    try {
        while (!m_ended.isEmpty()) {
            // A loop, because another load may have begun by the time this resumes.
            while (m_browser.loading())
                co_await m_guard(loadingEnded());
            // Emptied before the listing starts: a folder that ends during it lands in the fresh
            // list and gets a further pass.
            const QStringList ended = std::exchange(m_ended, {});
            // Asked again, since the browser may have moved elsewhere during the wait.
            if (std::none_of(ended.cbegin(), ended.cend(),
                             [this](const QString &folder) { return shows(m_browser, folder); }))
                continue;
            // Quietly: the transfer's own row tells how it ended. Expanded folders stay open
            // and are listed too.
            co_await m_guard(m_browser.open(m_browser.path(), true, true));
        }
    } catch (const AwaitGuard::Gone &) {
        // Leaves without touching m_relisting, as the members may no longer exist.
        co_return;
    }
    // Nothing is awaited between finding the queue empty and this line, so no upload can slip in
    // unnoticed.
    m_relisting = false;
}

QCoro::Task<void> TransferFollower::loadingEnded()
{
    co_await qCoro(&m_browser, &FileBrowser::loadingChanged);
}
