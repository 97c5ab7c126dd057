#pragma once

#include <QByteArrayList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <vector>

// What every child process we fork ourselves gets, whether it runs under a terminal
// (PtyProcess), through QProcess (its child modifier) or detached (the program runner).
//
// Descriptors opened anywhere in this process without close-on-exec (by a library, or by a
// thread racing a fork) must not reach the programs we start: a child would keep sockets and
// pipes of ours open, and with them connections that should end. Every program gets
// standard input, output and error, and nothing else.
namespace ChildSetup {

// `program` as a path: itself when it holds a slash, else looked up in the environment's
// PATH (/usr/bin:/bin when it has none). Empty when not found.
QString resolveProgram(const QString &program, const QProcessEnvironment &environment);

// execve's argument and environment vectors, built before fork: the child may not allocate.
class ExecVectors {
public:
    ExecVectors(const QString &path, const QStringList &arguments,
                const QProcessEnvironment &environment);
    ExecVectors(const ExecVectors &) = delete;
    ExecVectors &operator=(const ExecVectors &) = delete;

    const char *path() const { return m_arguments.first().constData(); }
    char *const *argv() { return m_argv.data(); }
    char *const *envp() { return m_envp.data(); }

private:
    QByteArrayList m_arguments;
    QByteArrayList m_environment;
    std::vector<char *> m_argv;
    std::vector<char *> m_envp;
};

// Taken before fork, where it may still be asked: the descriptor numbers the fallback of
// closeDescriptorsOnExec() has to cover.
int descriptorLimit();

// In the forked child, before exec; async-signal-safe. Marks every descriptor from 3 up
// close-on-exec rather than closing it, so that what the child still needs until exec (the
// pipe that reports a failed exec) keeps working and goes with the exec. `limit` comes from
// descriptorLimit(), for kernels without close_range.
void closeDescriptorsOnExec(int limit) noexcept;

// In the forked child, before exec; async-signal-safe. No signal blocked, every signal's
// default action: what this process ignores (Qt ignores SIGPIPE) or blocks must not carry
// over into the program.
void resetSignals() noexcept;

} // namespace ChildSetup
