/*
 * Prepares a program start in two phases. Before fork, the parent resolves the path, builds the
 * exec vectors and takes the descriptor limit. After fork, the child only makes system calls with
 * those ready values.
 */
#include "platform/ChildSetup.h"

#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace {
// Past this the fallback loop would take noticeable time for every start.
constexpr int MaxLoopLimit = 65536;
} // namespace

QString ChildSetup::resolveProgram(const QString &program, const QProcessEnvironment &environment)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    // Empty parts, which a shell would take as the current directory, are dropped.
    const QStringList path =
        environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"))
            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, path);
}

ChildSetup::ExecVectors::ExecVectors(const QString &path, const QStringList &arguments,
                                     const QProcessEnvironment &environment)
{
    m_arguments << QFile::encodeName(path);
    for (const QString &argument : arguments)
        m_arguments << argument.toLocal8Bit();
    // The pointers lead into the list's own buffers, so they last only as long as this object.
    for (QByteArray &argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    for (const QString &entry : environment.toStringList())
        m_environment << entry.toLocal8Bit();
    for (QByteArray &entry : m_environment)
        m_envp.push_back(entry.data());
    m_envp.push_back(nullptr);
}

int ChildSetup::descriptorLimit()
{
    struct rlimit limit {};
    // An unlimited soft limit is a huge number and ends at the cap too; 1024 comes back as 1024.
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < MaxLoopLimit
               ? int(limit.rlim_cur)
               : MaxLoopLimit;
}

void ChildSetup::closeDescriptorsOnExec(int limit) noexcept
{
    // Any failure, such as a kernel that knows the call but not this flag, falls through to the
    // loop.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // A number with no open descriptor fails with EBADF, which does no harm.
    for (int fd = 3; fd < limit; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void ChildSetup::resetSignals() noexcept
{
    // Defaults first, then unblock: a signal that arrives in between finds no handler of the
    // parent's (a vforked child still shares the parent's memory).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        // The kernel lets no one change these two.
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
