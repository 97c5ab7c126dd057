#include "BenchSummary.h"
#include "MixedStream.h"
#include "platform/PtyProcess.h"
#include "platform/TerminalEmulator.h"
#include "platform/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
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

QProcessEnvironment catEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

void plainReader(benchmark::State &state)
{
    for (auto _ : state) {
        PtyProcess process;
        qint64 received = 0;
        QObject::connect(&process, &PtyProcess::output,
                         [&received](const QByteArray &bytes) { received += bytes.size(); });
        QEventLoop loop;
        QObject::connect(&process, &PtyProcess::finished, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        if (!process.start(QStringLiteral("/bin/cat"), {textFile()}, catEnvironment(),
                           int(state.range(0)), int(state.range(1)))) {
            state.SkipWithError(process.errorString().toUtf8().constData());
            return;
        }
        loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["received_MB"] = double(received) / 1e6;
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void terminalView(benchmark::State &state)
{
    const int rows = int(state.range(0)), columns = int(state.range(1));
    for (auto _ : state) {
        TerminalView view;
        view.setScrollback(10000);
        // Sized so that the emulator gets rows x columns.
        const QSize cell = view.cellSize();
        view.resize(cell.width() * columns + view.findChild<QScrollBar *>()->sizeHint().width(),
                    cell.height() * rows);
        view.show();
        QEventLoop loop;
        QObject::connect(&view, &TerminalView::processFinished, &loop, &QEventLoop::quit);
        QStringList environment;
        const QProcessEnvironment env = catEnvironment();
        for (const QString &key : env.keys())
            environment << key + QLatin1Char('=') + env.value(key);
        QElapsedTimer timer;
        timer.start();
        if (!view.startProcess(QStringLiteral("/bin/cat"), {textFile()}, environment)) {
            state.SkipWithError(view.processError().toUtf8().constData());
            return;
        }
        loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["rows"] = view.emulator().rows();
        state.counters["columns"] = view.emulator().columns();
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

// For comparison: no view, the pseudo terminal read on a thread of its own and the output
// parsed on the main thread as it arrives; what a view that reads off the main thread and
// draws nothing could reach.
void emulatorThreadedReader(benchmark::State &state)
{
    for (auto _ : state) {
        TerminalEmulator emulator(int(state.range(0)), int(state.range(1)));
        QThread reader;
        reader.start();
        auto *process = new PtyProcess;
        process->moveToThread(&reader);
        QEventLoop loop;
        QObject::connect(process, &PtyProcess::output, &emulator,
                         [&emulator](const QByteArray &bytes) { emulator.feed(bytes); });
        QObject::connect(process, &PtyProcess::finished, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        bool started = false;
        QMetaObject::invokeMethod(
            process,
            [&] {
                started = process->start(QStringLiteral("/bin/cat"), {textFile()}, catEnvironment(),
                                         int(state.range(0)), int(state.range(1)));
            },
            Qt::BlockingQueuedConnection);
        if (started)
            loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QMetaObject::invokeMethod(
            process, [process] { delete process; }, Qt::BlockingQueuedConnection);
        reader.quit();
        reader.wait();
        if (!started) {
            state.SkipWithError("cat did not start");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

} // namespace

// Every run: both screen sizes, three timed repetitions of one cat each.
void catRuns(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({40, 120})
        ->Args({100, 300})
        ->Iterations(1)
        ->Repetitions(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(plainReader)->Name("PlainPtyReader")->Apply(catRuns);
BENCHMARK(terminalView)->Name("TerminalViewCat")->Apply(catRuns);

BENCHMARK(emulatorThreadedReader)->Name("EmulatorThreadedReader")->Apply(catRuns);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Repetitions of the benchmarks that are compared run interleaved, so that a busy
    // machine slows both alike.
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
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
    std::printf("\n%-8s %18s %18s %8s %22s %8s\n", "screen", "TerminalView cat", "plain pty reader",
                "ratio", "emulator, reader thread", "ratio");
    for (const char *size : {"40/120", "100/300"}) {
        const double view = summary.bestRate(std::string("TerminalViewCat/") + size) / 1e6;
        const double floor = summary.bestRate(std::string("PlainPtyReader/") + size) / 1e6;
        const double threaded =
            summary.bestRate(std::string("EmulatorThreadedReader/") + size) / 1e6;
        std::printf("%-8s %13.1f MB/s %13.1f MB/s %7.2f %17.1f MB/s %7.2f\n", size, view, floor,
                    floor > 0 ? view / floor : 0.0, threaded, floor > 0 ? threaded / floor : 0.0);
    }
    std::printf("(goal for the view: at least 0.9 of the plain reader)\n");
    benchmark::Shutdown();
    return 0;
}
