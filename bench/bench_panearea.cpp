#include "BenchSummary.h"
#include "ThreadClocks.h"
#include "app/ProductDefaults.h"
#include "files/WindowFiles.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

// A terminal window's pane area split to 16 panes (a 4 by 4 grid: a row of four, then each
// of them a column of four) and closed back to one pane, each edit drawn at once, offscreen
// at 1100 by 700: the splitters laid out and the window's own repaint of what the edit
// changed, into its backing store, as a shown window does it. A split includes making the
// new pane; its ssh starts once the split is drawn, and that start is timed apart. The panes'
// ssh goes to a port on 127.0.0.1 that takes the connection and never answers, so every ssh
// runs on through the edits, as in a window of working panes; nothing leaves the machine.
// Goal: every edit under 16 ms.
//
// Also told, apart from the edits: the edits of 16 ms or more, the most the interface thread
// worked in one edit (an edit that took longer was kept waiting), how many panes each edit
// repainted, and how long a repaint of the whole area takes (QWidget::render), the most an
// edit could have to paint.
namespace {

constexpr int Panes = 16;

std::shared_ptr<TerminalRef> newRef(bool hidden)
{
    auto ref = std::make_shared<TerminalRef>();
    ref->setHiddenBehindFiles(hidden);
    return ref;
}

// The edits, each timed from the change of the tree until the area is painted.
struct Edits {
    std::vector<double> afterMs; // what ran after the repaint of a split (its ssh start)
    std::vector<double> cpuMs;   // this thread's work in each edit
    std::vector<double> splitMs;
    std::vector<double> closeMs;
    std::vector<double> panesPainted;
    std::vector<double> wholeMs;
};

// The window the pane area fills; it tells when its repaint of what an edit changed is done.
class Window : public QWidget {
public:
    const QElapsedTimer *clock = nullptr;
    double paintedMs = -1;
    double paintedCpuMs = -1;

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::UpdateRequest && clock) {
            paintedMs = double(clock->nsecsElapsed()) / 1e6;
            paintedCpuMs = threadCpuMs();
        }
        return handled;
    }
};

// Counts the terminals painted, one for each pane a repaint reached.
class PaintCounter : public QObject {
public:
    int painted = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->inherits("TerminalView"))
            ++painted;
        return false;
    }
};

