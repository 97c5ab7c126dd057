// sftp's ssh (sftp -S) for tests that look at a transfer while it runs: it runs /usr/bin/ssh
// with the arguments it is given and passes the bytes between sftp and ssh both ways. While the
// gate's rule file ($QUILLMERE_SFTP_GATE/rule: "up <bytes>", "down <bytes>" or "both <bytes>")
// is there, it passes no more than that many bytes toward the server (up), from it (down) or
// each way (both), and keeps the rest until the file goes: the run stops mid-transfer for as
// long as the test wants, whatever the machine's speed.
//
// It goes on reading what it holds back, so that sftp, rather than stopping in a write to a
// full pipe, waits for the other side's answers as it would for a slow server, and goes on
// redrawing its progress meter meanwhile (about once a second), with the part done.
//
// A run that has passed all it may shows itself by a file named by its process id in
// $QUILLMERE_SFTP_GATE/held. The run ends with sftp: on a hang-up, or when either end goes
// while bytes are held back (which then never arrive), it ends its ssh and itself.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_ended = 0;

void onSignal(int)
{
    g_ended = 1;
}

struct Rule {
    bool present = false;
    bool up = false;
    bool down = false;
    long long bytes = 0;
};

Rule readRule(const std::string &gate)
{
    Rule rule;
    FILE *file = std::fopen((gate + "/rule").c_str(), "r");
    if (!file)
        return rule;
    char ways[8] = {};
    long long bytes = 0;
    if (std::fscanf(file, "%7s %lld", ways, &bytes) == 2) {
        rule.present = true;
        rule.up = std::strcmp(ways, "up") == 0 || std::strcmp(ways, "both") == 0;
        rule.down = std::strcmp(ways, "down") == 0 || std::strcmp(ways, "both") == 0;
        rule.bytes = bytes;
    }
    std::fclose(file);
    return rule;
}

// Bytes on their way from one descriptor to another.
struct Direction {
    int from = -1;
    int to = -1;
    std::string pending;
    long long passed = 0;
    bool fromOpen = true;
    bool toOpen = true;

    void closeFrom()
    {
        if (fromOpen)
            ::close(from);
        fromOpen = false;
    }
    void closeTo()
    {
        if (toOpen)
            ::close(to);
        toOpen = false;
    }
};

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

int main(int, char **argv)
{
    const char *gateVariable = std::getenv("QUILLMERE_SFTP_GATE");
    const std::string gate = gateVariable ? gateVariable : "";
    const std::string heldFile = gate + "/held/" + std::to_string(::getpid());

    int toSsh[2];
    int fromSsh[2];
    if (::pipe(toSsh) != 0 || ::pipe(fromSsh) != 0)
        return 255;
    const pid_t ssh = ::fork();
    if (ssh < 0)
        return 255;
    if (ssh == 0) {
        ::dup2(toSsh[0], 0);
        ::dup2(fromSsh[1], 1);
        for (const int fd : {toSsh[0], toSsh[1], fromSsh[0], fromSsh[1]})
            ::close(fd);
        argv[0] = const_cast<char *>("/usr/bin/ssh");
        ::execv(argv[0], argv);
        ::_exit(255);
    }
    ::close(toSsh[0]);
    ::close(fromSsh[1]);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Direction up;
    up.from = 0;
    up.to = toSsh[1];
    Direction down;
    down.from = fromSsh[0];
    down.to = 1;
    for (const int fd : {0, 1, toSsh[1], fromSsh[0]})
        nonBlocking(fd);
    Direction *both[2] = {&up, &down};

    bool held = false;
    // Cut off: sftp went, or ssh did, while bytes were held back.
    bool cut = false;
    while (!g_ended && !cut && (up.toOpen || down.toOpen)) {
        const Rule rule = gate.empty() ? Rule() : readRule(gate);
        // How much more each way may pass now; -1 for no limit.
        long long allowed[2];
        bool holding = false;
        for (int i = 0; i < 2; ++i) {
            const Direction &d = *both[i];
            allowed[i] = -1;
            if (rule.present && (i == 0 ? rule.up : rule.down)) {
                allowed[i] = std::max(0LL, rule.bytes - d.passed);
                holding =
                    holding || (allowed[i] == 0 && d.toOpen && (d.fromOpen || !d.pending.empty()));
            }
        }
        if (holding != held) {
            held = holding;
            if (held)
                ::close(::open(heldFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
            else
                ::unlink(heldFile.c_str());
        }

        struct pollfd fds[4];
        for (int i = 0; i < 2; ++i) {
            Direction &d = *both[i];
            // A closed end is left out (a negative descriptor).
            fds[2 * i] = {d.fromOpen ? d.from : -1, POLLIN, 0};
            const bool mayWrite = !d.pending.empty() && allowed[i] != 0;
            fds[2 * i + 1] = {d.toOpen ? d.to : -1, short(mayWrite ? POLLOUT : 0), 0};
        }
        // Held, it looks at the rule again every few milliseconds.
        if (::poll(fds, 4, held ? 10 : -1) < 0) {
            if (errno != EINTR)
                cut = true;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            Direction &d = *both[i];
            if (fds[2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = ::read(d.from, buffer, sizeof buffer);
                if (got > 0) {
                    d.pending.append(buffer, size_t(got));
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    d.closeFrom();
                    // Bytes held back from an end that went never arrive.
                    if (!d.pending.empty() && allowed[i] == 0)
                        cut = true;
                }
            }
            bool gone = d.toOpen && (fds[2 * i + 1].revents & (POLLERR | POLLHUP));
            if (fds[2 * i + 1].revents & POLLOUT) {
                size_t size = d.pending.size();
                if (allowed[i] >= 0)
                    size = std::min(size, size_t(allowed[i]));
                const ssize_t put = ::write(d.to, d.pending.data(), size);
                if (put > 0) {
                    d.pending.erase(0, size_t(put));
                    d.passed += put;
                } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                    gone = true;
                }
            }
            // Nothing more can go this way once the receiver has gone.
            if (gone) {
                cut = cut || (allowed[i] == 0 && !d.pending.empty());
                d.pending.clear();
                d.closeTo();
                d.closeFrom();
            }
            // All of one side has gone through: the other end sees its end.
            if (!d.fromOpen && d.pending.empty())
                d.closeTo();
        }
    }
    if (held)
        ::unlink(heldFile.c_str());
    const bool ended = !up.toOpen && !down.toOpen && !g_ended && !cut;
    for (Direction *d : both) {
        d->closeFrom();
        d->closeTo();
    }
    int status = 0;
    // Cut off, ssh goes too (it may wait for bytes that never come); otherwise it ends of
    // itself, having seen the end of its input.
    if (!ended)
        ::kill(ssh, SIGTERM);
    ::waitpid(ssh, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}
