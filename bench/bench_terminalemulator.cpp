#include "BenchSummary.h"
#include "MixedStream.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <vector>
#include <vterm.h>

// Throughput of the terminal emulator on 50 MB of mixed text at three screen sizes, next to
// libvterm's own screen layer on the same bytes, and the memory of a full scrollback.
namespace {

constexpr qsizetype StreamSize = 50 * 1000 * 1000;
// What one read of a pseudo terminal hands over at most.
constexpr qsizetype ReadSize = 64 * 1024;

const QByteArray &stream()
{
    static const QByteArray bytes = mixedStream(StreamSize);
    return bytes;
}

void terminalEmulator(benchmark::State &state)
{
    const QByteArray &bytes = stream();
    for (auto _ : state) {
        TerminalEmulator emulator(int(state.range(0)), int(state.range(1)));
        for (qsizetype at = 0; at < bytes.size(); at += ReadSize)
            emulator.feed(QByteArrayView(bytes).sliced(at, std::min(ReadSize, bytes.size() - at)));
        benchmark::DoNotOptimize(emulator.cursor());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// libvterm's screen layer as a terminal uses it: alternate screen on, lines that leave the
// top handed to a scrollback callback (which keeps nothing, to its advantage).
int pushLine(int, const VTermScreenCell *, void *)
{
    return 1;
}

void libvtermScreen(benchmark::State &state)
{
    const QByteArray &bytes = stream();
    VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = pushLine;
    for (auto _ : state) {
        VTerm *vt = vterm_new(int(state.range(0)), int(state.range(1)));
        vterm_set_utf8(vt, 1);
        VTermScreen *screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_set_callbacks(screen, &callbacks, nullptr);
        vterm_screen_reset(screen, 1);
        for (qsizetype at = 0; at < bytes.size(); at += ReadSize)
            vterm_input_write(vt, bytes.constData() + at,
                              size_t(std::min(ReadSize, bytes.size() - at)));
        vterm_free(vt);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks and mapped ones
}

// 10,000 scrollback lines, each 120 columns of coloured text: the memory they take, and how
// long a new terminal takes to fill its scrollback with them (the first lines of any flood).
void scrollbackMemory(benchmark::State &state)
{
    constexpr int Lines = 10000;
    constexpr int Columns = 120;
    const QByteArray text = mixedStream(4 * 1000 * 1000, 7);
    QByteArrayList lines;
    for (qsizetype at = 0; lines.size() < Lines + 40;) {
        // 120 printable cells of the stream's words with their colours, then CR LF.
        QByteArray line = "\x1b[38;5;" + QByteArray::number(lines.size() % 256) + "m";
        int cells = 0;
        while (cells < Columns) {
            const char c = text.at(at++ % text.size());
            if (c >= 0x20 && c < 0x7f)
                line += c, ++cells;
        }
        lines << line + "\x1b[0m\r\n";
    }
    for (auto _ : state) {
        const size_t before = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        auto *emulator = new TerminalEmulator(40, Columns);
        emulator->setScrollbackLimit(Lines);
        for (const QByteArray &line : lines)
            emulator->feed(line);
        state.counters["fill_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const size_t after = heapInUse();
        state.counters["scrollback_lines"] = emulator->screen().scrollbackCount();
        state.counters["heap_bytes"] = double(after - before);
        state.counters["bytes_per_line"] = double(after - before) / Lines;
        state.counters["scrollback_bytes"] = double(emulator->screen().scrollbackMemory());
        delete emulator;
    }
}

} // namespace

// Both parsers on the same three screen sizes, three repetitions each.
void screenSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({24, 80})
        ->Args({40, 120})
        ->Args({100, 300})
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(terminalEmulator)->Name("TerminalEmulator")->Apply(screenSizes);
BENCHMARK(libvtermScreen)->Name("LibvtermScreen")->Apply(screenSizes);
BENCHMARK(scrollbackMemory)->Name("ScrollbackMemory")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::printf("\n%-8s %18s %18s %8s\n", "screen", "TerminalEmulator", "libvterm screen", "ratio");
    for (const char *size : {"24/80", "40/120", "100/300"}) {
        const double ours = summary.bestRate(std::string("TerminalEmulator/") + size) / 1e6;
        const double theirs = summary.bestRate(std::string("LibvtermScreen/") + size) / 1e6;
        std::printf("%-8s %13.1f MB/s %13.1f MB/s %7.2fx\n", size, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    }
    const double medium = summary.bestRate("TerminalEmulator/40/120");
    const double large = summary.bestRate("TerminalEmulator/100/300");
    if (medium > 0)
        std::printf("100x300 runs at %.2f of 40x120 (goal: at least 0.5)\n", large / medium);
    const double heap = summary.counter("ScrollbackMemory/", "heap_bytes");
    if (heap > 0)
        std::printf("10,000 scrollback lines of 120 columns: %.1f MB (%.0f bytes a line), "
                    "filled in %.1f ms\n",
                    heap / 1e6, heap / 10000, summary.counter("ScrollbackMemory/", "fill_ms"));
    benchmark::Shutdown();
    return 0;
}