bool splitAndBack(Edits &edits, QString &error)
{
    QTemporaryDir folder;
    Defaults settings(folder.filePath(QStringLiteral("settings.ini")));
    Settings::registerDefaults(settings);
    settings.set(Settings::KeepAlive, 0);
    HostStore store(settings);

    // Takes the panes' connections and never answers: each ssh waits for the server's
    // greeting all through the edits, as a pane's ssh runs on in a window being split.
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    Session session;
    session.host.name = QStringLiteral("nowhere");
    session.host.address = QStringLiteral("127.0.0.1");
    session.host.port = silent.serverPort();
    WindowFiles files(settings, BrowserServices());
    WindowPanes panes(session, store, &newRef);
    QObject::connect(&panes, &WindowPanes::paneEnding, [](const Pane &pane) { pane.ref->end(); });
    Window window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    PaneArea area(
        panes, [&files](const Host &host) { return files.enter(host); }, settings, store);
    layout->addWidget(&area);
    window.resize(1100, 700);
    window.show();
    QCoreApplication::processEvents();

    PaintCounter counter;
    qApp->installEventFilter(&counter);
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QElapsedTimer timer;
    window.clock = &timer;
    double after = 0;
    double cpuAtStart = 0;
    const auto drawn = [&] {
        counter.painted = 0;
        window.paintedMs = -1;
        window.paintedCpuMs = -1;
        // The layout, then the window's repaint (posted by the layout's changes). An edit is
        // done when the repaint is; what the loop runs after it (a new pane's ssh starting)
        // is told apart.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const double total = double(timer.nsecsElapsed()) / 1e6;
        const double ms = window.paintedMs >= 0 ? window.paintedMs : total;
        after = total - ms;
        edits.cpuMs.push_back((window.paintedCpuMs >= 0 ? window.paintedCpuMs : threadCpuMs()) -
                              cpuAtStart);
        edits.panesPainted.push_back(counter.painted);
        QElapsedTimer whole;
        whole.start();
        area.render(&picture);
        edits.wholeMs.push_back(double(whole.nsecsElapsed()) / 1e6);
        return ms;
    };
    const auto split = [&](bool vertical) {
        timer.start();
        cpuAtStart = threadCpuMs();
        panes.split(vertical, std::nullopt, false);
        edits.splitMs.push_back(drawn());
        edits.afterMs.push_back(after);
    };

    // A row of four, then each of them a column of four.
    QList<QUuid> row{panes.focused()};
    for (int i = 0; i < 3; ++i) {
        split(false);
        row.append(panes.focused());
    }
    for (const QUuid &top : row) {
        panes.setFocused(top);
        for (int i = 0; i < 3; ++i)
            split(true);
    }
    if (panes.panes().size() != Panes) {
        error = QStringLiteral("the window holds %1 panes").arg(panes.panes().size());
        return false;
    }
    // Back to one, the newest first.
    while (panes.panes().size() > 1) {
        const QUuid newest = panes.panes().constLast().id;
        timer.start();
        cpuAtStart = threadCpuMs();
        panes.close(newest);
        edits.closeMs.push_back(drawn());
    }

    for (const Pane &pane : panes.panes())
        pane.ref->end();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

double sum(const std::vector<double> &values)
{
    double total = 0;
    for (const double value : values)
        total += value;
    return total;
}

double mean(const std::vector<double> &values)
{
    return values.empty() ? 0 : sum(values) / double(values.size());
}

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void splitsAndCloses(benchmark::State &state)
{
    for (auto _ : state) {
        Edits edits;
        QString error;
        if (!splitAndBack(edits, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        std::vector<double> all = edits.splitMs;
        all.insert(all.end(), edits.closeMs.begin(), edits.closeMs.end());
        state.SetIterationTime(sum(all) / 1e3);
        state.counters["edit_ms"] = mean(all);
        state.counters["edit_median_ms"] = median(all);
        state.counters["edit_max_ms"] = longest(all);
        state.counters["split_ms"] = mean(edits.splitMs);
        state.counters["split_max_ms"] = longest(edits.splitMs);
        state.counters["close_ms"] = mean(edits.closeMs);
        state.counters["close_max_ms"] = longest(edits.closeMs);
        state.counters["edits"] = double(all.size());
        state.counters["panes_painted"] = mean(edits.panesPainted);
        state.counters["whole_ms"] = mean(edits.wholeMs);
        state.counters["start_ms"] = mean(edits.afterMs);
        state.counters["edit_max_cpu_ms"] = longest(edits.cpuMs);
        state.counters["over_16_ms"] =
            double(std::count_if(all.begin(), all.end(), [](double ms) { return ms >= 16; }));
    }
}

} // namespace

BENCHMARK(splitsAndCloses)
    ->Name("SplitTo16AndBack")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double fewest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    // Named by function and (no) arguments.
    const std::string name = "SplitTo16AndBack/";
    std::printf("\n16 panes at 1100x700 and back, each edit laid out and painted: %.1f ms per "
                "edit (median of the runs' means; median edit %.1f ms; best run %.1f ms), splits "
                "%.1f ms, closes %.1f ms; the slowest edit of any run %.1f ms (goal: under 16 ms "
                "per edit)\n",
                median(summary.values(name, "edit_ms")),
                median(summary.values(name, "edit_median_ms")),
                fewest(summary.values(name, "edit_ms")), median(summary.values(name, "split_ms")),
                median(summary.values(name, "close_ms")), summary.best(name, "edit_max_ms"));
    std::printf("  edits of 16 ms or more: %.0f of %zu; the most this thread worked in one edit: "
                "%.1f ms\n",
                sum(summary.values(name, "over_16_ms")),
                summary.values(name, "edits").size() *
                    size_t(median(summary.values(name, "edits"))),
                summary.best(name, "edit_max_cpu_ms"));
    std::printf("  panes repainted per edit: %.1f; a repaint of the whole area (not part of an "
                "edit): %.1f ms; a new pane's ssh starting, after its split is drawn: %.1f ms\n",
                median(summary.values(name, "panes_painted")),
                median(summary.values(name, "whole_ms")), median(summary.values(name, "start_ms")));
    benchmark::Shutdown();
    return 0;
}
