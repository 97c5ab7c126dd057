#include "BenchSummary.h"
#include "MainThreadTicks.h"
#include "app/ProductDefaults.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "settings/FilesChoices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>

// Typing into the name filters while hiding is on: 20 keystrokes, each written to
// "filesFilters" as the Files pane does and posted once to the lists, while two file tables
// list 10,000 local rows each (the local list stands for both sides: the lists filter again
// on the post the same way). Between keystrokes the main thread runs as it would while a user
// types (40 ms); after the last one it runs until both tables show their filtered rows.
// Meanwhile a 1 ms timer ticks on the main thread: the longest gap between two ticks is the
// longest time the window would not answer; of the worst, the main thread's own work, its wait
// for a core and the rest, asleep. Goal: no gap over 16 ms that the main thread's own work or a
// wait of the product's own causes.
namespace {

constexpr int Entries = 10000;
constexpr int Keystrokes = 20;
constexpr int TypingMs = 40;
constexpr int TimeoutMs = 120000;

bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
}

// A folder of Entries files: one in four named *.log, the rest *.txt.
QString makeFolder(const QTemporaryDir &dir, const QString &name)
{
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    for (int i = 0; i < Entries; ++i) {
        QFile file(folder + QStringLiteral("/file%1.%2")
                                .arg(i, 5, 10, QLatin1Char('0'))
                                .arg(i % 4 == 0 ? QStringLiteral("log") : QStringLiteral("txt")));
        file.open(QIODevice::WriteOnly);
    }
    return folder;
}

struct Panel {
    LocalBrowser browser;
    FileListModel model;
    FileTable view;

    Panel(const QString &folder, const Defaults &settings)
        : browser(folder, settings), model(&browser), view(&model)
    {
        view.resize(800, 600);
        view.show();
    }
    bool settled(int rows) const { return model.rowCount() == rows && !model.isUpdating(); }
};

void typing(benchmark::State &state)
{
    QTemporaryDir dir;
    Defaults settings(dir.filePath(QStringLiteral("settings.ini")));
    Settings::registerDefaults(settings);
    settings.set(Settings::FilesHideFiltered, true);
    settings.set(Settings::FilesFilters, QString());
    NameFilterPosts posts(settings);
    Panel first(makeFolder(dir, QStringLiteral("one")), settings);
    Panel second(makeFolder(dir, QStringLiteral("two")), settings);
    if (!waitUntil([&] { return first.settled(Entries) && second.settled(Entries); })) {
        state.SkipWithError("the folders were not listed");
        return;
    }
    // Typed one character at a time, 20 in all: every row ending in .log goes.
    const QString typed = QStringLiteral("*.log, nothing-here!");
    int posted = 0;
    const QObject counting;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::nameFiltersChanged, &counting,
                     [&posted] { ++posted; });
    for (auto _ : state) {
        settings.set(Settings::FilesFilters, QString());
        if (!waitUntil([&] { return first.settled(Entries) && second.settled(Entries); })) {
            state.SkipWithError("the lists did not show every row again");
            return;
        }
        posted = 0;
        QElapsedTimer timer;
        MainThreadTicks ticks;
        timer.start();
        for (int i = 1; i <= Keystrokes; ++i) {
            settings.set(Settings::FilesFilters, typed.left(i));
            runFor(TypingMs);
        }
        const int shown = Entries - Entries / 4;
        if (!waitUntil([&] { return first.settled(shown) && second.settled(shown); })) {
            state.SkipWithError("the lists did not filter");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ticks.count(state);
        state.counters["busy_ms"] = ticks.busiest();
        state.counters["posts"] = posted;
    }
}

} // namespace

BENCHMARK(typing)
    ->Name("FilterTyping")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    const std::vector<double> gaps = summary.values("FilterTyping/", "gap_ms");
    const std::vector<double> counts = summary.values("FilterTyping/", "posts");
    const std::vector<double> busy = summary.values("FilterTyping/", "busy_ms");
    std::printf("\n%d keystrokes in the name filters with hiding on, two lists of %d rows: "
                "posts %.0f, longest gap between 1 ms ticks on the main thread %.1f ms median, "
                "worst %.1f ms (%s); the most processor time it used between two ticks %.1f ms "
                "median, worst %.1f ms (goal: at most 16 ms of the main thread's own work or "
                "waits)\n",
                Keystrokes, Entries, counts.empty() ? 0.0 : counts.front(), median(gaps),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()),
                summary.gapParts("FilterTyping/").c_str(), median(busy),
                summary.best("FilterTyping/", "busy_ms"));
    return 0;
}
