#include "remote/SocketRelease.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"

#include <QCoroSignal>
#include <QCoroTask>

SocketRelease::SocketRelease(const QString &socket) : m_socket(socket) {}

std::shared_ptr<SocketRelease> SocketRelease::start(QCoro::Task<void> closing,
                                                    const QString &socket,
                                                    const QString &destination,
                                                    std::shared_ptr<SocketRelease> earlier)
{
    QM_ASSERT_MAIN_THREAD();
    std::shared_ptr<SocketRelease> release(new SocketRelease(socket));
    // Runs on by itself; the release it holds stays until it ends.
    run(release, std::move(closing), destination, std::move(earlier));
    return release;
}

QCoro::Task<void> SocketRelease::wait()
{
    if (m_done)
        co_return;
    co_await qCoro(this, &SocketRelease::done);
}

QCoro::Task<void> SocketRelease::run(std::shared_ptr<SocketRelease> self, QCoro::Task<void> closing,
                                     QString destination, std::shared_ptr<SocketRelease> earlier)
{
    if (earlier)
        co_await earlier->wait();
    earlier.reset();
    try {
        co_await std::move(closing);
    } catch (...) {
        // A close that failed has nothing left to wait for.
    }

    // A path that can't be written as an option was never handed to ssh either.
    const std::optional<QString> path = OpenSSH::pathOption(self->m_socket);
    if (path) {
        const QStringList arguments{QStringLiteral("-O"), QStringLiteral("stop"),
                                    QStringLiteral("-o"), QStringLiteral("ControlPath=") + *path,
                                    QStringLiteral("--"), destination};
        ProgramRunner::Options options;
        options.finishTimeoutMs = StopTimeoutMs;
        try {
            // A socket without a master answers with an error: there is nothing to stop.
            const ProgramRunner::Result result =
                co_await ProgramRunner::run(OpenSSH::ssh(), arguments, options);
            if (result.timedOut)
                qCInfo(lcFiles).noquote()
                    << "The master at" << self->m_socket << "did not answer the stop request.";
        } catch (const ProgramRunner::Failure &failure) {
            qCInfo(lcFiles).noquote()
                << "Can't stop the master at" << self->m_socket << ":" << failure.message();
        }
    }
    self->finish();
}

void SocketRelease::finish()
{
    m_done = true;
    Q_EMIT done();
}
