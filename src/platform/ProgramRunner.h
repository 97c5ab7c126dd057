#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Cancellation;
class QProcess;

namespace QCoro {
template <typename T> class Task;
}

// The one way short-lived tools are run (ssh -G, op, bw, ...): a QProcess awaited with
// QCoro on the caller's thread, so no thread waits for it. Every wait is bounded, both pipes
// are read as output arrives (much error output cannot stall a program), standard input is
// /dev/null unless input is given, and the child inherits no descriptor of ours beyond 0-2.
// Programs that need a terminal run through PtyProcess instead.
namespace ProgramRunner {

struct Options {
    // Written to the program's standard input, which is then closed. Without it the program
    // reads /dev/null: one that asks a question gets end-of-file and fails at once instead
    // of waiting for an answer that never comes.
    std::optional<QByteArray> input;
    // The program's environment; this process's own when none.
    std::optional<QProcessEnvironment> environment;
    // This process's own when empty.
    QString workingDirectory;
    // Until the program runs (exec done); a start that takes longer fails.
    int startTimeoutMs = 10000;
    // Until it ends, once it runs; then it is killed and the run reported as timed out. A
    // negative limit waits for ever.
    int finishTimeoutMs = 30000;
    // When cancelled while the program runs, it is asked to end (SIGTERM), killed if it is
    // still there after stopGraceMs, and run() throws Cancelled. Must outlive the run, or go
    // with its owner (the run then goes on uncancellable).
    const Cancellation *cancellation = nullptr;
    int stopGraceMs = 2000;
    // A descriptor open for writing (a private file, see OutputFile) that takes the program's
    // standard output and standard error, in the order it writes them, instead of pipes: a
    // program that writes a line at a time runs as fast as into any file, where a pipe would
    // wake a reader for each line. The program gets it as descriptors 1 and 2 only. The
    // result's output and errors are then empty. -1: pipes.
    int outputFile = -1;
};

struct Result {
    QByteArray output;
    QByteArray errors;
    // The exit code of a normal exit; -1 after a crash or a timeout.
    int exitCode = -1;
    // Ended by a signal (a kill at the time limit counts as timedOut instead).
    bool crashed = false;
    bool timedOut = false;

    bool succeeded() const { return !timedOut && !crashed && exitCode == 0; }
};

// The program could not be started: not found, not executable, or no start in time.
class Failure : public ::Failure {
public:
    using ::Failure::Failure;
};

// For a program that outlives one call (a connection's ssh master): gives `process` the
// environment, working directory and child set-up of every run (signals reset, no inherited
// descriptor beyond 0-2). The caller starts it and owns it.
void prepare(QProcess &process, const Options &options = {});

// Starts such a program in `process` (prepared with options' environment and working
// directory; its channels as the caller set them) and returns once it runs, without waiting
// on the thread. Throws Failure when it cannot start within options.startTimeoutMs; nothing
// of it runs on then. The caller owns the process and ends it with stop().
QCoro::Task<void> start(QProcess &process, QString program, QStringList arguments,
                        Options options = {});

// Ends a program that start() started, without waiting on the thread: it is asked to end
// (SIGTERM) and killed when still there after graceMs; the process object goes once the
// program has ended, and the task ends then. Nobody need await it.
QCoro::Task<void> stop(std::unique_ptr<QProcess> process, int graceMs);

// Runs `program` (a path, or a name looked up in PATH) with `arguments`, passed as they are
// (no shell), to its end or to the time limit. Throws Failure when it cannot start, Cancelled
// when cancelled; otherwise the result tells how it ended.
QCoro::Task<Result> run(QString program, QStringList arguments, Options options = {});

// Starts a program that is not waited for and may outlive this process (a request that must
// still go out while the application quits). Only the environment and the working directory
// of `options` apply; its standard input, output and error are /dev/null, and it inherits no
// descriptor of ours either. Returns its process id; throws Failure when it cannot start.
qint64 startDetached(const QString &program, const QStringList &arguments,
                     const Options &options = {});

} // namespace ProgramRunner
