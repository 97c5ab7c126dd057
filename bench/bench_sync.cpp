#include "AwaitTask.h"
#include "BareSftp.h"
#include "BenchSummary.h"
#include "InstalledProgram.h"
#include "MainThreadTicks.h"
#include "ProcessRun.h"
#include "ServerOnSshd.h"
#include "SshdFixture.h"
#include "app/ProductDefaults.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "remote/SFTPText.h"
#include "sync/SyncListing.h"
#include "sync/SyncPlan.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

// The parts of sync planning that run on every click of the sheet or once per scan, over a
// tree of 100,000 files in 1,100 folders of which 1% differ: SyncPlan::sides, which filters
// and orders the two trees once per scan, SyncPlan::make from them to the server with
// deleting and three patterns (goal: at most 50 ms), and SyncPlan::serverEntries of the
// find command's output for the same tree (goal: at most 100 ms).
//
// Then the whole planning on the fixture's sshd, with the same tree on disk on both sides (files
// of their sizes, sparse, all of one date): SyncPlan::scanLocal of the local folder and
// the sync listing's entries of the server's over the session's open master, at once as the
// sheet runs them, then SyncPlan::sides and SyncPlan::make to the server with deleting; against
// `rsync -an --delete` of the same two folders over the same master (ssh -S its socket). Five
// pairs, their order alternating. Goal: the planning at most rsync's time. When rsync is
// missing the program installs it (`apt-get install -y rsync`, as root, like the fixture); the
// pairs need root, as the fixture does, and say why when they can't run. While both scans run
// a 1 ms timer ticks on the main thread: the longest gap between two ticks, with the thread's
// own work and its wait for a core in it, is the longest the sheet would not have answered
// (the sheet makes the sides and the plan on the reading pool; here they run in line). Goal:
// no gap over 16 ms of the thread's own work or of a wait of its own.
//
// Every figure is printed.
namespace {

constexpr int Folders = 1100;
constexpr int Files = 100000;

struct Trees {
    SyncTree local;
    SyncTree server;
    QString output;
};

const Trees &trees()
{
    static const Trees made = [] {
        Trees t;
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        for (int f = 0; f < Folders; ++f) {
            const QString folder = QStringLiteral("dir%1/sub%2").arg(f / 100).arg(f);
            SyncEntry entry;
            entry.folder = true;
            entry.size = 4096;
            entry.modified = when;
            t.local.insert(folder, entry);
            t.server.insert(folder, entry);
            if (f % 100 == 0) {
                const QString top = folder.section(QLatin1Char('/'), 0, 0);
                t.local.insert(top, entry);
                t.server.insert(top, entry);
            }
        }
        for (int i = 0; i < Files; ++i) {
            const int f = i % Folders;
            const QString path =
                QStringLiteral("dir%1/sub%2/file%3.txt").arg(f / 100).arg(f).arg(i);
            SyncEntry entry;
            entry.size = 1000 + i % 977;
            entry.modified = when;
            t.local.insert(path, entry);
            // One in a hundred differs: changed here, or only on the server.
            if (i % 100 == 1)
                entry.size += 1;
            if (i % 200 == 3)
                t.local.remove(path);
            t.server.insert(path, entry);
        }
        for (auto it = t.server.cbegin(); it != t.server.cend(); ++it)
            t.output += QStringLiteral("%1\t%2\t%3.0000000000\t644\t1000\t1000\t%4")
                            .arg(it->folder ? "d" : "f")
                            .arg(it->size)
                            .arg(it->modified.toSecsSinceEpoch())
                            .arg(it.key()) +
                        QChar(u'\0');
        return t;
    }();
    return made;
}

QStringList patterns()
{
    return {QStringLiteral("*.log"), QStringLiteral("node_modules"), QStringLiteral("/build")};
}

// Once per scan: filtering and ordering both trees.
void preparing(benchmark::State &state)
{
    const Trees &t = trees();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SyncPlan::Sides sides = SyncPlan::sides(t.local, t.server, patterns());
        const double taken = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(taken / 1e3);
        state.counters["sides_ms"] = taken;
        state.counters["kept"] = double(sides.kept.size());
    }
}

