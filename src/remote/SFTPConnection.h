#pragma once

#include "model/Host.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFailure.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Cancellation;
class QProcess;
struct SpreadBatch;

namespace QCoro {
template <typename T> class Task;
}

namespace SFTP {
struct Listing;
struct Progress;
} // namespace SFTP

// The file side's link to one server. It never speaks SSH itself: it starts one ssh master
// that logs in (asking through this program's askpass mode when ssh needs an answer) and
// creates the window's control socket, or joins the master already listening there; every
// later operation is a short-lived child that goes through that socket: a POSIX shell script
// (shell) or an sftp batch (run). No child ever logs in again on its own: without the master
// it fails.
//
// Files derived from the socket path, in the socket's private folder: "<socket>.log" holds
// the master's error output while it logs in; "<socket>-XXXXXXXX" is one run's batch file. A
// listing's output goes into a file without a name in the same folder (OutputFile).
//
// Lives on the main thread. Operations take an optional cancellation: a cancelled operation
// ends its child and throws Cancelled. An operation still waiting when the connection goes
// throws AwaitGuard::Gone.
class SFTPConnection : public QObject {
    Q_OBJECT
public:
    // Called on the run's own queue ("quillmere.sftp"), never on the main thread.
    using ProgressCallback = std::function<void(const SFTP::Progress &)>;

    SFTPConnection(const Host &host, const QString &socket, QObject *parent = nullptr);
    // Runs close().
    ~SFTPConnection() override;

    const Host &host() const { return m_host; }
    // An edited record of the same server with the same connection key: what the connection
    // names in its questions and messages from now on.
    void setHost(const Host &host) { m_host = host; }
    QString socket() const { return m_socket; }
    QString logPath() const { return m_socket + QStringLiteral(".log"); }
    // The sftp-server command of files as root ("sudo -n <path>"); empty otherwise.
    std::optional<QString> server() const { return m_server; }
    // Whether the master runs: started and not ended.
    bool isRunning() const;

    // How the server is named to the user: its name, or its address when it has none.
    static QString label(const Host &host);

    // (Re)starts the master and returns once the control socket exists (and, for files as
    // root, the sftp-server command is known). keepAlive is the keep-alive interval in
    // seconds. Waits as long as ssh runs without a socket: that includes a person answering
    // the askpass dialog.
    QCoro::Task<void> connect(int keepAlive, const Cancellation *cancellation = nullptr);

    // Runs a POSIX shell script on the server through the socket and returns its standard
    // output (one trailing line feed removed). Its standard input is the null device.
    QCoro::Task<QString> shell(QString script, const Cancellation *cancellation = nullptr);

    // Runs sftp batch commands (each already quoted) through the socket, with a bandwidth
    // limit in kbit/s when given, and returns everything sftp printed. Units of work that may
    // go side by side (SFTPBatch::unit()) run in up to Lanes sessions at once when no limit
    // is given; a lane the server refuses a session goes once the others have ended.
    QCoro::Task<QString> run(QStringList commands, std::optional<int> limit = std::nullopt,
                             ProgressCallback progress = {},
                             const Cancellation *cancellation = nullptr);

    // Runs sftp batch commands (each already quoted) whose output is listings, and returns
    // one listing per command (SFTP::listings). A listing needs no terminal: sftp writes into a
    // private file, which is read and parsed off the main thread while sftp writes it, so the
    // listings are ready when sftp ends. Fails as run() does.
    QCoro::Task<QList<SFTP::Listing>> listings(QStringList commands,
                                               const Cancellation *cancellation = nullptr);

    // Whether the server's sftp replaces an existing target on "rename" (its posix-rename
    // extension); without it "rename" refuses one. Asked once per master.
    QCoro::Task<bool> posixRename();

    // Ends the master, without waiting for it here (the next connect() does); the control
    // socket and the master behind it (which may serve the window's terminals) stay.
    void close();
    // Returns once the master close() ended has gone (at once when there is none).
    QCoro::Task<void> ended();
    // At quit, once the masters were told to end: deletes the batch files of every run still
    // under way. Such a run never gets back to deleting its own: the event loop that would
    // end it has stopped.
    static void removeBatchFiles();

    // sftp cuts longer batch lines and runs the rest as a command of its own.
    static constexpr qsizetype maxBatchLineBytes = 2046;
    // Sessions that the units of the connection's runs take at once, together: the server's
    // default allows ten per connection, which the master, the window's terminals, listings
    // and other transfers share. A run that finds fewer than two free runs whole.
    static constexpr int Lanes = 6;
    // Whether a batch line (already quoted) is short enough for sftp; run() refuses a batch
    // with a longer one, with tooLong().
    static bool fits(const QString &command);
    static QString tooLong();

private:
    // What every operation of the connection throws.
    using Failure = RemoteFailure;

    struct ShellResult {
        int status = -1;
        QByteArray output;
        QByteArray errors;
    };

    // Lanes a spread run holds, given back when it ends (unless the connection went first).
    class LanesHeld {
    public:
        LanesHeld(SFTPConnection *connection, int count);
        ~LanesHeld();
        LanesHeld(const LanesHeld &) = delete;
        LanesHeld &operator=(const LanesHeld &) = delete;
        // Gives back all but count of them.
        void keep(int count);

    private:
        QPointer<SFTPConnection> m_connection;
        int m_count;
    };
    // The lanes are held until the run ends.
    QCoro::Task<QString> spread(SpreadBatch parts, std::unique_ptr<LanesHeld> held,
                                ProgressCallback progress, const Cancellation *cancellation);
    // A part of a spread run after its lanes.
    QCoro::Task<QString> laterPart(QStringList lines, ProgressCallback progress,
                                   const Cancellation *cancellation);
    // Called on the run's own queue with each piece of the output as sftp writes it.
    using OutputReader = std::function<void(QByteArrayView bytes)>;
    // On a terminal, with progress; with a reader instead, sftp writes into a file that the
    // reader reads, and the text returned is empty unless the run failed.
    QCoro::Task<QString> batch(QStringList commands, std::optional<int> limit,
                               ProgressCallback progress, const Cancellation *cancellation,
                               bool verbose, OutputReader reader = {});
    QCoro::Task<void> removeStaleSocket();
    QCoro::Task<QString> rootServer();
    QCoro::Task<ShellResult> runShell(QString script, const Cancellation *cancellation);
    Failure closedFailure() const;
    // The server refused one more session on the master's connection.
    Failure refusedFailure() const;
    // The socket path as the value of an ssh option; throws when ssh can't take it.
    QString controlPathOption() const;

    Host m_host;
    QString m_socket;
    std::unique_ptr<QProcess> m_session;
    // The master close() is ending, until it has ended.
    QPointer<QProcess> m_ending;
    std::optional<QString> m_server;
    std::optional<bool> m_posixRename;
    // Lanes the spread runs going now hold.
    int m_lanesHeld = 0;
    // Last: goes first.
    AwaitGuard m_guard;
};
