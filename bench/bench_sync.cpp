#include "BenchSummary.h"
#include "sync/SyncPlan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

// The parts of sync planning that run on every click of the sheet or once per scan, over a
// tree of 100,000 files in 1,100 folders of which 1% differ: SyncPlan::sides, which filters
// and orders the two trees once per scan, SyncPlan::make from them to the server with
// deleting and three patterns (goal: at most 50 ms), and SyncPlan::serverEntries of the
// find command's output for the same tree (goal: at most 100 ms). Each figure is printed.
namespace {

constexpr int Folders = 1100;
constexpr int Files = 100000;

struct Trees {
    SyncTree mac;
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
            t.mac.insert(folder, entry);
            t.server.insert(folder, entry);
            if (f % 100 == 0) {
                const QString top = folder.section(QLatin1Char('/'), 0, 0);
                t.mac.insert(top, entry);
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
            t.mac.insert(path, entry);
            // One in a hundred differs: changed here, or only on the server.
            if (i % 100 == 1)
                entry.size += 1;
            if (i % 200 == 3)
                t.mac.remove(path);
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
        const SyncPlan::Sides sides = SyncPlan::sides(t.mac, t.server, patterns());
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
    const SyncPlan::Sides sides = SyncPlan::sides(t.mac, t.server, patterns());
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

} // namespace

BENCHMARK(preparing)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(planning)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reading)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    trees();
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    const double prepare = median(summary.values("preparing/", "sides_ms"));
    const double make = median(summary.values("planning/", "make_ms"));
    const double read = median(summary.values("reading/", "read_ms"));
    std::printf("sides (filter and order once per scan), median of 5: %.1f ms\n", prepare);
    std::printf("make, median of 5: %.1f ms (goal at most 50 ms)\n", make);
    std::printf("serverEntries, median of 5: %.1f ms (goal at most 100 ms)\n", read);
    return 0;
}
