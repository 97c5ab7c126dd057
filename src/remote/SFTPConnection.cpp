#include "remote/SFTPConnection.h"

#include "platform/Cancellation.h"
#include "platform/ControlMasters.h"
#include "platform/FirstOf.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"
#include "remote/Askpass.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPRun.h"
#include "remote/SFTPText.h"
#include "remote/SpreadBatch.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The master is looked for this often while it logs in.
constexpr int SocketPollMs = 100;
// Until the master runs (exec done).
constexpr int StartTimeoutMs = 10000;
// A master that does not answer `-O check` in this time counts as gone.
constexpr int CheckTimeoutMs = 5000;
// Ending the master: asked first, then killed.
constexpr int StopGraceMs = 1000;
// Until a master being ended has gone (asked, then killed and reaped).
constexpr int EndedTimeoutMs = StopGraceMs + 5000;
// sftp and ssh end with this status on a fatal error, such as a lost connection.
constexpr int FatalStatus = 255;
// How long a master may take to end after its sftp lost the connection.
constexpr int MasterEndGraceMs = 2000;

// Where sftp-server may be on a server, in order of preference; files as root run it
// through sudo.
const QStringList &sftpServerPaths()
{
    static const QStringList paths{
        QStringLiteral("/usr/lib/openssh/sftp-server"),
        QStringLiteral("/usr/libexec/openssh/sftp-server"),
        QStringLiteral("/usr/lib/ssh/sftp-server"),
        QStringLiteral("/usr/libexec/sftp-server"),
        QStringLiteral("/usr/lib/sftp-server"),
        QStringLiteral("/usr/local/libexec/sftp-server"),
    };
    return paths;
}

// ssh prints this when the server refuses one more session on a connection (its
// MaxSessions counts the master's every channel).
constexpr QLatin1StringView SessionRefused("Session open refused by peer");

// Outputs at least this large are decoded, and joined, off the main thread: a listing of
// 100,000 entries is several megabytes, and so is what the lanes of a transfer of thousands
// of files print together.
constexpr qsizetype OffThreadBytes = 256 * 1024;

// What make returns, made on the reading pool when it works on bytes of at least
// OffThreadBytes, so that the window keeps answering meanwhile.
template <typename Make> QCoro::Task<QString> madeOffThreadIfLarge(qsizetype bytes, Make make)
{
    if (bytes < OffThreadBytes)
        co_return make();
    QFuture<QString> making = QtConcurrent::run(&readingPool(), std::move(make));
    co_return co_await making;
}

// The text of a remote output.
QCoro::Task<QString> decoded(QByteArray output)
{
    return madeOffThreadIfLarge(output.size(), [output] { return RemoteText::decode(output); });
}

// The texts one after another.
QCoro::Task<QString> concatenated(QStringList texts)
{
    qsizetype size = 0;
    for (const QString &text : std::as_const(texts))
        size += text.size();
    return madeOffThreadIfLarge(size * qsizetype(sizeof(QChar)),
                                [texts] { return texts.join(QString()); });
}

// Batches of at least this many lines are made and written off the main thread.
constexpr qsizetype BatchOffThreadLines = 1000;

