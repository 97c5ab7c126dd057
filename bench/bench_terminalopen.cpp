#include "BenchSummary.h"
#include "MainThreadTicks.h"
#include "MixedStream.h"
#include "ThreadClocks.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <utility>

// Opening a terminal window whose screen is full of mixed text: the time its first paint took,
// the whole pass of the event loop that showed it, the longest pass of the window's painting
// after it and the longest the main thread was busy at a stretch in the second after it. Next to
// it, in the same repetition, the same for a window of the same size that only fills its
// background, and once more a frame later: what opening and painting again any window that
// large costs on the platform. Run with QT_QPA_PLATFORM=xcb and DISPLAY set (an Xvfb server,
// say) for a real X window.
namespace {

// The paints of one window: the first one's time and CPU time, and how many came.
struct Paints {
    double firstMs = -1;
    double firstCpuMs = 0;
    double longestLaterMs = 0; // of the paints after the first
    int count = 0;
    // The longest pass of the window's painting (the window system's part in it too).
    double longestPassMs = 0;

    template <typename Event> bool timePass(QEvent *event, Event &&handle)
    {
        if (event->type() != QEvent::UpdateRequest)
            return handle();
        QElapsedTimer took;
        took.start();
        const bool handled = handle();
        longestPassMs = std::max(longestPassMs, double(took.nsecsElapsed()) / 1e6);
        return handled;
    }

    template <typename Paint> void time(Paint &&paint)
    {
        QElapsedTimer took;
        took.start();
        const double cpu = threadCpuMs();
        paint();
        const double ms = double(took.nsecsElapsed()) / 1e6;
        if (count++ == 0) {
            firstMs = ms;
            firstCpuMs = threadCpuMs() - cpu;
        } else {
            longestLaterMs = std::max(longestLaterMs, ms);
        }
    }
};

class OpenedView : public TerminalView {
public:
    using TerminalView::TerminalView;
    Paints paints;

protected:
    bool event(QEvent *event) override
    {
        return paints.timePass(event, [&] { return TerminalView::event(event); });
    }
    void paintEvent(QPaintEvent *event) override
    {
        paints.time([&] { TerminalView::paintEvent(event); });
    }
};

// A window that only fills its background, in the view's colour, and does so once more a frame
// after it was shown: what painting a window that large again soon after it opened costs.
class PlainWindow : public QWidget {
public:
    PlainWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(16, this, [this] { update(); });
    }
    Paints paints;

protected:
    bool event(QEvent *event) override
    {
        return paints.timePass(event, [&] { return QWidget::event(event); });
    }
    void paintEvent(QPaintEvent *event) override
    {
        paints.time([&] {
            QPainter painter(this);
            painter.fillRect(event->rect(), QColor(0x28, 0x2a, 0x36));
        });
    }
};

struct Opening {
    double firstPaintMs = -1;
    double firstPaintCpuMs = 0;
    // From show() to the end of the pass of the event loop that painted first (the window's
    // creation, the paint and handing the pixels to the window system).
    double shownMs = 0;
    // The longest stretch the main thread was busy in the second after, and the paints in it.
    double afterMs = 0;
    int paintsAfter = 0;
    double longestPaintAfterMs = 0;
    double longestPassMs = 0;
};