// At each click: the plan from the prepared sides.
void planning(benchmark::State &state)
{
    const Trees &t = trees();
    const SyncPlan::Sides sides = SyncPlan::sides(t.local, t.server, patterns());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SyncPlan plan = SyncPlan::make(sides, SyncDirection::ToServer, true);
        const double taken = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(taken / 1e3);
        state.counters["make_ms"] = taken;
        state.counters["uploads"] = double(plan.upload.size());
        state.counters["removals"] = double(plan.serverRemovals.size());
    }
}

void reading(benchmark::State &state)
{
    const Trees &t = trees();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SyncTree read = SyncPlan::serverEntries(t.output);
        const double taken = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(taken / 1e3);
        state.counters["read_ms"] = taken;
        state.counters["entries"] = double(read.size());
    }
}

// On the fixture's sshd --------------------------------------------------------------------

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The tree of trees() on disk below root: on the local side without the server-only files
// and with the other sizes. Files are sparse; every file and folder has the same date.
bool makeTree(const QString &root, bool local)
{
    static const QString script = QStringLiteral(
        "use strict; my ($root, $local, $folders, $files) = @ARGV; my $t = 1700000000;"
        "mkdir $root or die \"$root: $!\";"
        "my @made;"
        "for my $f (0 .. $folders - 1) { my $top = \"$root/dir\" . int($f / 100);"
        " if ($f % 100 == 0) { mkdir $top or die; push @made, $top }"
        " mkdir \"$top/sub$f\" or die; push @made, \"$top/sub$f\" }"
        "for my $i (0 .. $files - 1) { my $f = $i % $folders;"
        " next if $local && $i % 200 == 3;"
        " my $size = 1000 + $i % 977; $size += 1 if !$local && $i % 100 == 1;"
        " my $path = sprintf(\"%s/dir%d/sub%d/file%d.txt\", $root, int($f / 100), $f, $i);"
        " open(my $h, '>', $path) or die \"$path: $!\"; truncate($h, $size) or die; close($h);"
        " utime($t, $t, $path) or die }"
        "utime($t, $t, $_) or die for reverse(@made), $root;");
    const ProcessRun run = ProcessRun::run(QStringLiteral("perl"),
                                           {QStringLiteral("-e"), script, root,
                                            local ? QStringLiteral("1") : QStringLiteral("0"),
                                            QString::number(Folders), QString::number(Files)},
                                           {}, 600000);
    if (run.exitCode != 0)
        std::fprintf(stderr, "making %s failed: %s\n", qPrintable(root), run.err.constData());
    return run.exitCode == 0;
}

struct Server;
double rsynced(const Server &s, bool itemize, QByteArray *output = nullptr);

struct Server {
    SshdFixture sshd;
    QTemporaryDir sockets{QStringLiteral("/tmp/qm-bench-XXXXXX")};
    QTemporaryDir settingsFolder;
    QTemporaryDir localFolder;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<ServerOnSshd> files;
    QString socket;
    QString rsyncProgram;
    QString error;

    QString local() const { return localFolder.filePath(QStringLiteral("tree")); }
    QString remote() const { return sshd.workDir() + QStringLiteral("/tree"); }

    bool prepare()
    {
        const std::optional<QString> program = installedProgram(QStringLiteral("rsync"));
        if (!program) {
            error = QStringLiteral("rsync is missing and could not be installed");
            return false;
        }
        rsyncProgram = *program;
        if (!sshd.start()) {
            error = sshd.error();
            return false;
        }
        sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        if (!makeTree(local(), true) || !makeTree(remote(), false)) {
            error = QStringLiteral("the trees could not be made");
            return false;
        }
        sshd.giveToTestUser(remote());
        // New inodes written back later would stall whichever run comes then.
        QElapsedTimer flushing;
        flushing.start();
        ProcessRun::run(QStringLiteral("sync"), {}, {}, 600000);
        std::printf("the trees made and written to disk (sync took %.1f ms)\n", ms(flushing));
        defaults =
            std::make_unique<Defaults>(settingsFolder.filePath(QStringLiteral("settings.ini")));
        Settings::registerDefaults(*defaults);
        socket = sockets.filePath(QStringLiteral("files"));
        files = std::make_unique<ServerOnSshd>(sshd.server(QStringLiteral("Bench")), socket,
                                               *defaults, sshd.workDir());
        if (!awaitTask(files->shown().start(), 120000)) {
            error = QStringLiteral("the server's folder did not open: %1")
                        .arg(files->shown().problem().value_or(QString()));
            return false;
        }
        // What rsync sees: the same differences as the plan.
        QByteArray items;
        if (rsynced(*this, true, &items) < 0) {
            error = QStringLiteral("rsync failed");
            return false;
        }
        int sent = 0;
        int deleted = 0;
        for (const QByteArray &line : items.split('\n')) {
            sent += line.startsWith("<f") ? 1 : 0;
            deleted += line.startsWith("*deleting") ? 1 : 0;
        }
        std::printf("rsync -ani --delete: %d files to send, %d to delete\n", sent, deleted);
        // The server's find on its own, the first time (the tree's folders may still be cold).
        QElapsedTimer timer;
        timer.start();
        const QStringList none;
        const SyncTree found = awaitTask(files->sync().found(remote(), none), 600000);
        std::printf("the find route alone, first run: %.1f ms, %lld entries\n", ms(timer),
                    qint64(found.size()));
        return true;
    }
};

