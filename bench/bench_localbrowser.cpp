#include "AwaitTask.h"
#include "BenchSummary.h"
#include "LargeLocalFolder.h"
#include "MainThreadTicks.h"
#include "files/LocalBrowser.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The local list's opening of a large folder: LocalBrowser::open of a folder of 100,000
// entries (one in ten a folder, one in a hundred a link), from the call to the rows in the
// browser, while a 1 ms timer ticks on the main thread (the longest gap between two ticks is
// the longest time the window would not answer; of the worst, the thread's own work, its wait
// for a core and the rest, asleep); and LocalBrowser::read of the same folder,
// the reading alone as it runs off the main thread. Reported, with no goal.
namespace {

constexpr int Entries = LargeLocalFolder::Entries;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void opening(benchmark::State &state)
{
    LargeLocalFolder &f = LargeLocalFolder::shared();
    LocalBrowser browser(f.small, *f.settings);
    for (auto _ : state) {
        if (awaitTask(browser.open(f.small, false)) != true) {
            state.SkipWithError("the small folder can't be opened");
            return;
        }
        QElapsedTimer timer;
        MainThreadTicks ticks;
        timer.start();
        const std::optional<bool> opened = awaitTask(browser.open(f.large, false), 120000);
        const double taken = ms(timer);
        const MainThreadTicks::Gap gap = ticks.longestGap();
        if (opened != true) {
            state.SkipWithError("the large folder can't be opened");
            return;
        }
        state.SetIterationTime(taken / 1e3);
        state.counters["open_ms"] = taken;
        MainThreadTicks::count(state, gap);
        state.counters["rows"] = double(browser.files().size());
    }
}

void reading(benchmark::State &state)
{
    LargeLocalFolder &f = LargeLocalFolder::shared();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Kept past the timing: freeing the rows is not part of reading them.
        const QList<RemoteFile> rows = LocalBrowser::read(f.large);
        const double taken = ms(timer);
        state.SetIterationTime(taken / 1e3);
        state.counters["read_ms"] = taken;
        state.counters["rows"] = double(rows.size());
    }
}

double lowest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(opening)
    ->Name("Open100000")
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(reading)
    ->Name("Read100000")
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    const auto figure = [&summary](const std::string &name, const std::string &counter) {
        const std::vector<double> values = summary.values(name, counter);
        return std::pair<double, double>(lowest(values), median(values));
    };
    const auto [open, openMedian] = figure("Open100000/", "open_ms");
    const auto [gap, gapMedian] = figure("Open100000/", "gap_ms");
    const auto [read, readMedian] = figure("Read100000/", "read_ms");
    std::printf("\nEach figure: best / median of the runs.\n"
                "LocalBrowser::open of %d local entries %.1f / %.1f ms, longest gap between 1 ms "
                "ticks on the main thread %.1f / %.1f ms, worst %.1f ms (%s); LocalBrowser::read "
                "of them alone %.1f / %.1f ms\n",
                Entries, open, openMedian, gap, gapMedian, summary.best("Open100000/", "gap_ms"),
                summary.gapParts("Open100000/").c_str(), read, readMedian);
    LargeLocalFolder::release();
    return 0;
}
