#include "BenchSummary.h"
#include "MixedStream.h"
#include "platform/PtyProcess.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"
#include "vt/TerminalEmulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// cat of a 100 MB file of mixed text inside a shown TerminalView (offscreen platform), next to
// the floor: a plain reader of a pseudo terminal that throws the output away, which is what
// the kernel's line processing allows at all.
namespace {

constexpr qsizetype FileSize = 100 * 1000 * 1000;
qsizetype fileBytes = 0;

QString &textFile()
{
    static QString path;
    return path;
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
double plainReader(int rows, int columns)
{
    const QByteArray path = textFile().toLocal8Bit();
    struct winsize size {};
    size.ws_row = ushort(rows);
    size.ws_col = ushort(columns);
    int master = -1;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        // The modes the view's terminal has, so that the kernel does the same work for both.
        PtyProcess::setTerminalModes(STDIN_FILENO);
        execle("/bin/cat", "cat", path.constData(), nullptr, catEnvironmentVector());
        _exit(127);
    }
    if (pid < 0)
        return -1;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(master, buffer.data(), buffer.size());
        if (got == 0 || (got < 0 && errno != EINTR))
            break; // EIO: cat has ended
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(master);
    return seconds;
}

// CPU time of the calling thread.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The same cat in a session drawn by a shown view sized rows x columns. Seconds, or a negative
// value; busy: the share of that time the main thread (parsing, drawing) was at work.
double terminalView(int rows, int columns, QString &error, double &busy)
{
    TerminalSession session;
    TerminalView view(&session);
    view.setScrollback(10000);
    // Sized so that the emulator gets rows x columns.
    const QSize cell = view.cellSize();
    view.resize(cell.width() * columns + view.findChild<QScrollBar *>()->sizeHint().width(),
                cell.height() * rows);
    view.show();
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::closed, &loop, &QEventLoop::quit);
    const QStringList environment = catEnvironment();
    QElapsedTimer timer;
    timer.start();
    if (!session.start(QStringLiteral("/bin/cat"), {textFile()}, environment)) {
        error = session.errorString();
        return -1;
    }
    const double cpuBefore = threadSeconds();
    loop.exec();
    const double cpu = threadSeconds() - cpuBefore;
    if (view.emulator().rows() != rows || view.emulator().columns() != columns) {
        error = QStringLiteral("the view has %1x%2")
                    .arg(view.emulator().rows())
                    .arg(view.emulator().columns());
        return -1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    busy = cpu / seconds;
    return seconds;
}

// One repetition: the floor, then the view, back to back, so that both meet the machine in
// the same state (on a shared machine the floor alone varies by half between runs). The
// time reported is the view's; the floor's rate and the pair's ratio are counters.
void catPair(benchmark::State &state)
{
    const int rows = int(state.range(0)), columns = int(state.range(1));
    for (auto _ : state) {
        const double floor = plainReader(rows, columns);
        QString error;
        double busy = 0;
        const double view = terminalView(rows, columns, error, busy);
        if (floor <= 0 || view <= 0) {
            state.SkipWithError(floor <= 0 ? "forkpty failed" : error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(view);
        state.counters["floor_MBps"] = double(fileBytes) / floor / 1e6;
        state.counters["ratio"] = floor / view;
        // Well below 1: the view kept up with what the reader got, which set the pace.
        state.counters["main_busy"] = busy;
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

} // namespace

// Both screen sizes, five timed pairs of one cat each.
BENCHMARK(catPair)
    ->Name("CatPair")
    ->Args({40, 120})
    ->Args({100, 300})
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    QTemporaryDir directory;
    textFile() = directory.filePath(QStringLiteral("mixed.txt"));
    QFile file(textFile());
    const QByteArray text = mixedStream(FileSize, 3);
    fileBytes = text.size();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != fileBytes) {
        std::fprintf(stderr, "can't write %s\n", qPrintable(textFile()));
        return 1;
    }
    file.close();
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::printf("\n%-8s %18s %18s %8s %14s %10s\n", "screen", "TerminalView cat",
                "plain pty reader", "ratio", "paired ratios", "main busy");
    for (const char *size : {"40/120", "100/300"}) {
        const std::string name = std::string("CatPair/") + size;
        const double view = summary.bestRate(name) / 1e6;
        const double floor = summary.best(name, "floor_MBps");
        std::printf("%-8s %13.1f MB/s %13.1f MB/s %7.2f   median %4.2f %10.2f\n", size, view, floor,
                    floor > 0 ? view / floor : 0.0, median(summary.values(name, "ratio")),
                    median(summary.values(name, "main_busy")));
    }
    std::printf("(best of each, medians of the pairs; goal for the view: at least 0.9 of the "
                "plain reader)\n");
    benchmark::Shutdown();
    return 0;
}