// Writes the batch file of the commands (each already quoted) at path, a new private file
// that lives as long as the run; none when written, else why not. It needs no trip to the
// disk, which would stall behind the transfers' own writes.
std::optional<QString> writtenBatch(const QStringList &commands, const QString &path)
{
    // sftp cuts a longer line and runs the rest as a command of its own.
    QByteArray batch;
    for (const QString &command : commands) {
        const QByteArray line = RemoteText::encode(command);
        if (line.size() > SFTPConnection::maxBatchLineBytes)
            return SFTPConnection::tooLong();
        batch += line;
        batch += '\n';
    }
    if (commands.isEmpty())
        batch = QByteArrayLiteral("\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    const bool written = file.write(batch) == batch.size() && file.flush();
    file.close();
    if (!written)
        return file.errorString();
    return std::nullopt;
}

// A master started by connect() and not yet handed to the connection: ended (without
// waiting for it) should connect() end before.
class PendingMaster {
public:
    PendingMaster() : m_process(std::make_unique<QProcess>()) {}
    ~PendingMaster()
    {
        if (m_process)
            ProgramRunner::stop(std::move(m_process), StopGraceMs);
    }
    PendingMaster(const PendingMaster &) = delete;
    PendingMaster &operator=(const PendingMaster &) = delete;

    QProcess &process() { return *m_process; }
    std::unique_ptr<QProcess> take() { return std::move(m_process); }

private:
    std::unique_ptr<QProcess> m_process;
};

// The batch files of the runs under way, by path.
QSet<QString> &batchFiles()
{
    QM_ASSERT_MAIN_THREAD();
    static QSet<QString> paths;
    return paths;
}

// A run's batch file: deleted when the scope ends, however it ends, or at quit by
// SFTPConnection::removeBatchFiles(), whichever comes first.
class BatchFile {
public:
    explicit BatchFile(QString path) : m_path(std::move(path)) { batchFiles().insert(m_path); }
    ~BatchFile()
    {
        // Removing a file may wait for the disk (where freed blocks are discarded at once, an
        // unlink takes tens of milliseconds): not on the window's thread. The file stays
        // listed until it is gone, so that a quit meanwhile removes it all the same.
        const QString path = m_path;
        QtConcurrent::run(&readingPool(), [path] {
            QFile::remove(path);
        }).then(QCoreApplication::instance(), [path] { batchFiles().remove(path); });
    }
    BatchFile(const BatchFile &) = delete;
    BatchFile &operator=(const BatchFile &) = delete;

private:
    QString m_path;
};

} // namespace

SFTPConnection::SFTPConnection(const Host &host, const QString &socket, QObject *parent)
    : QObject(parent), m_host(host), m_socket(socket)
{
}

SFTPConnection::~SFTPConnection()
{
    close();
}

QString SFTPConnection::label(const Host &host)
{
    return host.name.isEmpty() ? host.address : host.name;
}

bool SFTPConnection::isRunning() const
{
    return m_session && m_session->state() != QProcess::NotRunning;
}

RemoteFailure SFTPConnection::closedFailure() const
{
    return Failure(tr("The connection to %1 was closed.").arg(label(m_host)),
                   Failure::Kind::Closed);
}

RemoteFailure SFTPConnection::refusedFailure() const
{
    return Failure(tr("%1 refused one more session on this connection: too many are open at "
                      "once (MaxSessions).")
                       .arg(label(m_host)),
                   Failure::Kind::SessionRefused);
}

QString SFTPConnection::controlPathOption() const
{
    const std::optional<QString> value = OpenSSH::pathOption(m_socket);
    if (!value || !OpenSSH::controlPathError(m_socket).isEmpty())
        throw Failure(OpenSSH::controlPathError(m_socket));
    return QStringLiteral("ControlPath=") + *value;
}