template <typename Widget> Opening open(Widget &widget, QSize size)
{
    widget.resize(size);
    QElapsedTimer shown;
    shown.start();
    widget.show();
    while (widget.paints.count == 0 && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Opening opening;
    opening.shownMs = double(shown.nsecsElapsed()) / 1e6;
    opening.firstPaintMs = widget.paints.firstMs;
    opening.firstPaintCpuMs = widget.paints.firstCpuMs;
    const int before = widget.paints.count;
    const MainThreadTicks ticks;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    opening.afterMs = ticks.longest();
    opening.paintsAfter = widget.paints.count - before;
    opening.longestPaintAfterMs = widget.paints.longestLaterMs;
    opening.longestPassMs = widget.paints.longestPassMs;
    return opening;
}

// A window of rows x columns on a session whose screen and scrollback hold mixed text.
void openTerminal(benchmark::State &state)
{
    const int rows = int(state.range(0)), columns = int(state.range(1));
    const QString text = QString::fromUtf8(mixedStream(qsizetype(rows) * columns * 6, 5));
    for (auto _ : state) {
        PlainWindow plain;
        TerminalSession sizingSession;
        const TerminalView sizing(&sizingSession);
        const QSize cell = sizing.cellSize();
        const QSize size(cell.width() * columns +
                             sizing.findChild<QScrollBar *>()->sizeHint().width(),
                         cell.height() * rows);
        const Opening reference = open(plain, size);
        TerminalSession session;
        session.printText(text);
        OpenedView view(&session);
        view.setScrollback(10000);
        const Opening opened = open(view, size);
        if (opened.firstPaintMs < 0 || reference.firstPaintMs < 0 ||
            view.emulator()->rows() != rows || view.emulator()->columns() != columns) {
            state.SkipWithError("the window did not paint at the size asked for");
            return;
        }
        state.SetIterationTime(opened.shownMs / 1e3);
        state.counters["first_paint_ms"] = opened.firstPaintMs;
        state.counters["first_paint_cpu_ms"] = opened.firstPaintCpuMs;
        state.counters["shown_ms"] = opened.shownMs;
        state.counters["after_ms"] = opened.afterMs;
        state.counters["paints_after"] = opened.paintsAfter;
        state.counters["longest_paint_after_ms"] = opened.longestPaintAfterMs;
        state.counters["longest_pass_ms"] = opened.longestPassMs;
        state.counters["plain_longest_pass_ms"] = reference.longestPassMs;
        state.counters["plain_longest_paint_after_ms"] = reference.longestPaintAfterMs;
        state.counters["plain_first_paint_ms"] = reference.firstPaintMs;
        state.counters["plain_shown_ms"] = reference.shownMs;
        state.counters["plain_after_ms"] = reference.afterMs;
    }
}

} // namespace

BENCHMARK(openTerminal)
    ->Name("OpenTerminal")
    ->Args({40, 120})
    ->Args({100, 300})
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    bool headed = false;
    for (const char *screen : {"40/120", "100/300"}) {
        const std::string name = std::string("OpenTerminal/") + screen;
        if (summary.values(name, "shown_ms").empty())
            continue;
        if (!std::exchange(headed, true))
            std::printf("\nopening a window on the %s platform (ms, medians of the repetitions; "
                        "in brackets the plain window's in the same repetitions)\n%-8s %16s "
                        "%16s %18s %18s %18s %8s\n",
                        qPrintable(QGuiApplication::platformName()), "screen", "first paint",
                        "shown", "paint after", "pass after", "busy after", "paints");
        const auto pair = [&](const char *view, const char *plain) {
            char text[64];
            std::snprintf(text, sizeof text, "%.1f (%.1f)", median(summary.values(name, view)),
                          median(summary.values(name, plain)));
            return std::string(text);
        };
        std::printf("%-8s %16s %16s %18s %18s %18s %8.0f\n", screen,
                    pair("first_paint_ms", "plain_first_paint_ms").c_str(),
                    pair("shown_ms", "plain_shown_ms").c_str(),
                    pair("longest_paint_after_ms", "plain_longest_paint_after_ms").c_str(),
                    pair("longest_pass_ms", "plain_longest_pass_ms").c_str(),
                    pair("after_ms", "plain_after_ms").c_str(),
                    median(summary.values(name, "paints_after")));
        const std::vector<double> first = summary.values(name, "first_paint_ms");
        const std::vector<double> after = summary.values(name, "after_ms");
        std::printf("%-8s the longest first paint %.1f, the longest busy stretch after %.1f "
                    "(goal: each within 16)\n",
                    "", *std::max_element(first.begin(), first.end()),
                    *std::max_element(after.begin(), after.end()));
    }
    benchmark::Shutdown();
    return 0;
}
