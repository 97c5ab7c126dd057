#include "BenchSummary.h"
#include "ThreadClocks.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/BroadcastKeys.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

// One key typed into a window of 16 panes typing into all panes: the key monitor asks each
// pane whether it stands at a password prompt and hands the key to every other pane in the
// same state, then the pane typed in takes it. Every pane runs a program that reads what it
// is sent, under a screen of text. Goal: under 1 ms a key.
namespace {

constexpr int PaneCount = 16;

// A window's panes, each drawn by a shown view; atPrompt of them end their screen with a
// password prompt, the others with a shell prompt.
class Window {
public:
    explicit Window(int atPrompt)
        : m_settings(m_directory.filePath(QStringLiteral("settings.ini"))), m_store(m_settings),
          m_panes(session(), m_store, [](bool) { return std::make_shared<TerminalRef>(); })
    {
        for (int i = 1; i < PaneCount; ++i)
            m_panes.split(false, std::nullopt, false);
        auto *grid = new QGridLayout(&m_window);
        const QList<Pane> panes = m_panes.panes();
        for (int i = 0; i < PaneCount; ++i) {
            TerminalSession *session = panes[i].ref->openSession();
            auto *view = new QuillmereTerminalView(session, m_settings, &m_window);
            panes[i].ref->holdWhile(view);
            m_views.insert(session, view);
            grid->addWidget(view, i / 4, i % 4);
            session->start(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("stty raw -echo; exec cat")},
                           {QStringLiteral("PATH=/usr/bin:/bin")}, 24, 80);
            QString screen;
            for (int row = 0; row < 23; ++row)
                screen += QStringLiteral("drwxr-xr-x  2 deploy deploy 4096 Jan  1 12:00 "
                                         "folder-%1\r\n")
                              .arg(row);
            // The last panes are the ones at a prompt, so the one typed in (the first) is not.
            screen += i >= PaneCount - atPrompt ? QStringLiteral("[sudo] password for deploy: ")
                                                : QStringLiteral("deploy@server:~$ ");
            session->printText(screen);
        }
        m_window.resize(1600, 900);
        m_window.show();
        m_panes.setFocused(panes.first().id);
        m_panes.setBroadcast(true);
        // The views as the window's pane area finds them.
        m_keys = std::make_unique<BroadcastKeys>(
            m_panes.broadcastGroup(),
            [this](const TerminalSession *session) { return m_views.value(session); });
    }

    QuillmereTerminalView *source() const
    {
        return m_views.value(m_panes.panes().first().ref->session());
    }
    QString error() const
    {
        for (const Pane &pane : m_panes.panes()) {
            if (!pane.ref->session()->isRunning())
                return pane.ref->session()->errorString();
        }
        return {};
    }

private:
    static Session session()
    {
        Session session;
        session.host.address = QStringLiteral("server.example");
        return session;
    }

    QTemporaryDir m_directory;
    Defaults m_settings;
    HostStore m_store;
    WindowPanes m_panes;
    QWidget m_window;
    QHash<const TerminalSession *, QuillmereTerminalView *> m_views;
    std::unique_ptr<BroadcastKeys> m_keys;
};

void relayOneKey(benchmark::State &state)
{
    const int atPrompt = int(state.range(0));
    Window window(atPrompt);
    QCoreApplication::processEvents();
    if (const QString error = window.error(); !error.isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    QuillmereTerminalView *source = window.source();
    std::vector<double> times;
    double worst = -1;
    CoreWaits worstTimes;
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        const CoreWaits before = ownCoreWaits();
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(source, &key);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const CoreWaits after = ownCoreWaits();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e6);
        if (times.back() > worst) {
            worst = times.back();
            worstTimes = after.since(before);
        }
        // The programs read what they were sent, outside the measured time.
        QCoreApplication::processEvents();
    }
    state.counters["receiving"] = PaneCount - 1 - atPrompt;
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["worst_us"] = times.back();
    // Of the slowest key: the main thread's work, and its wait for a core.
    state.counters["worst_cpu_us"] = double(worstTimes.ran) / 1e3;
    state.counters["worst_queued_us"] = double(worstTimes.queued) / 1e3;
}

} // namespace

// All 15 others at a shell like the pane typed in; then 8 of them at a password prompt.
BENCHMARK(relayOneKey)
    ->Name("RelayOneKey")
    ->Arg(0)
    ->Arg(8)
    ->Iterations(2000)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::printf("\none key typed into %d panes typing into all panes (goal: under 1000 us):\n",
                PaneCount);
    for (const char *args : {"0", "8"}) {
        const std::string name = std::string("RelayOneKey/") + args;
        std::printf("  %s of the others at a password prompt: median %.1f us a key, 99%% "
                    "within %.1f us, the slowest %.1f us (medians of the repetitions)\n",
                    args, median(summary.values(name, "median_us")),
                    median(summary.values(name, "p99_us")),
                    median(summary.values(name, "worst_us")));
        const std::vector<double> worst = summary.values(name, "worst_us");
        const std::vector<double> cpu = summary.values(name, "worst_cpu_us");
        const std::vector<double> queued = summary.values(name, "worst_queued_us");
        const auto slowest = std::max_element(worst.begin(), worst.end());
        if (slowest != worst.end() && cpu.size() == worst.size() && queued.size() == worst.size()) {
            const size_t at = size_t(slowest - worst.begin());
            std::printf("    the slowest key of all %.1f us: the main thread worked %.1f us of "
                        "it and waited for a core %.1f us\n",
                        *slowest, cpu[at], queued[at]);
        }
    }
    benchmark::Shutdown();
    return 0;
}