QCoro::Task<void> SFTPConnection::connect(int keepAlive, const Cancellation *cancellation)
{
    const QPointer<const Cancellation> cancel(cancellation);
    close();
    m_posixRename.reset();
    controlPathOption(); // throws when ssh can't use the socket path
    // The master this connection ran before ends first: its socket is not the new one's.
    co_await ended();
    co_await m_guard(removeStaleSocket());
    if (cancel)
        cancel->throwIfCancelled();
    // A master that a terminal of the window is making is waited for: started now, this one
    // would race it. After the wait this one starts all the same, as it needs a master.
    co_await m_guard(ControlMasters::turn(m_socket, this, ControlMasters::WaitMs, cancel));

    QStringList arguments = m_host.sshOptions(keepAlive);
    arguments << Host::shared(m_socket);
    arguments << QStringLiteral("-o") << QStringLiteral("ConnectTimeout=20") << QStringLiteral("-o")
              << QStringLiteral("BatchMode=no") << QStringLiteral("-o")
              << QStringLiteral("RemoteCommand=none") << QStringLiteral("-T")
              << QStringLiteral("-s") << QStringLiteral("--") << m_host.destination()
              << QStringLiteral("sftp");

    // ssh asks its questions through this program's askpass mode, which names the server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString askpass = OpenSSH::askpass();
    if (askpass.isEmpty())
        environment.remove(QStringLiteral("SSH_ASKPASS"));
    else
        environment.insert(QStringLiteral("SSH_ASKPASS"), askpass);
    environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    environment.insert(QStringLiteral("QUILLMERE_ASKPASS"), label(m_host));

    // The log holds ssh's complaints while it logs in; a fresh one for each master.
    QFile::remove(logPath());
    {
        QFile log(logPath());
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Failure(tr("Can't write %1: %2").arg(logPath(), log.errorString()));
    }

    PendingMaster master;
    ProgramRunner::Options options;
    options.environment = environment;
    options.startTimeoutMs = StartTimeoutMs;
    master.process().setStandardOutputFile(QProcess::nullDevice());
    master.process().setStandardErrorFile(logPath(), QIODevice::Append);
    // Standard input stays a pipe that is never written: the master's sftp channel stays
    // open while this end is held, and ends with it.
    std::optional<QString> unstarted;
    try {
        co_await m_guard(
            ProgramRunner::start(master.process(), OpenSSH::ssh(), arguments, std::move(options)));
    } catch (const ProgramRunner::Failure &failure) {
        unstarted = failure.message();
    }
    if (unstarted) {
        QFile::remove(logPath());
        throw Failure(*unstarted);
    }
    m_session = master.take();

    for (;;) {
        if (QFileInfo::exists(m_socket)) {
            ControlMasters::release(m_socket, this);
            QFile::remove(logPath());
            m_server.reset();
            if (m_host.filesAsRoot)
                m_server = co_await rootServer();
            co_return;
        }
        if (!isRunning())
            break;
        if (cancel && cancel->isCancelled()) {
            close();
            throw Cancelled();
        }
        QList<SignalOf> wake{SignalOf(m_session.get(), &QProcess::finished)};
        if (cancel)
            wake << SignalOf(cancel.data(), &Cancellation::cancelled);
        co_await m_guard(firstOf(SocketPollMs, wake));
    }

    // ssh ended without a socket: its last complaint says why.
    QString log;
    QFile logFile(logPath());
    if (logFile.open(QIODevice::ReadOnly))
        log = QString::fromUtf8(logFile.readAll());
    close();
    // ssh goes on without an answer and ends with its own complaint: the reason is that no
    // question could be shown.
    if (Askpass::saidNoDisplay(log))
        throw Failure(Askpass::noDisplayMessage(label(m_host)));
    throw Failure(SFTP::failure(log).value_or(tr("Couldn't connect to %1.").arg(label(m_host))));
}

QCoro::Task<void> SFTPConnection::removeStaleSocket()
{
    if (!QFileInfo::exists(m_socket))
        co_return;
    QStringList arguments{QStringLiteral("-O"), QStringLiteral("check"), QStringLiteral("-o")};
    arguments << controlPathOption() << QStringLiteral("--") << m_host.destination();
    ProgramRunner::Options options;
    options.finishTimeoutMs = CheckTimeoutMs;
    bool alive = false;
    try {
        const ProgramRunner::Result result =
            co_await m_guard(ProgramRunner::run(OpenSSH::ssh(), arguments, options));
        alive = result.succeeded();
    } catch (const ProgramRunner::Failure &failure) {
        qCInfo(lcFiles).noquote() << "Can't check the control socket:" << failure.message();
    }
    if (!alive)
        QFile::remove(m_socket);
}

QCoro::Task<QString> SFTPConnection::rootServer()
{
    const QString name = label(m_host);
    const QString script = QStringLiteral("for p in ") + sftpServerPaths().join(QLatin1Char(' ')) +
                           QStringLiteral("; do if [ -x \"$p\" ]; then echo \"$p\"; exit 0; fi; "
                                          "done; exit 1");
    const ShellResult found = co_await runShell(script, nullptr);
    const QString path = QString::fromUtf8(found.output).trimmed();
    // The path becomes part of the command sftp runs: only one the script may print counts.
    if (found.status != 0 || !sftpServerPaths().contains(path))
        throw Failure(
            tr("Quillmere couldn't find sftp-server on %1, which Files as root needs.").arg(name));
    const ShellResult sudo = co_await runShell(QStringLiteral("sudo -n true"), nullptr);
    // The shell's "command not found".
    constexpr int NotFound = 127;
    if (sudo.status == NotFound)
        throw Failure(tr("%1 has no sudo, so the files can't be root's. Turn off Files as root, "
                         "or install sudo there.")
                          .arg(name));
    if (sudo.status != 0)
        throw Failure(tr("sudo asks for a password on %1, so the files can't be root's. Turn off "
                         "Files as root, or allow this user sudo without a password "
                         "(NOPASSWD).")
                          .arg(name));
    co_return QStringLiteral("sudo -n ") + path;
}

