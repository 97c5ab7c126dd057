#pragma once

#include "model/Host.h"
#include "platform/AwaitGuard.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Cancellation;
class Defaults;
class RemoteOperations;
class SFTPBatch;
class SFTPConnection;
struct RemoteFile;

namespace QCoro {
template <typename T> class Task;
}

namespace SFTP {
struct Listing;
struct Progress;
} // namespace SFTP

// One server of a terminal window, as everything that talks to it sees it: it owns the ssh
// master (SFTPConnection) and the remote operations over it, and is the one handle that the
// window's file composition hands to the browser, the transfer queue, sync and the editors of
// that server. It holds no view's state. Failures are RemoteFailure. Main thread only.
class ServerSession : public QObject {
    Q_OBJECT
public:
    // Called on the run's own queue, never on the main thread.
    using ProgressCallback = std::function<void(const SFTP::Progress &)>;

    // Starts nothing. settings gives the keep-alive interval of every master it starts.
    ServerSession(const Host &host, const QString &socket, const Defaults &settings,
                  QObject *parent = nullptr);
    ~ServerSession() override;

    // The server as its record says now.
    const Host &host() const;
    // An edited record of the same server, over the same connection: the connection names it
    // in its questions and messages from now on.
    void setHost(const Host &host);
    // The control socket every child of this session goes through.
    QString socket() const;
    // Whether the master runs.
    bool isConnected() const;
    // Every change and query on the server.
    RemoteOperations &operations() const { return *m_operations; }

    // (Re)starts the master (see SFTPConnection::connect) and forgets the user and group
    // numbers learnt so far.
    QCoro::Task<void> connect(const Cancellation *cancellation = nullptr);
    // Makes a new master when none runs (it went, or never ran); returns at once while one
    // runs. Callers that come while a master starts share that start. Throws its failure.
    QCoro::Task<void> ensureConnected();
    // Ends the master without waiting for it; closed() returns once it has gone.
    void close();
    QCoro::Task<void> closed();

    // The rows of an absolute folder under their exact names, as a list shows them, or none;
    // reports nothing.
    QCoro::Task<std::optional<QList<RemoteFile>>> folderRows(QString folder);
    // The row of the item at an absolute path as sftp's `ls -ln` of that path lists it, named
    // by the path (a link to a file gives the file's columns); connects first when the master
    // has gone. None when nothing is there, when the path leads to a folder, when it is
    // relative or holds a line break, or when the server can't be asked. Throws no failure.
    QCoro::Task<std::optional<RemoteFile>> rowAt(QString path);
    // The uid (or gid when group) of an owner or group name; a decimal text is its own number.
    // Throws when the server can't tell.
    QCoro::Task<qint64> accountNumber(QString name, bool group);
    // Whether the server's sftp replaces an existing target on "rename" (posix-rename).
    QCoro::Task<bool> hasPosixRename();

    // Runs the batch (refused: throws its refusal) with a bandwidth limit in kbit/s when
    // given, and returns everything sftp printed (see SFTPConnection::run).
    QCoro::Task<QString> run(const SFTPBatch &batch, std::optional<int> limit = std::nullopt,
                             ProgressCallback progress = {},
                             const Cancellation *cancellation = nullptr);
    // One listing per line of a batch of listings (see SFTPConnection::listings).
    QCoro::Task<QList<SFTP::Listing>> listings(const SFTPBatch &batch,
                                               const Cancellation *cancellation = nullptr);
    // Runs a POSIX shell script on the server and returns its standard output.
    QCoro::Task<QString> shell(QString script, const Cancellation *cancellation = nullptr);

    // A clean-up on the server that closing waits for before the connection closes (the
    // removal of a temporary file that an ended transfer left).
    void addCleanup(QCoro::Task<void> cleanup);
    // Waits for every clean-up added so far; one that fails has nothing left to wait for.
    QCoro::Task<void> cleanedUp();

Q_SIGNALS:
    // A master that ensureConnected() started is up, or failed to start.
    void connectAttemptEnded();

private:
    const Defaults &m_settings;
    std::unique_ptr<SFTPConnection> m_connection;
    std::unique_ptr<RemoteOperations> m_operations;
    // ensureConnected() is starting a master, and why the last start failed.
    bool m_connecting = false;
    QString m_connectFailure;
    std::vector<QCoro::Task<void>> m_cleanups;
    // Last: goes first.
    AwaitGuard m_guard;
};
