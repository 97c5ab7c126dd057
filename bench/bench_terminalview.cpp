#include "BenchSummary.h"
#include "MainThreadTicks.h"
#include "MixedStream.h"
#include "ThreadClocks.h"
#include "platform/PtyProcess.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"
#include "vt/TerminalEmulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// cat of a 100 MB file of mixed text, and of one of plain text, inside a shown TerminalView
// (offscreen platform), next to the floor: a plain reader of a pseudo terminal that throws the
// output away, which is what the kernel's line processing allows at all. Then eight views in one
// window, each with its cat of the file, against one such view alone, with the longest time the
// main thread was kept from a 16 ms timer.
namespace {

constexpr qsizetype FileSize = 100 * 1000 * 1000;
// A file cat shows, and its size.
struct TextFile {
    QString path;
    qsizetype bytes = 0;
};

// Mixed text: colours, accented and double-width characters (the floods of daily use).
TextFile &mixedFile()
{
    static TextFile file;
    return file;
}

// Plain ASCII text with no escape sequences.
TextFile &plainFile()
{
    static TextFile file;
    return file;
}

char *const *catEnvironmentVector()
{
    static char path[] = "PATH=/usr/bin:/bin";
    static char term[] = "TERM=xterm-256color";
    static char lang[] = "LANG=C.UTF-8";
    static char *const environment[] = {path, term, lang, nullptr};
    return environment;
}

QStringList catEnvironment()
{
    QStringList environment;
    for (char *const *entry = catEnvironmentVector(); *entry; ++entry)
        environment << QString::fromLatin1(*entry);
    return environment;
}

// The floor: cat on a pseudo terminal whose master side is read in a blocking loop and the
// bytes thrown away; no event loop, nothing else on the thread. Seconds, or a negative value.
// count of them at once, each read on a thread of its own: what the kernel allows several
// terminals flooding together. Seconds until the last ended. waits, when given, gets the
// readers' processor time and waits for a core, summed.
double plainReaders(const TextFile &text, int count, int rows, int columns,
                    CoreWaits *waits = nullptr)
{
    std::mutex waitsMutex;
    const QByteArray path = text.path.toLocal8Bit();
    struct winsize size {};
    size.ws_row = ushort(rows);
    size.ws_col = ushort(columns);
    QElapsedTimer timer;
    timer.start();
    std::vector<pid_t> children;
    std::vector<std::thread> readers;
    for (int i = 0; i < count; ++i) {
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            // The modes the view's terminal has, so that the kernel does the same work for
            // both.
            PtyProcess::setTerminalModes(STDIN_FILENO);
            execle("/bin/cat", "cat", path.constData(), nullptr, catEnvironmentVector());
            _exit(127);
        }
        if (pid < 0)
            break;
        children.push_back(pid);
        readers.emplace_back([master, waits, &waitsMutex] {
            std::vector<char> buffer(64 * 1024);
            for (;;) {
                const ssize_t got = ::read(master, buffer.data(), buffer.size());
                if (got == 0 || (got < 0 && errno != EINTR))
                    break; // EIO: cat has ended
            }
            ::close(master);
            if (waits) {
                const CoreWaits own = ownCoreWaits();
                const std::lock_guard lock(waitsMutex);
                waits->add(own);
            }
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return int(children.size()) == count ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

double plainReader(const TextFile &text, int rows, int columns)
{
    return plainReaders(text, 1, rows, columns);
}

// Counts the frames a widget draws.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QWidget *widget) { widget->installEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++frames;
        return false;
    }
};

// A view that times its own paints: the longest one, the most CPU time one took (on a busy
// machine a paint may also wait for a core), and how many there were.
class TimedView : public TerminalView {
public:
    using TerminalView::TerminalView;
    qint64 longestPaintNs = 0;
    qint64 mostPaintCpuNs = 0;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer took;
        took.start();
        const double cpuBefore = threadCpuMs();
        TerminalView::paintEvent(event);
        mostPaintCpuNs = std::max(mostPaintCpuNs, qint64((threadCpuMs() - cpuBefore) * 1e6));
        longestPaintNs = std::max(longestPaintNs, took.nsecsElapsed());
        ++frames;
    }
};

// What one cat in one view measured: seconds (negative when something failed), the share of
// that time the main thread (drawing, and parsing what the parser threads leave to it) was at
// work, frames a second, the longest single paint and the longest gap between ticks of a
// 16 ms timer on the main thread.
// A view's processor time, in seconds, from its threads' own clocks: the main thread (copying
// and drawing the screen), the reading thread and the parsing thread, the rest of this
// process's threads (what the process's account has beyond those three) and the program's.
struct ViewThreads {
    double main = 0;
    double reader = 0;
    double parser = 0;
    double rest = 0;
    double program = 0;

