#include "files/FileBrowser.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"

#include <QCoroSignal>
#include <QCoroTask>

// Single items by their paths, for work on one file at a time away from the shown folder.

QCoro::Task<void> FileBrowser::ensureConnected()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_connection->isRunning())
        co_return;
    // Callers that come while a master starts share it: a second start would log in again
    // (asking for a password again) and end the first one's.
    if (m_connecting) {
        co_await qCoro(this, &FileBrowser::connectAttemptEnded);
        if (m_connection->isRunning())
            co_return;
        throw SFTPConnection::Failure(m_connectFailure);
    }
    m_connecting = true;
    try {
        co_await m_guard(m_connection->connect(int(m_settings.get(Settings::KeepAlive))));
    } catch (const AwaitGuard::Gone &) {
        throw;
    } catch (const Failure &failure) {
        m_connecting = false;
        m_connectFailure = failure.message();
        Q_EMIT connectAttemptEnded();
        throw;
    }
    m_connecting = false;
    Q_EMIT connectAttemptEnded();
}

QCoro::Task<std::optional<RemoteFile>> FileBrowser::stamp(QString path)
{
    QM_ASSERT_MAIN_THREAD();
    // sftp reads option letters from a path after removing its quotes.
    if (!path.startsWith(QLatin1Char('/')) || RemoteOperations::existenceCheck(path).refused())
        co_return std::nullopt;
    try {
        co_await ensureConnected();
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    co_return co_await m_guard(m_operations->stamp(std::move(path)));
}
