#include "files/WindowFiles.h"

#include "model/Host.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"

#include <utility>

namespace {

// Socket path -> destination: every master any window may have started and not yet told to
// exit.
QHash<QString, QString> &loginTable()
{
    static QHash<QString, QString> table;
    return table;
}

} // namespace

WindowFiles::WindowFiles(QObject *parent) : QObject(parent) {}

WindowFiles::~WindowFiles() = default;

std::optional<QString> WindowFiles::enter(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> socket = host.controlPath(m_id);
    if (!socket)
        return std::nullopt;
    m_mine.insert(*socket);
    loginTable().insert(*socket, host.destination());
    return socket;
}

void WindowFiles::close()
{
    QM_ASSERT_MAIN_THREAD();
    // Taken now, so that a socket entered after the close belongs to no one here.
    const QSet<QString> sockets = std::exchange(m_mine, {});
    for (const QString &socket : sockets)
        end(socket);
}

QHash<QString, QString> WindowFiles::logins()
{
    QM_ASSERT_MAIN_THREAD();
    return loginTable();
}

void WindowFiles::end(const QString &socket)
{
    QM_ASSERT_MAIN_THREAD();
    const auto entry = loginTable().constFind(socket);
    if (entry == loginTable().cend())
        return;
    const QString destination = entry.value();
    loginTable().erase(entry);

    // Entered paths were checked to be writable as an option; a path from elsewhere that is
    // not is left alone rather than handed to ssh in a form that names another file.
    const std::optional<QString> path = OpenSSH::pathOption(socket);
    if (!path)
        return;
    const QStringList arguments{QStringLiteral("-O"), QStringLiteral("exit"),
                                QStringLiteral("-o"), QStringLiteral("ControlPath=") + *path,
                                QStringLiteral("--"), destination};
    try {
        ProgramRunner::startDetached(OpenSSH::ssh(), arguments);
    } catch (const ProgramRunner::Failure &failure) {
        // Like a request that finds no master: nothing more to do, nothing to report.
        qCDebug(lcFiles).noquote()
            << "Not ending the master at" << socket << ":" << failure.message();
    }
}

void WindowFiles::endAll()
{
    QM_ASSERT_MAIN_THREAD();
    const QList<QString> sockets = loginTable().keys();
    for (const QString &socket : sockets)
        end(socket);
}
