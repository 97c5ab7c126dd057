#include "AwaitTask.h"
#include "BareSftp.h"
#include "BenchSummary.h"
#include "LargeLocalFolder.h"
#include "MainThreadTicks.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "ThreadClocks.h"
#include "TreeCpu.h"
#include "app/ProductDefaults.h"
#include "files/FileBrowser.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "files/ui/ColumnFit.h"
#include "files/ui/FileTable.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelMarks.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/PtyProcess.h"
#include "platform/Shell.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The file table with a folder of 100,000 entries (one in ten a folder, one in a hundred a
// link), offscreen.
//
// Opening: FileBrowser::open of the folder on the fixture's sshd until its rows are in the
// table's model and the table is laid out, against the same sftp batch (cd, pwd, ls -lan) run
// bare over the same master with its output going into a file, pair by pair in the same run
// (their order alternates). Goal: the opening at most 1.15 times the bare batch at the median.
// Printed beside them: the processor time each took, everywhere (client, master and server),
// and of the opening's the share of this process alone (all its threads), and, not paired, the same
// batch bare on a pseudo terminal.
//
// Re-sorting: a click on the Size header until the table shows the new order. Printed.
//
// The local list: LocalBrowser::open of 100,000 local entries until the rows are in the
// table's model and the table is laid out, then of the same folder again (as the path bar or a
// favourite opens the folder shown), and then of the empty folder beside them until the table
// shows it (the large list let go of). Printed.
//
// Compare marks: with the server's large folder beside the local one and "filesCompare"
// switched off and on, the marks of both lists computed off the main thread until they are
// in, in one change, and drawn by both tables as the panel applies them. Printed.
//
// Meanwhile a 1 ms timer ticks on the main thread: the longest gap between two ticks is the
// longest time the window would not answer, during the opening, a fit of the columns to their
// contents (the header menu's command) and a filter keystroke; of the worst, the main thread's
// own work, its wait for a core and the rest, asleep. Goal: no gap over 16 ms that the main
// thread's own work or a wait of the product's own causes.
namespace {

constexpr int Entries = 100000;
constexpr int TimeoutMs = 120000;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until done() holds; false when it did not in time.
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

// The table laid out for its rows and drawn once, as a window shows it.
void layOut(FileTable &table)
{
    // indexAt runs the layout the view has pending.
    table.indexAt(QPoint(1, 1));
    table.viewport()->repaint();
}

// A table over a model of a source, offscreen and shown.
struct Table {
    FileListModel model;
    FileTable view;

    explicit Table(FileSource *source) : model(source), view(&model)
    {
        view.resize(1000, 700);
        view.show();
    }

    // Back to how a new table shows a folder: by name, no filter. Benchmarks run in a random
    // order and share the server's table; each starts from this, so that none finds the filter
    // or the order another one left.
    void plain()
    {
        view.sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
        model.setFilter(QString());
    }

    // The model holds the rows, in the order and with the filter asked for, and the table
    // shows them.
    bool shows(qsizetype rows)
    {
        if (!waitUntil([this, rows] { return model.rowCount() == rows && !model.isUpdating(); }))
            return false;
        layOut(view);
        return true;
    }
};

// The fixture's server with the large folder and a small one, a browser on it and its table.
struct Server {
    SshdFixture sshd;
    QTemporaryDir sockets{QStringLiteral("/tmp/qm-bench-XXXXXX")};
    QTemporaryDir settingsFolder;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<FileBrowser> browser;
    std::unique_ptr<Table> table;
    QString socket;
    QString error;

    QString large() const { return sshd.workDir() + QStringLiteral("/large"); }
    QString small() const { return sshd.workDir() + QStringLiteral("/small"); }

