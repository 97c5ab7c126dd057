#include "platform/ProgramRunner.h"

#include "platform/Cancellation.h"
#include "platform/ChildSetup.h"
#include "platform/FirstOf.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reaping a killed program; SIGKILL cannot be ignored, so this is only a bound.
constexpr int KillTimeoutMs = 5000;

// The translation context of this file's texts.
struct RunnerMessages {
    Q_DECLARE_TR_FUNCTIONS(ProgramRunner)
};

ProgramRunner::Failure cannotStart(const QString &program, const QString &reason)
{
    return ProgramRunner::Failure(RunnerMessages::tr("Can't start %1: %2").arg(program, reason));
}

} // namespace

void ProgramRunner::prepare(QProcess &process, const Options &options)
{
    if (options.environment)
        process.setProcessEnvironment(*options.environment);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    const int output = options.outputFile;
    if (output >= 0) {
        // No pipes: the child's own set-up puts the file in their place.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    process.setChildProcessModifier([limit = ChildSetup::descriptorLimit(), output] {
        ChildSetup::resetSignals();
        // dup2 is async-signal-safe; the copies do not close on exec, the original does.
        if (output >= 0 && (dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0))
            _exit(127);
        ChildSetup::closeDescriptorsOnExec(limit);
    });
}

namespace {

bool readFully(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

void writeFully(int fd, const void *data, size_t size)
{
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

// QProcess::startDetached leaves the child modifier out (Qt 6.4), so detached programs are
// forked here: twice, so that the program belongs to no one here and is reaped by the
// system. The first child reports the program's process id through a pipe, and the program
// its errno should exec fail; a successful exec closes the pipe.
qint64 spawnDetached(const QString &program, const QStringList &arguments,
                     const ProgramRunner::Options &options)
{
    const QProcessEnvironment environment =
        options.environment.value_or(QProcessEnvironment::systemEnvironment());
    const QString path = ChildSetup::resolveProgram(program, environment);
    if (path.isEmpty())
        throw cannotStart(program, RunnerMessages::tr("the program was not found."));

    // Everything the children need is built before fork: they may not allocate.
    ChildSetup::ExecVectors vectors(path, arguments, environment);
    const QByteArray directory = QFile::encodeName(options.workingDirectory);
    const char *const workingDirectory = directory.isEmpty() ? nullptr : directory.constData();
    const int descriptorLimit = ChildSetup::descriptorLimit();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw cannotStart(program, SystemError::message(errno));
    const pid_t middle = fork();
    if (middle == 0) {
        // Only async-signal-safe calls from here to exec.
        ::close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            ChildSetup::resetSignals();
            const int null = ::open("/dev/null", O_RDWR);
            int error = null < 0 ? errno : 0;
            for (int fd = 0; fd < 3 && !error; ++fd) {
                if (dup2(null, fd) < 0)
                    error = errno;
            }
            if (null > 2)
                ::close(null);
            if (!error && workingDirectory && chdir(workingDirectory) != 0)
                error = errno;
            if (!error) {
                // The report pipe stays open until exec closes it.
                ChildSetup::closeDescriptorsOnExec(descriptorLimit);
                execve(vectors.path(), vectors.argv(), vectors.envp());
                error = errno;
            }
            writeFully(report[1], &error, sizeof error);
            _exit(127);
        }
        const qint64 started = grandchild < 0 ? -qint64(errno) : qint64(grandchild);
        writeFully(report[1], &started, sizeof started);
        _exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (middle < 0) {
        ::close(report[0]);
        throw cannotStart(program, SystemError::message(forkError));
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    qint64 started = 0;
    int execError = 0;
    const bool reported = readFully(report[0], &started, sizeof started);
    const bool failed =
        reported && started > 0 && readFully(report[0], &execError, sizeof execError);
    ::close(report[0]);
    if (!reported)
        throw cannotStart(program, SystemError::message(EPIPE));
    if (started <= 0)
        throw cannotStart(program, SystemError::message(int(-started)));
    if (failed)
        throw cannotStart(program, SystemError::message(execError));
    return started;
}

// Whether the process ended within timeoutMs; false when it had ended already. QCoro's own
// waitForFinished() is a coroutine compiled into its library: awaited from code another
// compiler built, the two disagree on the coroutine's frame and the wait resumes nothing.
QCoro::Task<bool> endedWithin(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        co_return false;
    co_return co_await firstOf(timeoutMs, {SignalOf(&process, &QProcess::finished)}) == 0;
}

// An output past this size is large (more than a pipe holds): see taken().
constexpr qsizetype LargeOutput = 64 * 1024;
// Room for a large output: an allocation this large is always mapped apart by the C library,
// and a mapped one grows in place (the pages are moved, never copied) and has only the pages
// written touched, a pipe's worth at a time. Grown a piece at a time in the common heap
// instead, the output was copied to a new place again and again, megabytes at a time, into
// pages touched for the first time.
constexpr qsizetype LargeOutputRoom = 32 * 1024 * 1024;

// Appends what the program wrote to the channel and was not taken yet to `into`.
void taken(QProcess &process, QProcess::ProcessChannel channel, QByteArray &into)
{
    const QByteArray more = channel == QProcess::StandardOutput ? process.readAllStandardOutput()
                                                                : process.readAllStandardError();
    if (more.isEmpty())
        return;
    if (into.size() + more.size() > LargeOutput && into.capacity() < LargeOutputRoom)
        into.reserve(LargeOutputRoom);
    into.append(more);
}

} // namespace

QCoro::Task<ProgramRunner::Result> ProgramRunner::run(QString program, QStringList arguments,
                                                      Options options)
{
    // Gone with its owner: the run goes on as if it had none.
    const QPointer<const Cancellation> cancellation(options.cancellation);
    if (cancellation)
        cancellation->throwIfCancelled();

    // What the program writes, taken as it comes (declared before the process, which may
    // still hand over output while it goes). Read at the end instead, a large output (a find
    // over a large tree writes megabytes) was copied whole on the caller's thread in one
    // step; taken as it comes, it grows in place a pipe's worth at a time.
    QByteArray output;
    QByteArray errors;
    QProcess process;
    prepare(process, options);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&process, &output] { taken(process, QProcess::StandardOutput, output); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&process, &errors] { taken(process, QProcess::StandardError, errors); });
    if (!options.input)
        process.setStandardInputFile(QProcess::nullDevice());
    // QCoro's waitForStarted() waits out its whole limit when the start fails; the failure
    // is a signal of its own, so the start is whichever of the two comes first.
    const QList<SignalOf> startOutcomes{SignalOf(&process, &QProcess::started),
                                        SignalOf(&process, &QProcess::errorOccurred)};
    QCoro::Task<int> startOutcome = firstOf(options.startTimeoutMs, startOutcomes);
    process.start(program, arguments);
    // Started means it ran, even should it have ended again by the time this resumes.
    constexpr int Started = 0;
    if (co_await std::move(startOutcome) != Started) {
        const QString reason = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            co_await endedWithin(process, KillTimeoutMs);
        }
        throw cannotStart(program, reason);
    }

