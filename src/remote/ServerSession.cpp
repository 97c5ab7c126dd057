/*
 * Passes a server's requests to the connection and the operations it owns, and coordinates when
 * the ssh master starts. Most calls hand on the inner object's task unchanged; those that continue
 * after an await go through m_guard. ensureConnected() lets simultaneous callers share one start
 * through m_connecting, m_connectFailure and the connectAttemptEnded() signal. Clean-ups are
 * gathered by addCleanup() and awaited in cleanedUp(), which has to come before close() if they
 * need the connection.
 */
#include "remote/ServerSession.h"

#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPListing.h"

#include <QCoroSignal>
#include <QCoroTask>

// The operations hold on to the connection they are built from, so m_connection must stay declared
// before m_operations. settings is kept by reference and must outlive the session.
ServerSession::ServerSession(const Host &host, const QString &socket, const Defaults &settings,
                             QObject *parent)
    : QObject(parent), m_settings(settings),
      m_connection(std::make_unique<SFTPConnection>(host, socket)),
      m_operations(std::make_unique<RemoteOperations>(*m_connection))
{
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
ServerSession::~ServerSession() = default;

const Host &ServerSession::host() const
{
    return m_connection->host();
}

void ServerSession::setHost(const Host &host)
{
    m_connection->setHost(host);
}

QString ServerSession::socket() const
{
    return m_connection->socket();
}

bool ServerSession::isConnected() const
{
    return m_connection->isRunning();
}

QCoro::Task<void> ServerSession::connect(const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    // Numbers learnt through the earlier master are dropped before the new start, so none is
    // carried over to the new connection.
    m_operations->forgetNumbers();
    co_await m_guard(m_connection->connect(int(m_settings.get(Settings::KeepAlive)), cancellation));
}

QCoro::Task<void> ServerSession::ensureConnected()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_connection->isRunning())
        co_return;
    // Callers that come while a master starts share it: a second start would log in again
    // (asking for a password again) and end the first one's.
    if (m_connecting) {
        co_await qCoro(this, &ServerSession::connectAttemptEnded);
        // The signal tells only that the attempt ended, not how, so the waiter checks the master
        // itself and otherwise throws the stored message.
        if (m_connection->isRunning())
            co_return;
        throw RemoteFailure(m_connectFailure);
    }
    // Set before the first suspension, so that a caller arriving during the start waits instead of
    // starting another.
    m_connecting = true;
    try {
        co_await m_guard(m_connection->connect(int(m_settings.get(Settings::KeepAlive))));
    } catch (const AwaitGuard::Gone &) {
        // Passed on without touching a member, unlike a Failure, since the guard goes together
        // with the session.
        throw;
    } catch (const Failure &failure) {
        // The flag and the message are in place before the signal, because the waiters it resumes
        // read them.
        m_connecting = false;
        m_connectFailure = failure.message();
        Q_EMIT connectAttemptEnded();
        throw;
    }
    m_connecting = false;
    Q_EMIT connectAttemptEnded();
}

void ServerSession::close()
{
    m_connection->close();
}

QCoro::Task<void> ServerSession::closed()
{
    co_await m_guard(m_connection->ended());
}

QCoro::Task<std::optional<QList<RemoteFile>>> ServerSession::folderRows(QString folder)
{
    return m_operations->folderRows(std::move(folder));
}

QCoro::Task<std::optional<RemoteFile>> ServerSession::rowAt(QString path)
{
    QM_ASSERT_MAIN_THREAD();
    // sftp reads option letters from a path after removing its quotes.
    if (!path.startsWith(QLatin1Char('/')) || RemoteOperations::existenceCheck(path).refused())
        co_return std::nullopt;
    // A failed start counts as no row, which keeps the promise that this call throws no failure.
    try {
        co_await ensureConnected();
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    co_return co_await m_guard(m_operations->rowAt(std::move(path)));
}

QCoro::Task<qint64> ServerSession::accountNumber(QString name, bool group)
{
    return m_operations->accountNumber(std::move(name), group);
}

QCoro::Task<bool> ServerSession::hasPosixRename()
{
    return m_connection->posixRename();
}

QCoro::Task<QString> ServerSession::run(const SFTPBatch &batch, std::optional<int> limit,
                                        ProgressCallback progress, const Cancellation *cancellation)
{
    // Not a coroutine: runnable() is evaluated during the call itself, before there is a task to
    // await.
    return m_connection->run(batch.runnable(), limit, std::move(progress), cancellation);
}

QCoro::Task<QList<SFTP::Listing>> ServerSession::listings(const SFTPBatch &batch,
                                                          const Cancellation *cancellation)
{
    return m_connection->listings(batch.runnable(), cancellation);
}

QCoro::Task<QString> ServerSession::shell(QString script, const Cancellation *cancellation)
{
    return m_connection->shell(std::move(script), cancellation);
}

void ServerSession::addCleanup(QCoro::Task<void> cleanup)
{
    // A QCoro task starts when it is created, so the clean-up is already under way and is kept
    // here only to be awaited.
    m_cleanups.push_back(std::move(cleanup));
}

QCoro::Task<void> ServerSession::cleanedUp()
{
    // The list is moved out first, because a clean-up added during an await would otherwise change
    // the vector being walked. Such a late one waits for the next call.
    std::vector<QCoro::Task<void>> cleanups = std::move(m_cleanups);
    m_cleanups.clear();
    for (QCoro::Task<void> &cleanup : cleanups) {
        try {
            co_await m_guard(std::move(cleanup));
        } catch (const AwaitGuard::Gone &) {
            throw;
        } catch (...) {
            // A clean-up that failed has nothing left to wait for.
        }
    }
}
