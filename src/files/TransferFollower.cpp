#include "files/TransferFollower.h"

#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/LocalBrowser.h"
#include "platform/MainThread.h"

#include <QCoroTask>
#include <QDir>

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
    if (browser.path().isEmpty())
        return false;
    const QString wanted = serverFolder(folder);
    if (serverFolder(browser.path()) == wanted)
        return true;
    for (const QString &id : browser.opened()) {
        if (serverFolder(FileBrowser::joined(browser.path(), id)) == wanted)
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
    if (m_relisting) {
        m_again = true;
        return;
    }
    relisting();
}

QCoro::Task<void> TransferFollower::relisting()
{
    m_relisting = true;
    try {
        do {
            m_again = false;
            // Quietly: the transfer's own row tells how it ended; expanded folders stay open
            // and are listed too.
            co_await m_guard(m_browser.open(m_browser.path(), true, true));
        } while (m_again);
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    m_relisting = false;
}