    // Cancelled: asked to end, then killed. The wait below ends with the program.
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, &process, &QProcess::kill);
    const auto stop = [&process, &killer, grace = options.stopGraceMs] {
        process.terminate();
        killer.start(grace);
    };
    if (cancellation) {
        QObject::connect(cancellation, &Cancellation::cancelled, &process, stop);
        if (cancellation->isCancelled())
            stop();
    }

    if (options.input) {
        process.write(*options.input);
        process.closeWriteChannel();
    }
    const bool finished = co_await endedWithin(process, options.finishTimeoutMs);
    Result result;
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        co_await endedWithin(process, KillTimeoutMs);
        result.timedOut = true;
    }
    killer.stop();
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();

    taken(process, QProcess::StandardOutput, output);
    taken(process, QProcess::StandardError, errors);
    result.output = std::move(output);
    result.errors = std::move(errors);
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    if (!result.timedOut && !result.crashed)
        result.exitCode = process.exitCode();
    co_return result;
}

QCoro::Task<void> ProgramRunner::start(QProcess &process, QString program, QStringList arguments,
                                       Options options)
{
    prepare(process, options);
    const QList<SignalOf> startOutcomes{SignalOf(&process, &QProcess::started),
                                        SignalOf(&process, &QProcess::errorOccurred)};
    QCoro::Task<int> startOutcome = firstOf(options.startTimeoutMs, startOutcomes);
    process.start(program, arguments);
    constexpr int Started = 0;
    if (co_await std::move(startOutcome) == Started)
        co_return;
    const QString reason = process.errorString();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        co_await endedWithin(process, KillTimeoutMs);
    }
    throw cannotStart(program, reason);
}

QCoro::Task<void> ProgramRunner::stop(std::unique_ptr<QProcess> process, int graceMs)
{
    if (!process || process->state() == QProcess::NotRunning)
        co_return;
    const QList<SignalOf> finished{SignalOf(process.get(), &QProcess::finished)};
    process->terminate();
    const int ended = co_await firstOf(graceMs, finished);
    if (ended == 0 || process->state() == QProcess::NotRunning)
        co_return;
    process->kill();
    co_await firstOf(KillTimeoutMs, finished);
}

qint64 ProgramRunner::startDetached(const QString &program, const QStringList &arguments,
                                    const Options &options)
{
    return spawnDetached(program, arguments, options);
}