    // From the threads sampled while the view ran, the main thread's processor time and the
    // whole process's in that time (the sampling thread's own taken off).
    static ViewThreads of(const NamedThreadClocks &threads, double main, const ProcessCpu &process)
    {
        ViewThreads split;
        split.main = main;
        split.reader = double(threads.of("pty reader").ran) / 1e9;
        split.parser = double(threads.of("pty consumer").ran) / 1e9;
        split.rest = qMax(0.0, process.own - double(threads.samplerNs()) / 1e9 - split.main -
                                   split.reader - split.parser);
        split.program = process.programs;
        return split;
    }
};

struct ViewRun {
    double seconds = -1;
    double busy = 0;
    double fps = 0;
    double longestPaintMs = 0;
    double mostPaintCpuMs = 0;
    double longestGapMs = 0;
    double gapCpuMs = 0;
    // Processor time during the flood: this process's threads (reading, parsing, drawing) and
    // the program's.
    ProcessCpu cpu;
    // The same from the threads' own clocks, in seconds.
    ViewThreads threads;
};

// The first paints of a new window (and its exposure in a real one) are not the flood's: its
// pixels are drawn, and their memory first touched, before the programs start.
void settleShownWindow()
{
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
}

// The same cat in a session drawn by a shown view sized rows x columns.
ViewRun terminalView(const TextFile &text, int rows, int columns, QString &error)
{
    TerminalSession session;
    TimedView view(&session);
    view.setScrollback(10000);
    // Sized so that the emulator gets rows x columns.
    const QSize cell = view.cellSize();
    view.resize(cell.width() * columns + view.findChild<QScrollBar *>()->sizeHint().width(),
                cell.height() * rows);
    view.show();
    settleShownWindow();
    view.longestPaintNs = 0;
    view.mostPaintCpuNs = 0;
    view.frames = 0;
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::closed, &loop, &QEventLoop::quit);
    const QStringList environment = catEnvironment();
    QElapsedTimer timer;
    timer.start();
    const ProcessCpu processBefore = processCpu();
    const double mainBefore = threadCpuMs();
    NamedThreadClocks threads({"pty reader", "pty consumer"});
    if (!session.start(QStringLiteral("/bin/cat"), {text.path}, environment)) {
        error = session.errorString();
        return {};
    }
    const double cpuBefore = threadCpuMs();
    // Ticks of a 16 ms timer: the gaps between them are what the window would not answer.
    const MainThreadTicks gaps(16);
    loop.exec();
    const double cpu = (threadCpuMs() - cpuBefore) / 1e3;
    threads.stop();
    const double mainUsed = (threadCpuMs() - mainBefore) / 1e3;
    const ProcessCpu processUsed = processCpu().since(processBefore);
    if (view.emulator()->rows() != rows || view.emulator()->columns() != columns) {
        error = QStringLiteral("the view has %1x%2")
                    .arg(view.emulator()->rows())
                    .arg(view.emulator()->columns());
        return {};
    }
    ViewRun run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.busy = cpu / run.seconds;
    run.fps = view.frames / run.seconds;
    run.longestPaintMs = double(view.longestPaintNs) / 1e6;
    run.mostPaintCpuMs = double(view.mostPaintCpuNs) / 1e6;
    run.longestGapMs = gaps.longest();
    run.gapCpuMs = gaps.longestWork();
    run.cpu = processUsed;
    run.threads = ViewThreads::of(threads, mainUsed, processUsed);
    return run;
}