QCoro::Task<SFTPConnection::ShellResult> SFTPConnection::runShell(QString script,
                                                                  const Cancellation *cancellation)
{
    if (!isRunning())
        throw closedFailure();
    QStringList arguments{QStringLiteral("-o")};
    arguments << controlPathOption() << QStringLiteral("-o") << QStringLiteral("ControlMaster=no")
              << QStringLiteral("-o") << QStringLiteral("ProxyCommand=false")
              << QStringLiteral("-o") << QStringLiteral("RemoteCommand=none")
              << QStringLiteral("-T") << QStringLiteral("--") << m_host.destination()
              << QStringLiteral("sh");
    // One group whose commands read the null device rather than the rest of the script; the
    // shell exits after it.
    ProgramRunner::Options options;
    options.input = QByteArrayLiteral("{\n") + RemoteText::encode(script) +
                    QByteArrayLiteral("\n} </dev/null\nexit\n");
    options.finishTimeoutMs = -1;
    options.cancellation = cancellation;
    const ProgramRunner::Result result =
        co_await m_guard(ProgramRunner::run(OpenSSH::ssh(), arguments, options));
    co_return ShellResult{result.exitCode, result.output, result.errors};
}

QCoro::Task<QString> SFTPConnection::shell(QString script, const Cancellation *cancellation)
{
    const ShellResult result = co_await runShell(std::move(script), cancellation);
    if (result.status != 0) {
        const QString errors = QString::fromUtf8(result.errors);
        if (errors.contains(SessionRefused))
            throw refusedFailure();
        throw Failure(errors.trimmed());
    }
    QByteArray output = result.output;
    if (output.endsWith('\n'))
        output.chop(1);
    co_return co_await decoded(output);
}

QCoro::Task<QString> SFTPConnection::run(QStringList commands, std::optional<int> limit,
                                         ProgressCallback progress,
                                         const Cancellation *cancellation)
{
    // Under a limit the lanes would each take all of it.
    const int free = Lanes - m_lanesHeld;
    std::unique_ptr<LanesHeld> held;
    std::optional<SpreadBatch> parts;
    if (!limit && free >= 2 && commands.contains(SFTPBatch::UnitMark)) {
        // Taken before the first await, so that a run that starts meanwhile finds them taken.
        held = std::make_unique<LanesHeld>(this, free);
        if (commands.size() < BatchOffThreadLines) {
            parts = SpreadBatch::of(commands, free);
        } else {
            // A merge of a large tree is thousands of units: dealt out on the reading pool.
            QFuture<std::optional<SpreadBatch>> dealing = QtConcurrent::run(
                &readingPool(), [commands, free] { return SpreadBatch::of(commands, free); });
            parts = co_await m_guard.awaited<std::optional<SpreadBatch>>(std::move(dealing));
        }
    }
    if (!parts) {
        held.reset();
        QString text = co_await m_guard(
            batch(SpreadBatch::whole(commands), limit, std::move(progress), cancellation, false));
        co_return text;
    }
    held->keep(int(parts->lanes.size()));
    QString text = co_await m_guard(
        spread(std::move(*parts), std::move(held), std::move(progress), cancellation));
    co_return text;
}

namespace {

// How one lane ended: what sftp printed, or its failure.
struct LaneEnd {
    QString text;
    std::exception_ptr failure;
    bool refused = false;
};

QCoro::Task<LaneEnd> laneEnd(QCoro::Task<QString> run)
{
    LaneEnd end;
    try {
        QString text = co_await std::move(run);
        end.text = std::move(text);
    } catch (const RemoteFailure &failure) {
        end.failure = std::current_exception();
        end.refused = failure.kind() == RemoteFailure::Kind::SessionRefused;
    } catch (...) {
        end.failure = std::current_exception();
    }
    co_return end;
}

} // namespace

SFTPConnection::LanesHeld::LanesHeld(SFTPConnection *connection, int count)
    : m_connection(connection), m_count(count)
{
    m_connection->m_lanesHeld += m_count;
}

SFTPConnection::LanesHeld::~LanesHeld()
{
    keep(0);
}

void SFTPConnection::LanesHeld::keep(int count)
{
    if (m_connection)
        m_connection->m_lanesHeld -= m_count - count;
    m_count = count;
}