    bool prepare()
    {
        if (!sshd.start()) {
            error = sshd.error();
            return false;
        }
        sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        // Made once per run, by one remote script.
        const QString script =
            QStringLiteral("rm -rf %1 %2 && mkdir -p %1 %2 && touch %2/one && cd %1 && perl -e '"
                           "for my $i (0 .. %3 - 1) { my $n = sprintf(\"entry-%06d\", $i);"
                           " if ($i % 10 == 0) { mkdir($n) or die }"
                           " elsif ($i % 100 == 1) { symlink(\"entry-000000\", $n) or die }"
                           " else { open(my $f, \">\", $n) or die; print $f \"x\" x ($i % 7);"
                           " close($f) } }'")
                .arg(Shell::quoted(large()), Shell::quoted(small()))
                .arg(Entries);
        const ProcessRun run = sshd.ssh(script, {}, TimeoutMs);
        if (run.exitCode != 0) {
            error = QStringLiteral("the folders could not be made: ") + QString::fromUtf8(run.err);
            return false;
        }
        defaults =
            std::make_unique<Defaults>(settingsFolder.filePath(QStringLiteral("settings.ini")));
        Settings::registerDefaults(*defaults);
        socket = sockets.filePath(QStringLiteral("files"));
        browser = std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(sshd.server(QStringLiteral("Bench")), socket,
                                            *defaults),
            *defaults, BrowserServices());
        table = std::make_unique<Table>(browser.get());
        const QString start = small();
        awaitTask(browser->start([start]() -> std::optional<QString> { return start; }), TimeoutMs);
        if (browser->status() != FileBrowser::Status::ready() || !table->shows(1)) {
            error = QStringLiteral("the browser did not list the small folder: %1")
                        .arg(browser->status().message());
            return false;
        }
        return true;
    }