// The cores the whole machine kept busy since it was made: this process, its programs, and
// what the kernel did for the terminals on threads of its own (a pseudo terminal hands its
// output over in kernel workers), which no process is charged for.
class MachineLoad {
public:
    MachineLoad() : m_busyBefore(busySeconds()) { m_timer.start(); }
    double cores() const
    {
        const double seconds = double(m_timer.nsecsElapsed()) / 1e9;
        return seconds > 0 ? (busySeconds() - m_busyBefore) / seconds : 0;
    }

private:
    // All cores' time at work (not idle, not waiting for the disk) from /proc/stat.
    static double busySeconds()
    {
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0,
                           softirq = 0, steal = 0;
        if (FILE *file = std::fopen("/proc/stat", "r")) {
            if (std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                            &system, &idle, &iowait, &irq, &softirq, &steal) != 8)
                user = nice = system = irq = softirq = steal = 0;
            std::fclose(file);
        }
        return double(user + nice + system + irq + softirq + steal) / double(sysconf(_SC_CLK_TCK));
    }

    QElapsedTimer m_timer;
    const double m_busyBefore;
};

// What a flood of views measured: seconds until the last program ended (negative when
// something failed), the frames a second each view drew (on average), the longest gap between
// ticks of a 16 ms timer with the main thread's work and wait in it, the cores this process
// and its programs kept busy, the cores the machine kept busy, and the share of the time the
// main thread was at work.
struct Flood {
    double seconds = -1;
    double fps = 0;
    double longestGapMs = 0;
    double gapCpuMs = 0;
    double gapQueuedMs = 0;
    double mostWorkMs = 0;
    ProcessCpu cpu;      // this process's threads and the programs'
    ViewThreads threads; // the same from the threads' own clocks
    double cores = 0;
    double machineCores = 0;
    double mainBusy = 0;
    double longestKeyMs = 0;
    double mostKeyCpuMs = 0;
    // Of the time they were ready to run, the share the threads waited for a core.
    double readerWaited = 0;
    double parserWaited = 0;
    double mainWaited = 0;
};

// Keys pressed in the views in turn during a flood, every 20 ms, a letter and a cursor key
// by turns (the programs echo them): the longest the main thread took over one.
class KeyPresses {
public:
    explicit KeyPresses(const std::vector<TerminalView *> &views)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this, views] {
            const bool letter = m_next % 2 == 0;
            QKeyEvent press(QEvent::KeyPress, letter ? Qt::Key_X : Qt::Key_Up, Qt::NoModifier,
                            letter ? QStringLiteral("x") : QString());
            QElapsedTimer took;
            took.start();
            const double cpuBefore = threadCpuMs();
            QCoreApplication::sendEvent(views[m_next++ % views.size()], &press);
            longestNs = std::max(longestNs, took.nsecsElapsed());
            mostCpuNs = std::max(mostCpuNs, qint64((threadCpuMs() - cpuBefore) * 1e6));
        });
        m_timer.start(20);
    }
    qint64 longestNs = 0;
    qint64 mostCpuNs = 0; // of any key: the main thread's own work

private:
    QTimer m_timer;
    size_t m_next = 0;
};