QCoro::Task<QString> SFTPConnection::spread(SpreadBatch parts, std::unique_ptr<LanesHeld> held,
                                            ProgressCallback progress,
                                            const Cancellation *cancellation)
{
    // What each part printed, in order.
    QStringList texts;
    if (!parts.before.isEmpty()) {
        QString before = co_await m_guard(
            batch(parts.part(parts.before), std::nullopt, progress, cancellation, false));
        texts.append(std::move(before));
    }
    // All lanes start before the first is awaited; each is awaited to its end, so that
    // nothing of the run goes on after it returns.
    std::vector<QCoro::Task<LaneEnd>> going;
    going.reserve(size_t(parts.lanes.size()));
    for (const QStringList &lane : std::as_const(parts.lanes))
        going.push_back(
            laneEnd(batch(parts.part(lane), std::nullopt, progress, cancellation, false)));
    std::exception_ptr failure;
    QStringList refused;
    bool anyRan = false;
    for (qsizetype lane = 0; lane < qsizetype(going.size()); ++lane) {
        LaneEnd end = co_await m_guard(std::move(going[size_t(lane)]));
        texts.append(std::move(end.text));
        if (end.refused)
            refused.append(parts.lanes.at(lane));
        else if (end.failure && !failure)
            failure = end.failure;
        anyRan = anyRan || !end.refused;
    }
    if (failure)
        std::rethrow_exception(failure);
    // What the server had no session for goes now, in one session after the others; when
    // nothing of the run has gone yet, the run is refused as a whole, and may wait for a
    // session as any other.
    if (!refused.isEmpty()) {
        if (!anyRan && parts.before.isEmpty())
            throw refusedFailure();
        QString late = co_await m_guard(laterPart(parts.part(refused), progress, cancellation));
        texts.append(std::move(late));
    }
    if (!parts.after.isEmpty()) {
        QString after =
            co_await m_guard(laterPart(parts.part(parts.after), progress, cancellation));
        texts.append(std::move(after));
    }
    QString text = co_await m_guard(concatenated(std::move(texts)));
    co_return text;
}

QCoro::Task<QString> SFTPConnection::laterPart(QStringList lines, ProgressCallback progress,
                                               const Cancellation *cancellation)
{
    // Refused now, the run fails as any other: part of its work is done, and only a fresh look
    // at what is there can tell what is left, where running it again would start over.
    LaneEnd end = co_await m_guard(
        laneEnd(batch(std::move(lines), std::nullopt, progress, cancellation, false)));
    if (end.refused)
        throw Failure(refusedFailure().message());
    if (end.failure)
        std::rethrow_exception(end.failure);
    co_return end.text;
}

QCoro::Task<bool> SFTPConnection::posixRename()
{
    if (m_posixRename)
        co_return *m_posixRename;
    // sftp names the server's extensions only in its debug output.
    // In a variable: g++ 12 may destroy a temporary of an awaited expression twice.
    const QStringList none;
    const ProgressCallback unreported;
    const QString text = co_await batch(none, std::nullopt, unreported, nullptr, true);
    m_posixRename = text.contains(QStringLiteral("extension \"posix-rename@openssh.com\""));
    co_return *m_posixRename;
}

QCoro::Task<QList<SFTP::Listing>> SFTPConnection::listings(QStringList commands,
                                                           const Cancellation *cancellation)
{
    // Dates are read against the time the listing started.
    const auto reader = std::make_shared<SFTP::ListingsReader>(
        commands, SFTP::ListingsReader::LineEnds::File, QDateTime::currentDateTime(),
        QTimeZone::systemTimeZone());
    co_await m_guard(batch(commands, std::nullopt, {}, cancellation, false,
                           [reader](QByteArrayView bytes) { reader->add(bytes); }));
    // Little is left: the last line at most.
    co_return reader->finish();
}