std::unique_ptr<Server> made;

Server *server()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        made = std::make_unique<Server>();
        if (!made->prepare()) {
            std::fprintf(stderr, "The fixture server is not ready: %s\n", qPrintable(made->error));
            made.reset();
        }
    }
    return made.get();
}

// The milliseconds at which each part of a planning ended, from its start.
struct Planned {
    double local = 0;
    double remote = 0;
    double sides = 0;
    double make = 0;
    qsizetype uploads = 0;
    qsizetype deletions = 0;
    // The main thread while both scans ran: its longest gap between 1 ms ticks, the most
    // processor time it used between two, and the longest gap less its wait for a core.
    MainThreadTicks::Gap scanGap;
    double scanBusiest = 0;
    double scanHeld = 0;
};

QCoro::Task<SyncTree> timed(QCoro::Task<SyncTree> task, const QElapsedTimer &clock, double *at)
{
    SyncTree tree = co_await std::move(task);
    *at = ms(clock);
    co_return tree;
}

// Both scans at once, as the sheet runs them, then the plan to the server with deleting.
QCoro::Task<Planned> planning(Server &s)
{
    Planned planned;
    QElapsedTimer clock;
    auto ticks = std::make_unique<MainThreadTicks>();
    clock.start();
    const QStringList none;
    QCoro::Task<SyncTree> remote =
        timed(s.files->sync().entries(s.remote()), clock, &planned.remote);
    QCoro::Task<SyncTree> walk = timed(SyncPlan::scanLocal(s.local(), none), clock, &planned.local);
    SyncTree local = co_await std::move(walk);
    SyncTree server = co_await std::move(remote);
    planned.scanGap = ticks->longestGap();
    planned.scanBusiest = ticks->busiest();
    planned.scanHeld = ticks->held();
    ticks.reset();
    const SyncPlan::Sides sides = SyncPlan::sides(std::move(local), std::move(server), none);
    planned.sides = ms(clock);
    const SyncPlan plan = SyncPlan::make(sides, SyncDirection::ToServer, true);
    planned.make = ms(clock);
    planned.uploads = plan.upload.size();
    planned.deletions = plan.deleteOnServer.size();
    co_return planned;
}

// rsync's dry run of the same sync over the session's master: the milliseconds it took, or a
// negative number when it failed. With itemize, the lines it printed.
double rsynced(const Server &s, bool itemize, QByteArray *output)
{
    QStringList shell{OpenSSH::ssh()};
    shell << BareSftp::throughMaster(s.socket);
    QStringList arguments{itemize ? QStringLiteral("-ani") : QStringLiteral("-an"),
                          QStringLiteral("--delete"),
                          QStringLiteral("-e"),
                          shell.join(QLatin1Char(' ')),
                          s.local() + QLatin1Char('/'),
                          SFTP::destination(s.sshd.server()) + QLatin1Char(':') + s.remote() +
                              QLatin1Char('/')};
    QElapsedTimer timer;
    timer.start();
    const ProcessRun run = ProcessRun::run(s.rsyncProgram, arguments, {}, 600000);
    const double taken = ms(timer);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "rsync failed (%d): %s\n", run.exitCode,
                     run.err.right(400).constData());
        return -1;
    }
    if (output)
        *output = run.out;
    return taken;
}

