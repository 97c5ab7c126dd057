#include "BenchSummary.h"
#include "MixedStream.h"
#include "platform/TerminalEmulator.h"
#include "platform/TerminalView.h"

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
// bytes thrown away; no event loop, nothing else on the thread.
void plainReader(benchmark::State &state)
{
    const QByteArray path = textFile().toLocal8Bit();
    for (auto _ : state) {
        struct winsize size {};
        size.ws_row = ushort(state.range(0));
        size.ws_col = ushort(state.range(1));
        int master = -1;
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            execle("/bin/cat", "cat", path.constData(), nullptr, catEnvironmentVector());
            _exit(127);
        }
        if (pid < 0) {
            state.SkipWithError("forkpty failed");
            return;
        }
        std::vector<char> buffer(64 * 1024);
        qint64 received = 0;
        for (;;) {
            const ssize_t got = ::read(master, buffer.data(), buffer.size());
            if (got > 0)
                received += got;
            else if (got == 0 || errno != EINTR)
                break; // EIO: cat has ended
        }
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ::close(master);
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
        const QStringList environment = catEnvironment();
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
    std::printf("\n%-8s %18s %18s %8s\n", "screen", "TerminalView cat", "plain pty reader",
                "ratio");
    for (const char *size : {"40/120", "100/300"}) {
        const double view = summary.bestRate(std::string("TerminalViewCat/") + size) / 1e6;
        const double floor = summary.bestRate(std::string("PlainPtyReader/") + size) / 1e6;
        std::printf("%-8s %13.1f MB/s %13.1f MB/s %7.2f\n", size, view, floor,
                    floor > 0 ? view / floor : 0.0);
    }
    std::printf("(goal for the view: at least 0.9 of the plain reader)\n");
    benchmark::Shutdown();
    return 0;
}