QCoro::Task<QString> SFTPConnection::batch(QStringList commands, std::optional<int> limit,
                                           ProgressCallback progress,
                                           const Cancellation *cancellation, bool verbose,
                                           OutputReader reader)
{
    const QPointer<const Cancellation> cancel(cancellation);
    if (!isRunning())
        throw closedFailure();
    const QString controlPath = controlPathOption();

    const QString batchPath = m_socket + QLatin1Char('-') +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    const BatchFile removeBatch(batchPath);
    std::optional<QString> unwritten;
    if (commands.size() < BatchOffThreadLines) {
        unwritten = writtenBatch(commands, batchPath);
    } else {
        // A merge of a large tree is thousands of lines: made and written on the reading pool,
        // so that the window keeps answering meanwhile.
        QFuture<std::optional<QString>> writing = QtConcurrent::run(
            &readingPool(), [commands, batchPath] { return writtenBatch(commands, batchPath); });
        unwritten = co_await m_guard.awaited<std::optional<QString>>(std::move(writing));
    }
    if (unwritten)
        throw Failure(*unwritten);

    // With LC_ALL set (to C, say) sftp escapes every byte outside ASCII; dates in listings
    // are read in the C locale's English.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_TIME"), QStringLiteral("C"));

    QStringList arguments{QStringLiteral("-o")};
    arguments << controlPath << QStringLiteral("-o") << QStringLiteral("ControlMaster=no")
              << QStringLiteral("-o") << QStringLiteral("ProxyCommand=false")
              << QStringLiteral("-o") << QStringLiteral("RemoteCommand=none")
              << QStringLiteral("-b") << batchPath;
    if (m_server)
        arguments << QStringLiteral("-s") << *m_server;
    if (limit)
        arguments << QStringLiteral("-l") << QString::number(*limit);
    if (verbose)
        arguments << QStringLiteral("-vv");
    arguments << QStringLiteral("--") << SFTP::destination(m_host);

    // A reader needs no terminal: sftp writes into a private file beside the batch file.
    auto sftpRun = reader ? std::make_shared<SFTPRun>(std::move(reader), QFileInfo(m_socket).path())
                          : std::make_shared<SFTPRun>(std::move(progress));
    QMetaObject::Connection onCancel;
    if (cancel) {
        // Not holding the run: the run goes where this batch lets go of it.
        onCancel = QObject::connect(cancel.data(), &Cancellation::cancelled, this,
                                    [run = std::weak_ptr<SFTPRun>(sftpRun)] {
                                        if (const std::shared_ptr<SFTPRun> going = run.lock())
                                            going->cancel();
                                    });
        if (cancel->isCancelled())
            sftpRun->cancel();
    }
    const SFTPRun::Outcome outcome = co_await m_guard.awaited<SFTPRun::Outcome>(
        sftpRun->run(OpenSSH::sftp(), arguments, environment));
    QObject::disconnect(onCancel);
    // Its end waits for its thread to stop, which on a busy machine waits for a core: not on
    // the main thread.
    freedOffThread(std::move(sftpRun));

    if (cancel && cancel->isCancelled())
        throw Cancelled();
    const QString text = co_await m_guard(decoded(outcome.output));
    if (outcome.status == 0)
        co_return text;
    // A master that went away ends sftp too, with a fatal error or by a signal, and the
    // master's own end may come a moment later: give it that moment before telling a lost
    // connection from a command that failed.
    if ((!outcome.status || *outcome.status == FatalStatus) && isRunning()) {
        QList<SignalOf> masterEnd{SignalOf(m_session.get(), &QProcess::finished)};
        co_await m_guard(firstOf(MasterEndGraceMs, masterEnd));
    }
    if (!isRunning())
        throw closedFailure();
    if (text.contains(SessionRefused))
        throw refusedFailure();
    throw Failure(SFTP::failure(text).value_or(tr("sftp stopped with an error.")));
}

QCoro::Task<void> SFTPConnection::ended()
{
    if (!m_ending)
        co_return;
    const QList<SignalOf> gone{SignalOf(m_ending.data(), &QObject::destroyed)};
    co_await m_guard(firstOf(EndedTimeoutMs, gone));
}

void SFTPConnection::close()
{
    // A master that never listened lets whoever waits for it go on.
    ControlMasters::release(m_socket, this);
    if (m_session) {
        m_ending = m_session.get();
        ProgramRunner::stop(std::move(m_session), StopGraceMs);
    }
    QFile::remove(logPath());
}

void SFTPConnection::removeBatchFiles()
{
    for (const QString &path : std::as_const(batchFiles()))
        QFile::remove(path);
    batchFiles().clear();
}

bool SFTPConnection::fits(const QString &command)
{
    return RemoteText::encode(command).size() <= maxBatchLineBytes;
}

QString SFTPConnection::tooLong()
{
    return tr("Quillmere can't handle a path this long.");
}