// One pair: the planning and rsync, in an order that alternates from pair to pair.
void againstRsync(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("the fixture server is not ready");
        return;
    }
    static int pair = 0;
    for (auto _ : state) {
        const bool planningFirst = pair++ % 2 == 0;
        Planned planned;
        double bare = 0;
        const auto plan = [&] { planned = awaitTask(planning(*s), 600000); };
        if (planningFirst)
            plan();
        bare = rsynced(*s, false);
        if (!planningFirst)
            plan();
        if (bare < 0 || planned.uploads != Files / 100 || planned.deletions != Files / 200) {
            std::fprintf(stderr, "uploads %lld, deletions %lld\n", qint64(planned.uploads),
                         qint64(planned.deletions));
            state.SkipWithError("the planning or rsync did not see the differences");
            return;
        }
        state.SetIterationTime(planned.make / 1e3);
        state.counters["planning_ms"] = planned.make;
        state.counters["rsync_ms"] = bare;
        state.counters["local_ms"] = planned.local;
        state.counters["server_ms"] = planned.remote;
        state.counters["sides_ms"] = planned.sides - std::max(planned.local, planned.remote);
        state.counters["make_ms"] = planned.make - planned.sides;
        state.counters["first"] = planningFirst ? 0 : 1;
        MainThreadTicks::count(state, planned.scanGap);
        state.counters["busy_ms"] = planned.scanBusiest;
        state.counters["held_ms"] = planned.scanHeld;
    }
}

} // namespace

BENCHMARK(preparing)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(planning)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reading)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(againstRsync)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    trees();
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    // The server's services and the server go while the application is still there.
    made.reset();
    const double prepare = median(summary.values("preparing/", "sides_ms"));
    const double make = median(summary.values("planning/", "make_ms"));
    const double read = median(summary.values("reading/", "read_ms"));
    std::printf("\nIn memory, %d files in %d folders, 1%% differing:\n", Files, Folders);
    std::printf("sides (filter and order once per scan), median of 5: %.1f ms\n", prepare);
    std::printf("make, median of 5: %.1f ms (goal at most 50 ms)\n", make);
    std::printf("serverEntries, median of 5: %.1f ms (goal at most 100 ms)\n", read);

    const std::vector<double> planned = summary.values("againstRsync/", "planning_ms");
    const std::vector<double> bare = summary.values("againstRsync/", "rsync_ms");
    if (planned.empty() || planned.size() != bare.size()) {
        std::printf("\nPlanning against rsync: did not run (see above).\n");
    } else {
        const std::vector<double> local = summary.values("againstRsync/", "local_ms");
        const std::vector<double> remote = summary.values("againstRsync/", "server_ms");
        const std::vector<double> sides = summary.values("againstRsync/", "sides_ms");
        const std::vector<double> plans = summary.values("againstRsync/", "make_ms");
        const std::vector<double> first = summary.values("againstRsync/", "first");
        const std::vector<double> gaps = summary.values("againstRsync/", "gap_ms");
        std::printf("\nOn the fixture: planning (scanLocal and syncEntries at once, then sides and "
                    "make to the server with deleting) against rsync -an --delete over the same "
                    "master:\n");
        for (size_t i = 0; i < planned.size(); ++i)
            std::printf(
                "pair %zu (%s first): planning %.1f ms (scanLocal done at %.1f, syncEntries "
                "at %.1f, then sides %.1f, make %.1f), rsync %.1f ms; longest gap between 1 ms "
                "ticks %.1f ms\n",
                i + 1, first.at(i) > 0 ? "rsync" : "planning", planned.at(i), local.at(i),
                remote.at(i), sides.at(i), plans.at(i), bare.at(i), gaps.at(i));
        const double plannedMedian = median(planned);
        const double bareMedian = median(bare);
        std::printf("planning, median of %zu: %.1f ms; rsync: %.1f ms; ratio %.2f (goal at most "
                    "1)%s\n",
                    planned.size(), plannedMedian, bareMedian, plannedMedian / bareMedian,
                    plannedMedian <= bareMedian ? "" : "  above target");
        const double busiest = summary.best("againstRsync/", "busy_ms");
        const double held = summary.best("againstRsync/", "held_ms");
        std::printf("the main thread during the scans: longest gap between 1 ms ticks %.1f ms "
                    "(%s); its own work between two ticks at most %.1f ms, a gap less its wait "
                    "for a core at most %.1f ms (goal: each at most %.0f ms)%s\n",
                    summary.best("againstRsync/", "gap_ms"),
                    summary.gapParts("againstRsync/").c_str(), busiest, held,
                    MainThreadTicks::LateMs,
                    std::max(busiest, held) <= MainThreadTicks::LateMs ? "" : "  above target");
    }
    return 0;
}