// count views of rows x columns in one shown window, each with its own cat of the file, all
// started at once.
Flood panes(int count, int rows, int columns, QString &error)
{
    // The sessions outlive the views that draw them (the window's views go first).
    std::vector<std::unique_ptr<TerminalSession>> sessions;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    std::vector<std::unique_ptr<FrameCounter>> counters;
    std::vector<TerminalView *> views;
    for (int i = 0; i < count; ++i) {
        sessions.push_back(std::make_unique<TerminalSession>());
        auto *view = new TerminalView(sessions.back().get());
        views.push_back(view);
        view->setScrollback(10000);
        const QSize cell = view->cellSize();
        view->setFixedSize(cell.width() * columns +
                               view->findChild<QScrollBar *>()->sizeHint().width(),
                           cell.height() * rows);
        counters.push_back(std::make_unique<FrameCounter>(view));
        grid->addWidget(view, i / 4, i % 4);
    }
    window.show();
    settleShownWindow();
    for (const auto &counter : counters)
        counter->frames = 0;
    int running = 0;
    QEventLoop loop;
    for (const auto &session : sessions) {
        QObject::connect(session.get(), &TerminalSession::closed, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
    }
    const QStringList environment = catEnvironment();
    QElapsedTimer timer;
    timer.start();
    const ProcessCpu cpuBefore = processCpu();
    const double mainAtStart = threadCpuMs();
    const MachineLoad machine;
    for (const auto &session : sessions) {
        if (!session->start(QStringLiteral("/bin/cat"), {mixedFile().path}, environment)) {
            error = session->errorString();
            return {};
        }
        ++running;
    }
    // From here on only output comes in: the programs' start is not counted.
    // Ticks of a 16 ms timer: the gaps between them are what the window would not answer.
    const MainThreadTicks gaps(16);
    KeyPresses keys(views);
    const CoreWaits mainBefore = ownCoreWaits();
    NamedThreadClocks helperWaits({"pty reader", "pty consumer"});
    loop.exec();
    helperWaits.stop();
    const CoreWaits main = ownCoreWaits().since(mainBefore);
    Flood flood;
    flood.seconds = double(timer.nsecsElapsed()) / 1e9;
    flood.mainBusy = double(main.ran) / 1e9 / flood.seconds;
    flood.cpu = processCpu().since(cpuBefore);
    flood.threads = ViewThreads::of(helperWaits, (threadCpuMs() - mainAtStart) / 1e3, flood.cpu);
    flood.cores = flood.cpu.total() / flood.seconds;
    flood.machineCores = machine.cores();
    int frames = 0;
    for (const auto &counter : counters)
        frames += counter->frames;
    flood.fps = frames / flood.seconds / count;
    flood.longestGapMs = gaps.longest();
    flood.gapCpuMs = gaps.longestWork();
    flood.gapQueuedMs = gaps.longestWaiting();
    flood.mostWorkMs = gaps.busiest();
    flood.longestKeyMs = double(keys.longestNs) / 1e6;
    flood.mostKeyCpuMs = double(keys.mostCpuNs) / 1e6;
    flood.readerWaited = helperWaits.of("pty reader").waitedShare();
    flood.parserWaited = helperWaits.of("pty consumer").waitedShare();
    flood.mainWaited = main.waitedShare();
    return flood;
}

// Processor time per byte read, in nanoseconds, as counters named prefix + "cpu_ns" (all),
// "own_ns" (this process's threads) and "program_ns" (the program's).
void setCpuPerByte(benchmark::State &state, const std::string &prefix, const ProcessCpu &cpu,
                   double bytes)
{
    state.counters[prefix + "cpu_ns"] = cpu.total() * 1e9 / bytes;
    state.counters[prefix + "own_ns"] = cpu.own * 1e9 / bytes;
    state.counters[prefix + "program_ns"] = cpu.programs * 1e9 / bytes;
}

// Processor time per byte read from the threads' own clocks, in nanoseconds: the view's
// threads ("main_ns", "reader_ns", "parser_ns", "rest_ns"), its program's ("prog_ns"), all of
// it ("view_ns"), and the plain reader's thread and program ("floor_reader_ns",
// "floor_prog_ns", "floor_ns").
void setThreadsPerByte(benchmark::State &state, const ViewThreads &view, double floorReader,
                       double floorProgram, double bytes)
{
    const auto perByte = [bytes](double seconds) { return seconds * 1e9 / bytes; };
    state.counters["main_ns"] = perByte(view.main);
    state.counters["reader_ns"] = perByte(view.reader);
    state.counters["parser_ns"] = perByte(view.parser);
    state.counters["rest_ns"] = perByte(view.rest);
    state.counters["prog_ns"] = perByte(view.program);
    state.counters["view_ns"] =
        perByte(view.main + view.reader + view.parser + view.rest + view.program);
    state.counters["floor_reader_ns"] = perByte(floorReader);
    state.counters["floor_prog_ns"] = perByte(floorProgram);
    state.counters["floor_ns"] = perByte(floorReader + floorProgram);
}

// One repetition: the floor, then the view, back to back, so that both meet the machine in
// the same state (on a shared machine the floor alone varies by half between runs). The
// time reported is the view's; the floor's rate and the pair's ratio are counters.
void catPair(benchmark::State &state, TextFile &(*file)())
{
    const TextFile &text = file();
    const int rows = int(state.range(0)), columns = int(state.range(1));
    for (auto _ : state) {
        const ProcessCpu floorBefore = processCpu();
        CoreWaits floorReader;
        const double floor = plainReaders(text, 1, rows, columns, &floorReader);
        const ProcessCpu floorCpu = processCpu().since(floorBefore);
        QString error;
        const ViewRun view = terminalView(text, rows, columns, error);
        if (floor <= 0 || view.seconds <= 0) {
            state.SkipWithError(floor <= 0 ? "forkpty failed" : error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(view.seconds);
        state.counters["floor_MBps"] = double(text.bytes) / floor / 1e6;
        state.counters["ratio"] = floor / view.seconds;
        // Well below 1: the view kept up with what the reader got, which set the pace.
        state.counters["main_busy"] = view.busy;
        state.counters["fps"] = view.fps;
        state.counters["longest_paint_ms"] = view.longestPaintMs;
        state.counters["longest_gap_ms"] = view.longestGapMs;
        // Of those, the CPU time of the main thread: the rest it waited for a core.
        state.counters["paint_cpu_ms"] = view.mostPaintCpuMs;
        state.counters["gap_cpu_ms"] = view.gapCpuMs;
        setCpuPerByte(state, "", view.cpu, double(text.bytes));
        setCpuPerByte(state, "floor_", floorCpu, double(text.bytes));
        setThreadsPerByte(state, view.threads, double(floorReader.ran) / 1e9, floorCpu.programs,
                          double(text.bytes));
    }
    state.SetBytesProcessed(state.iterations() * text.bytes);
}

// One view alone, then eight in one window, back to back; then one and eight plain readers
// of the same terminals, for what the kernel allows. The time reported is the eight views';
// their rate together against the one's is a counter.
void eightPanes(benchmark::State &state)
{
    constexpr int Count = 8;
    const int rows = int(state.range(0)), columns = int(state.range(1));
    const TextFile &text = mixedFile();
    const double bytes = double(text.bytes);
    for (auto _ : state) {
        QString error;
        const Flood one = panes(1, rows, columns, error);
        const Flood many = one.seconds > 0 ? panes(Count, rows, columns, error) : Flood();
        if (one.seconds <= 0 || many.seconds <= 0) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        const MachineLoad floorLoad;
        CoreWaits floorWaits;
        const ProcessCpu floorBefore = processCpu();
        const double floor = plainReaders(text, Count, rows, columns, &floorWaits);
        const ProcessCpu floorCpu = processCpu().since(floorBefore);
        setCpuPerByte(state, "floor_", floorCpu, Count * bytes);
        setCpuPerByte(state, "", many.cpu, Count * bytes);
        setThreadsPerByte(state, many.threads, double(floorWaits.ran) / 1e9, floorCpu.programs,
                          Count * bytes);
        const double floorCores = floorLoad.cores();
        const double floorOne = plainReader(text, rows, columns);
        state.counters["floor_all_MBps"] = floor > 0 ? Count * bytes / floor / 1e6 : 0;
        state.counters["floor_one_MBps"] = floorOne > 0 ? bytes / floorOne / 1e6 : 0;
        state.counters["floor_machine_cores"] = floorCores;
        state.SetIterationTime(many.seconds);
        state.counters["one_MBps"] = bytes / one.seconds / 1e6;
        state.counters["all_MBps"] = Count * bytes / many.seconds / 1e6;
        state.counters["speedup"] = Count * one.seconds / many.seconds;
        state.counters["fps_each"] = many.fps;
        state.counters["longest_gap_ms"] = many.longestGapMs;
        state.counters["gap_cpu_ms"] = many.gapCpuMs;
        state.counters["gap_queued_ms"] = many.gapQueuedMs;
        state.counters["most_work_ms"] = many.mostWorkMs;
        state.counters["key_ms"] = many.longestKeyMs;
        state.counters["key_cpu_ms"] = many.mostKeyCpuMs;
        // Cores at work (this process and the programs; the whole machine) alone and together.
        state.counters["cores_one"] = one.cores;
        state.counters["cores_all"] = many.cores;
        state.counters["machine_cores_one"] = one.machineCores;
        state.counters["machine_cores_all"] = many.machineCores;
        // The share of the time the main thread was at work with the eight.
        state.counters["main_busy"] = many.mainBusy;
        // How long the threads waited for a core, of the time they were ready to run.
        state.counters["reader_waited"] = many.readerWaited;
        state.counters["parser_waited"] = many.parserWaited;
        state.counters["main_waited"] = many.mainWaited;
        state.counters["floor_reader_waited"] = floorWaits.waitedShare();
    }
    state.SetBytesProcessed(state.iterations() * Count * text.bytes);
}

// The median of one counter over the median of another.
double ratioOfMedians(const BenchSummary &summary, const std::string &name, const char *over,
                      const char *under)
{
    const double below = median(summary.values(name, under));
    return below > 0 ? median(summary.values(name, over)) / below : 0;
}

// The median over the repetitions of one counter's value over another's in the same one.
double medianOfRatios(const BenchSummary &summary, const std::string &name, const std::string &over,
                      const std::string &under)
{
    const std::vector<double> above = summary.values(name, over);
    const std::vector<double> below = summary.values(name, under);
    std::vector<double> ratios;
    for (size_t i = 0; i < above.size() && i < below.size(); ++i) {
        if (below[i] > 0)
            ratios.push_back(above[i] / below[i]);
    }
    return median(ratios);
}

// A line of processor time per byte, the view's against the plain reader's (medians of the
// repetitions, and of the ratios within each).
void printCpuPerByte(const BenchSummary &summary, const std::string &name, const char *label)
{
    const auto at = [&](const char *counter) { return median(summary.values(name, counter)); };
    std::printf("%-14s %8.2f = %5.2f + %5.2f %8.2f = %5.2f + %5.2f %8.2f %8.2f\n", label,
                at("cpu_ns"), at("own_ns"), at("program_ns"), at("floor_cpu_ns"),
                at("floor_own_ns"), at("floor_program_ns"),
                medianOfRatios(summary, name, "cpu_ns", "floor_cpu_ns"),
                medianOfRatios(summary, name, "own_ns", "floor_own_ns"));
}

void printCpuPerByteHeading()
{
    std::printf("\nprocessor time per byte read (ns: this process's threads + the program's, "
                "from the kernel's account of the threads; medians):\n%-14s %22s %22s %8s %8s\n",
                "text/screen", "view", "plain reader", "ratio", "own only");
}

// A line of processor time per byte from the threads' own clocks: the view's threads and its
// program's against the plain reader's thread and its program's (medians of the repetitions,
// and of the ratios within each).
void printThreadsPerByte(const BenchSummary &summary, const std::string &name, const char *label)
{
    const auto at = [&](const char *counter) { return median(summary.values(name, counter)); };
    std::printf("%-14s %6.2f = %5.2f + %5.2f + %5.2f + %5.2f + %5.2f %6.2f = %5.2f + %5.2f %6.2f\n",
                label, at("view_ns"), at("main_ns"), at("reader_ns"), at("parser_ns"),
                at("rest_ns"), at("prog_ns"), at("floor_ns"), at("floor_reader_ns"),
                at("floor_prog_ns"), medianOfRatios(summary, name, "view_ns", "floor_ns"));
}

void printThreadsPerByteHeading()
{
    std::printf("\nprocessor time per byte read from the threads' own clocks (ns; medians):\n"
                "%-14s %46s %22s %6s\n%-14s %46s %22s\n",
                "text/screen", "view", "plain reader", "ratio", "",
                "all = main + reader + parser + rest + program", "all = reader + program");
}

// Both screen sizes, five timed pairs of one cat each.
void catPairRuns(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({40, 120})
        ->Args({100, 300})
        ->Iterations(1)
        ->Repetitions(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

// Both texts.
BENCHMARK_CAPTURE(catPair, mixed, mixedFile)->Name("CatPair/mixed")->Apply(catPairRuns);
BENCHMARK_CAPTURE(catPair, plain, plainFile)->Name("CatPair/plain")->Apply(catPairRuns);

BENCHMARK(eightPanes)
    ->Name("EightPanes")
    ->Args({24, 80})
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Offscreen unless another platform is asked for: QT_QPA_PLATFORM=xcb with DISPLAY set
    // (an Xvfb server, say) measures the view in a real X window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    QTemporaryDir directory;
    const auto write = [&directory](TextFile &file, const char *name, const QByteArray &text) {
        file.path = directory.filePath(QString::fromLatin1(name));
        file.bytes = text.size();
        QFile out(file.path);
        if (out.open(QIODevice::WriteOnly) && out.write(text) == file.bytes)
            return true;
        std::fprintf(stderr, "can't write %s\n", qPrintable(file.path));
        return false;
    };
    if (!write(mixedFile(), "mixed.txt", mixedStream(FileSize, 3)) ||
        !write(plainFile(), "plain.txt", plainStream(FileSize, 3)))
        return 1;
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    // Only what ran is printed: a filtered run (--benchmark_filter) would otherwise show rows
    // of zeros that read like a failed measurement.
    bool headed = false;
    for (const char *pair : {"mixed/40/120", "mixed/100/300", "plain/40/120", "plain/100/300"}) {
        const std::string name = std::string("CatPair/") + pair;
        if (summary.values(name, "ratio").empty())
            continue;
        if (!std::exchange(headed, true))
            std::printf("\n%-14s %18s %18s %8s %14s %10s %12s\n", "text/screen", "TerminalView cat",
                        "plain pty reader", "ratio", "paired ratios", "main busy", "frames/s");
        const double view = summary.bestRate(name) / 1e6;
        const double floor = summary.best(name, "floor_MBps");
        std::printf("%-14s %13.1f MB/s %13.1f MB/s %7.2f   median %4.2f %10.2f %12.1f\n", pair,
                    view, floor, floor > 0 ? view / floor : 0.0,
                    median(summary.values(name, "ratio")),
                    median(summary.values(name, "main_busy")), median(summary.values(name, "fps")));
    }
    if (headed) {
        std::printf("(best of each, medians of the pairs; goals for the view: at least 0.9 of the "
                    "plain reader, at least 30 frames a second)\n");
        printCpuPerByteHeading();
        for (const char *pair :
             {"mixed/40/120", "mixed/100/300", "plain/40/120", "plain/100/300"}) {
            const std::string name = std::string("CatPair/") + pair;
            if (!summary.values(name, "cpu_ns").empty())
                printCpuPerByte(summary, name, pair);
        }
        std::printf("(goal for the view: at most 1.3 times the plain reader's)\n");
        printThreadsPerByteHeading();
        for (const char *pair :
             {"mixed/40/120", "mixed/100/300", "plain/40/120", "plain/100/300"}) {
            const std::string name = std::string("CatPair/") + pair;
            if (!summary.values(name, "view_ns").empty())
                printThreadsPerByte(summary, name, pair);
        }
        std::printf("(goal for the view: at most 1.3 times the plain reader's)\n");
    }
    // Every repetition's longest paint and longest gap, in the order they ran.
    const auto list = [](const std::vector<double> &values) {
        std::string text;
        for (const double value : values)
            text += (text.empty() ? "" : " ") + std::to_string(int(std::lround(value)));
        return text;
    };
    headed = false;
    for (const char *pair : {"mixed/40/120", "mixed/100/300", "plain/40/120", "plain/100/300"}) {
        const std::string name = std::string("CatPair/") + pair;
        const std::vector<double> paints = summary.values(name, "longest_paint_ms");
        const std::vector<double> paintCpu = summary.values(name, "paint_cpu_ms");
        const std::vector<double> gaps = summary.values(name, "longest_gap_ms");
        const std::vector<double> gapCpu = summary.values(name, "gap_cpu_ms");
        if (paints.empty())
            continue;
        if (!std::exchange(headed, true))
            std::printf("\non the %s platform, during the flood (ms; every repetition, and the "
                        "main thread's CPU time in them):\n%-14s %14s %22s %22s %14s %22s "
                        "%22s\n",
                        qPrintable(QGuiApplication::platformName()), "text/screen", "longest paint",
                        "each", "CPU", "longest gap", "each", "CPU");
        std::printf("%-14s %14.1f %22s %22s %14.1f %22s %22s\n", pair,
                    *std::max_element(paints.begin(), paints.end()), list(paints).c_str(),
                    list(paintCpu).c_str(), *std::max_element(gaps.begin(), gaps.end()),
                    list(gaps).c_str(), list(gapCpu).c_str());
    }
    if (headed)
        std::printf("(the gap is between ticks of a 16 ms timer on the main thread; goals at "
                    "100x300: a paint at most 8 ms, no gap over 24 ms)\n");
    const std::string eight = "EightPanes/24/80";
    if (summary.values(eight, "speedup").empty()) {
        benchmark::Shutdown();
        return 0;
    }
    std::printf("\n8 views of 24x80 in one window: %.1f MB/s together, one alone %.1f MB/s: "
                "%.2f times (median; goal at least 4 on 8 cores, this machine has %d)\n",
                median(summary.values(eight, "all_MBps")),
                median(summary.values(eight, "one_MBps")), median(summary.values(eight, "speedup")),
                QThread::idealThreadCount());
    std::printf("  plain readers of the same terminals: eight together %.1f MB/s, one alone %.1f "
                "MB/s: %.2f times\n",
                median(summary.values(eight, "floor_all_MBps")),
                median(summary.values(eight, "floor_one_MBps")),
                ratioOfMedians(summary, eight, "floor_all_MBps", "floor_one_MBps"));
    printCpuPerByteHeading();
    printCpuPerByte(summary, eight, "eight 24x80");
    printThreadsPerByteHeading();
    printThreadsPerByte(summary, eight, "eight 24x80");
    std::printf("  eight views at %.2f of eight plain readers' rate (median of the runs' ratios)\n",
                medianOfRatios(summary, eight, "all_MBps", "floor_all_MBps"));
    std::printf("  cores at work (views and programs): %.1f for one, %.1f for eight; the main "
                "thread was at work %.0f%% of the time\n",
                median(summary.values(eight, "cores_one")),
                median(summary.values(eight, "cores_all")),
                100 * median(summary.values(eight, "main_busy")));
    std::printf("  cores the whole machine kept busy (with the kernel's own work for the "
                "terminals): %.1f for one view, %.1f for eight, %.1f for eight plain readers\n",
                median(summary.values(eight, "machine_cores_one")),
                median(summary.values(eight, "machine_cores_all")),
                median(summary.values(eight, "floor_machine_cores")));
    std::printf("  %.1f frames a second each; the main thread was kept from a 16 ms timer for at "
                "most %.1f ms (longest gap %.1f ms, of which it worked %.1f ms and waited for a "
                "core %.1f ms; goal: busy at most 16 ms)\n",
                median(summary.values(eight, "fps_each")),
                qMax(0.0, summary.best(eight, "longest_gap_ms") - 16),
                summary.best(eight, "longest_gap_ms"),
                summary.whereHighest(eight, "gap_cpu_ms", "longest_gap_ms"),
                summary.whereHighest(eight, "gap_queued_ms", "longest_gap_ms"));
    std::printf("  the most the main thread worked between two ticks of that timer: %.1f ms (goal: "
                "at most 16)\n",
                summary.best(eight, "most_work_ms"));
    std::printf("  of the time they were ready to run, the share spent waiting for a core: the "
                "views' reading threads %.0f%%, their parsing threads %.0f%%, the main thread "
                "%.0f%%; the plain readers %.0f%%\n",
                100 * median(summary.values(eight, "reader_waited")),
                100 * median(summary.values(eight, "parser_waited")),
                100 * median(summary.values(eight, "main_waited")),
                100 * median(summary.values(eight, "floor_reader_waited")));
    const std::vector<double> keys = summary.values(eight, "key_ms");
    std::printf("  a key pressed every 20 ms in the views in turn took the main thread at most "
                "%.1f ms (its own work in a key at most %.2f ms)\n",
                keys.empty() ? 0.0 : *std::max_element(keys.begin(), keys.end()),
                summary.best(eight, "key_cpu_ms"));
    benchmark::Shutdown();
    return 0;
}
