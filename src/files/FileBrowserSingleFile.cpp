#include "files/FileBrowser.h"
#include "files/SFTPConnection.h"
#include "files/SFTPListing.h"
#include "files/SFTPText.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/TerminalSettings.h"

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
    if (!path.startsWith(QLatin1Char('/')))
        co_return std::nullopt;
    // The line that lists the path itself: quoted, its braces escaped (only ls expands them).
    const std::optional<QString> line = RemoteOperations::existenceCheck(path);
    if (!line)
        co_return std::nullopt;
    try {
        co_await ensureConnected();
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    const QStringList commands{*line};
    QString output;
    try {
        output = co_await m_guard(m_connection->run(commands));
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