    // sftp through the browser's master, never logging in on its own.
    QStringList throughMaster() const { return BareSftp::throughMaster(socket); }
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

// The browser's batch run bare, its output into a file, to be set against its open: the
// milliseconds it took, or a negative number when it failed or listed too few entries.
double bareBatch(const Server &s, const QString &folder, double *cpu)
{
    QByteArray output;
    const double cpuBefore = treeCpuMs();
    const double taken = BareSftp::listingIntoFile(
        s.throughMaster(), SFTP::destination(s.sshd.server()), folder, &output);
    *cpu = treeCpuMs() - cpuBefore;
    return output.count('\n') >= Entries ? taken : -1;
}

// The same on a pseudo terminal.
double bareBatchOnPty(const Server &s, const QString &folder)
{
    QByteArray output;
    const double taken =
        BareSftp::listing(s.throughMaster(), SFTP::destination(s.sshd.server()), folder, &output);
    return output.count('\n') >= Entries ? taken : -1;
}

// FileBrowser::open of the large folder until the table shows its rows, from the small one.
double tableOpen(Server &s, MainThreadTicks::Gap *gap, double *busy, double *cpu, double *own)
{
    s.table->plain();
    const std::optional<bool> back = awaitTask(s.browser->open(s.small(), false, true), TimeoutMs);
    if (back != true || !s.table->shows(1)) {
        std::fprintf(stderr, "The small folder did not show (%s): %d rows, filter \"%s\", %s\n",
                     back ? (*back ? "opened" : "failed") : "no answer", s.table->model.rowCount(),
                     qPrintable(s.table->model.filter()),
                     qPrintable(s.browser->problem().value_or(s.browser->status().message())));
        return -1;
    }
    const double cpuBefore = treeCpuMs();
    const ProcessCpu ownBefore = processCpu();
    QElapsedTimer timer;
    const MainThreadTicks ticks;
    timer.start();
    const std::optional<bool> opened =
        awaitTask(s.browser->open(s.large(), false, true), TimeoutMs);
    if (opened != true) {
        std::fprintf(stderr, "The opening answered %s: %s\n", opened ? "false" : "nothing",
                     qPrintable(s.browser->problem().value_or(s.browser->status().message())));
        return -1;
    }
    if (!s.table->shows(s.browser->files().size())) {
        std::fprintf(stderr, "The table shows %d rows of %lld\n", s.table->model.rowCount(),
                     qlonglong(s.browser->files().size()));
        return -1;
    }
    const double taken = ms(timer);
    // The gaps up to the rows shown, before this benchmark's own walk through every process
    // below (which would count as the main thread's work in the last gap).
    *gap = ticks.longestGap();
    *busy = ticks.busiest();
    *cpu = treeCpuMs() - cpuBefore;
    *own = processCpu().since(ownBefore).own * 1e3;
    if (s.table->model.rowCount() < Entries / 2)
        std::fprintf(stderr, "The table shows only %d rows\n", s.table->model.rowCount());
    return s.table->model.rowCount() >= Entries / 2 ? taken : -1;
}

void opening(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        double bare = 0;
        double open = 0;
        MainThreadTicks::Gap gap;
        double busy = 0;
        double bareCpu = 0;
        double openCpu = 0;
        double openOwn = 0;
        // Alternating, so that a busy moment of the machine does not always hit one of them.
        if (run++ % 2 == 0) {
            bare = bareBatch(*s, s->large(), &bareCpu);
            open = tableOpen(*s, &gap, &busy, &openCpu, &openOwn);
        } else {
            open = tableOpen(*s, &gap, &busy, &openCpu, &openOwn);
            bare = bareBatch(*s, s->large(), &bareCpu);
        }
        // Not paired: the batch on a terminal, as the opening ran it before.
        const double pty = bareBatchOnPty(*s, s->large());
        if (bare < 0 || open < 0 || pty < 0) {
            std::fprintf(stderr, "A run failed: the bare batch %s, the opening %s, on a pty %s\n",
                         bare < 0 ? "failed" : "ran", open < 0 ? "failed" : "ran",
                         pty < 0 ? "failed" : "ran");
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(open / 1e3);
        state.counters["open_ms"] = open;
        state.counters["bare_ms"] = bare;
        state.counters["pty_ms"] = pty;
        state.counters["ratio"] = open / bare;
        state.counters["pty_ratio"] = open / pty;
        state.counters["open_cpu_ms"] = openCpu;
        state.counters["bare_cpu_ms"] = bareCpu;
        state.counters["cpu_ratio"] = bareCpu > 0 ? openCpu / bareCpu : 0;
        state.counters["open_own_cpu_ms"] = openOwn;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = busy;
        state.counters["rows"] = double(s->table->model.rowCount());
    }
}

// With the large folder open: a click on the Size header (range 0: 1) or a fit of the columns
// (2) or a filter keystroke (3), until the table shows the result.
void acting(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    Table &t = *s->table;
    t.plain();
    if (s->browser->path() != s->large() &&
        (awaitTask(s->browser->open(s->large(), false, true), TimeoutMs) != true ||
         !t.shows(s->browser->files().size()))) {
        state.SkipWithError("the large folder did not open");
        return;
    }
    const qsizetype all = s->browser->files().size();
    const int action = int(state.range(0));
    for (auto _ : state) {
        t.plain();
        if (!t.shows(all)) {
            state.SkipWithError("the table did not come back");
            return;
        }
        QElapsedTimer timer;
        const MainThreadTicks ticks;
        timer.start();
        bool shown = false;
        switch (action) {
        case 1: {
            // As a click on the header does; the new order is being made at once.
            t.view.header()->setSortIndicator(FileListModel::SizeColumn, Qt::DescendingOrder);
            shown = t.model.isUpdating() && t.shows(all);
            break;
        }
        case 2: {
            // The header menu's "Size Columns to Fit Their Contents": measured off the main
            // thread, then applied.
            bool fitted = false;
            const QMetaObject::Connection watching =
                QObject::connect(ColumnFit::instance(), &ColumnFit::fitted,
                                 [&fitted, id = t.view.menuId()](const QUuid &which) {
                                     fitted = fitted || which == id;
                                 });
            ColumnFit::fitContents(t.view.menuId());
            shown = waitUntil([&fitted] { return fitted; });
            QObject::disconnect(watching);
            layOut(t.view);
            break;
        }
        default: {
            // One character: most names hold a "1".
            t.model.setFilter(QStringLiteral("1"));
            shown = waitUntil([&t] { return !t.model.isUpdating(); });
            layOut(t.view);
            shown = shown && t.model.rowCount() < all;
            break;
        }
        }
        const double taken = ms(timer);
        const MainThreadTicks::Gap gap = ticks.longestGap();
        const double busy = ticks.busiest();
        if (!shown) {
            state.SkipWithError("the table did not show the result");
            return;
        }
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = busy;
    }
    t.plain();
}

void localOpening(benchmark::State &state)
{
    LargeLocalFolder &f = LargeLocalFolder::shared();
    LocalBrowser browser(f.small, *f.settings);
    Table table(&browser);
    for (auto _ : state) {
        if (awaitTask(browser.open(f.small, false)) != true || !table.shows(0)) {
            state.SkipWithError("the small folder can't be opened");
            return;
        }
        QElapsedTimer timer;
        const MainThreadTicks ticks;
        timer.start();
        const std::optional<bool> opened = awaitTask(browser.open(f.large, false), TimeoutMs);
        if (opened != true || !table.shows(browser.files().size())) {
            state.SkipWithError("the large folder can't be opened");
            return;
        }
        const double taken = ms(timer);
        const MainThreadTicks::Gap gap = ticks.longestGap();
        const double busy = ticks.busiest();
        const double rows = double(table.model.rowCount());
        MainThreadTicks::Gap againGap;
        double againBusy = 0;
        {
            const MainThreadTicks again;
            if (awaitTask(browser.open(f.large, false), TimeoutMs) != true ||
                !table.shows(browser.files().size())) {
                state.SkipWithError("the large folder can't be opened again");
                return;
            }
            againGap = again.longestGap();
            againBusy = again.busiest();
        }
        const MainThreadTicks leaving;
        if (awaitTask(browser.open(f.small, false)) != true || !table.shows(0)) {
            state.SkipWithError("the small folder can't be opened again");
            return;
        }
        state.SetIterationTime(taken / 1e3);
        state.counters["open_ms"] = taken;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = busy;
        MainThreadTicks::count(state, againGap, "again_gap");
        state.counters["again_busy_ms"] = againBusy;
        leaving.count(state, "leave_gap");
        state.counters["leave_busy_ms"] = leaving.busiest();
        state.counters["rows"] = rows;
    }
}

// The server's large folder beside a local one of as many entries; "filesCompare" off, then
// on, until both lists' marks have landed.
void comparing(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    if (s->browser->path() != s->large() &&
        awaitTask(s->browser->open(s->large(), false, true), TimeoutMs) != true) {
        state.SkipWithError("the large folder did not open");
        return;
    }
    LargeLocalFolder &f = LargeLocalFolder::shared();
    LocalBrowser local(f.large, *f.settings);
    if (!waitUntil([&local] { return !local.loading() && local.files().size() >= Entries / 2; })) {
        state.SkipWithError("the local folder did not open");
        return;
    }
    Defaults &settings = *s->defaults;
    settings.set(Settings::FilesCompare, false);
    Table localTable(&local);
    ListPair pair;
    PanelCoupling coupling({s->browser.get(), &local, &pair, true, nullptr}, settings);
    PanelMarks marks(s->browser.get(), &local, nullptr, &pair, coupling, settings);
    int changes = 0;
    // As the panel applies them: each list's table gets its set.
    QObject::connect(&marks, &PanelMarks::marksChanged, [&] {
        ++changes;
        s->table->view.setMarks(marks.serverMarks());
        localTable.view.setMarks(marks.localMarks());
    });
    if (!localTable.shows(local.files().size())) {
        state.SkipWithError("the local table did not show the folder");
        return;
    }
    for (auto _ : state) {
        // The marks going away, from the tables too, is part of what the ticks watch.
        const MainThreadTicks ticks;
        settings.set(Settings::FilesCompare, false);
        if (!waitUntil(
                [&marks] { return marks.serverMarks().isEmpty() && !marks.isComputing(); })) {
            state.SkipWithError("the marks did not go");
            return;
        }
        layOut(s->table->view);
        layOut(localTable.view);
        changes = 0;
        QElapsedTimer timer;
        timer.start();
        settings.set(Settings::FilesCompare, true);
        const bool landed =
            waitUntil([&marks] { return !marks.serverMarks().isEmpty() && !marks.isComputing(); });
        // Drawn with their marks.
        layOut(s->table->view);
        layOut(localTable.view);
        const double taken = ms(timer);
        if (!landed || changes != 1) {
            std::fprintf(stderr, "The marks %s in %d changes\n", landed ? "landed" : "did not land",
                         changes);
            state.SkipWithError("the marks did not land in one change");
            return;
        }
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
        ticks.count(state);
        state.counters["busy_ms"] = ticks.busiest();
        state.counters["server_marks"] = double(marks.serverMarks().size());
        state.counters["local_marks"] = double(marks.localMarks().size());
    }
    settings.set(Settings::FilesCompare, false);
}

double lowest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(opening)->Name("Open")->Iterations(1)->Repetitions(8)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(acting)
    ->Name("Act")
    ->ArgName("action")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(comparing)->Name("Compare")->Iterations(1)->Repetitions(6)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(localOpening)
    ->Name("LocalOpen")
    ->Iterations(1)
    ->Repetitions(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    const auto figure = [&summary](const std::string &name, const std::string &counter) {
        const std::vector<double> values = summary.values(name, counter);
        return std::pair<double, double>(lowest(values), median(values));
    };
    // The gaps include time the thread waited for a processor: on a loaded machine its own
    // processor time between two ticks tells what the code held.
    const auto busy = [&summary, &figure](const std::string &name) {
        const auto [most, mostMedian] = figure(name, "busy_ms");
        std::printf("  the worst gap: %s; most processor time the main thread used between two "
                    "ticks %.1f / %.1f ms, worst %.1f ms\n",
                    summary.gapParts(name).c_str(), most, mostMedian,
                    summary.best(name, "busy_ms"));
    };
    std::printf("\nEach figure: best / median of the runs, and the worst gap.\n");
    if (!summary.values("Open/", "open_ms").empty()) {
        const auto [open, openMedian] = figure("Open/", "open_ms");
        const auto [bare, bareMedian] = figure("Open/", "bare_ms");
        const auto [pty, ptyMedian] = figure("Open/", "pty_ms");
        const auto [ratio, ratioMedian] = figure("Open/", "ratio");
        const auto [ptyRatio, ptyRatioMedian] = figure("Open/", "pty_ratio");
        const auto [gap, gapMedian] = figure("Open/", "gap_ms");
        const auto [openCpu, openCpuMedian] = figure("Open/", "open_cpu_ms");
        const auto [bareCpu, bareCpuMedian] = figure("Open/", "bare_cpu_ms");
        const auto [cpuRatio, cpuRatioMedian] = figure("Open/", "cpu_ratio");
        const auto [own, ownMedian] = figure("Open/", "open_own_cpu_ms");
        std::printf(
            "%d entries on the server: FileBrowser::open to the rows in the laid-out "
            "table %.1f / %.1f ms; bare sftp batch into a file %.1f / %.1f ms; open / "
            "bare, paired, %.2f / %.2f, highest %.2f (goal: at most 1.15 at the median); "
            "processor time of client and server, open %.0f / %.0f ms, bare %.0f / %.0f "
            "ms, open / bare %.2f / %.2f, highest %.2f, of which this process's own (all its "
            "threads) %.0f / %.0f ms; not paired: the bare batch on a "
            "pty %.1f / %.1f ms, open / that %.2f / %.2f; longest gap between 1 ms ticks "
            "%.1f / %.1f ms, worst %.1f ms (goal: at most 16 ms)\n",
            Entries, open, openMedian, bare, bareMedian, ratio, ratioMedian,
            summary.best("Open/", "ratio"), openCpu, openCpuMedian, bareCpu, bareCpuMedian,
            cpuRatio, cpuRatioMedian, summary.best("Open/", "cpu_ratio"), own, ownMedian, pty,
            ptyMedian, ptyRatio, ptyRatioMedian, gap, gapMedian, summary.best("Open/", "gap_ms"));
        busy("Open/");
    }
    const char *actions[] = {"", "a click on the Size header (re-sort)",
                             "a fit of the columns to their contents", "a filter keystroke"};
    for (const int action : {1, 2, 3}) {
        const std::string name = "Act/action:" + std::to_string(action);
        if (summary.values(name, "ms").empty())
            continue;
        const auto [taken, takenMedian] = figure(name, "ms");
        const auto [gap, gapMedian] = figure(name, "gap_ms");
        std::printf("%d entries, %s: %.1f / %.1f ms to the table showing it; longest gap "
                    "between 1 ms ticks %.1f / %.1f ms, worst %.1f ms (goal: at most 16 ms)\n",
                    Entries, actions[action], taken, takenMedian, gap, gapMedian,
                    summary.best(name, "gap_ms"));
        busy(name);
    }
    if (!summary.values("LocalOpen/", "open_ms").empty()) {
        const auto [open, openMedian] = figure("LocalOpen/", "open_ms");
        const auto [gap, gapMedian] = figure("LocalOpen/", "gap_ms");
        std::printf("LocalBrowser::open of %d local entries to the rows in the laid-out table "
                    "%.1f / %.1f ms; longest gap between 1 ms ticks %.1f / %.1f ms, worst %.1f "
                    "ms\n",
                    Entries, open, openMedian, gap, gapMedian,
                    summary.best("LocalOpen/", "gap_ms"));
        busy("LocalOpen/");
        // The longest gap and the most processor time of one step after the opening.
        const auto step = [&](const char *what, const std::string &key) {
            const auto [gap, gapMedian] = figure("LocalOpen/", key + "_gap_ms");
            const auto [taken, takenMedian] = figure("LocalOpen/", key + "_busy_ms");
            std::printf("  %s: longest gap between 1 ms ticks %.1f / %.1f ms, worst %.1f ms (%s); "
                        "most processor time between two ticks %.1f / %.1f ms, worst %.1f ms\n",
                        what, gap, gapMedian, summary.best("LocalOpen/", key + "_gap_ms"),
                        summary.gapParts("LocalOpen/", key + "_gap").c_str(), taken, takenMedian,
                        summary.best("LocalOpen/", key + "_busy_ms"));
        };
        step("the same folder opened again", "again");
        step("then the empty folder beside it", "leave");
    }
    if (!summary.values("Compare/", "ms").empty()) {
        const auto [taken, takenMedian] = figure("Compare/", "ms");
        const auto [gap, gapMedian] = figure("Compare/", "gap_ms");
        std::printf("Compare marks of %d server entries against %d local ones, computed off the "
                    "main thread and applied to both tables in one change: %.1f / %.1f ms; longest "
                    "gap between 1 ms ticks (marks off, then on) %.1f / %.1f ms, worst %.1f ms "
                    "(goal: at most 16 ms)\n",
                    Entries, LargeLocalFolder::Entries, taken, takenMedian, gap, gapMedian,
                    summary.best("Compare/", "gap_ms"));
        busy("Compare/");
    }
    if (made) {
        made->table.reset();
        awaitTask(made->browser->close());
        made.reset();
    }
    LargeLocalFolder::release();
    benchmark::Shutdown();
    return 0;
}
