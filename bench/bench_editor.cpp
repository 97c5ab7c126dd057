#include "AwaitTask.h"
#include "BenchSummary.h"
#include "MainThreadTicks.h"
#include "ServerOnSshd.h"
#include "SshdFixture.h"
#include "app/ProductDefaults.h"
#include "editor/SingleFiles.h"
#include "editor/ui/CodeTextView.h"
#include "editor/ui/FileEditor.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"
#include "remote/ReadingPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>

// The editor on a file of 5,000,000 bytes (80-character lines) on the fixture's server,
// offscreen. Open: FileEditor::open to the text shown whole and ready (the fetch through the
// session's master included). Type: 100 characters typed one by one in the middle of the
// text; each keystroke is timed from the key press until the editor has compared its text
// with the saved one (the check that the window's state and the quit question follow).
// The process's first editor window opens once before the timed ones: it loads the fonts and
// the style, which the application's windows have loaded before any editor opens there.
// Close: the window of the editor showing the whole text is closed until the editor is gone;
// unedited, as the user closes it (nothing to ask), and edited (one character typed) as at quit,
// which asks nothing (FileEditor::closeAll). Goals: opening under 1 s, every keystroke under
// 16 ms. While the editor opens or closes a 1 ms timer ticks on the main thread: the longest gap
// between two ticks, with the thread's own work and its wait for a core in it, is the longest
// the window would not have answered. Goal: no gap over 16 ms of the thread's own work or of a
// wait of its own.
namespace {

constexpr qint64 FileSize = 5'000'000;
constexpr int LineLength = 80;
constexpr int Keystrokes = 100;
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

struct Server {
    SshdFixture sshd;
    QTemporaryDir sockets{QStringLiteral("/tmp/qm-bench-XXXXXX")};
    QTemporaryDir settingsFolder;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<ServerOnSshd> files;
    QString error;

    QString folder() const { return sshd.workDir() + QStringLiteral("/editor"); }

    bool prepare()
    {
        if (!sshd.start()) {
            error = sshd.error();
            return false;
        }
        sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        // Lines of 79 characters and a line feed, cut at exactly FileSize bytes.
        const QString script =
            QStringLiteral("rm -rf %1 && mkdir -p %1 && cd %1 && perl -e '"
                           "my $l = (\"x\" x %2) . \"\\n\"; my $s = $l x (int(%3 / %4) + 1);"
                           " print substr($s, 0, %3)' > big.txt")
                .arg(Shell::quoted(folder()))
                .arg(LineLength - 1)
                .arg(FileSize)
                .arg(LineLength);
        const ProcessRun run = sshd.ssh(script, {}, TimeoutMs);
        if (run.exitCode != 0) {
            error = QStringLiteral("the file could not be made: ") + QString::fromUtf8(run.err);
            return false;
        }
        defaults =
            std::make_unique<Defaults>(settingsFolder.filePath(QStringLiteral("settings.ini")));
        Settings::registerDefaults(*defaults);
        files = std::make_unique<ServerOnSshd>(sshd.server(QStringLiteral("Bench")),
                                               sockets.filePath(QStringLiteral("s")), *defaults,
                                               folder());
        if (!awaitTask(files->shown().start(), TimeoutMs)) {
            error = QStringLiteral("the server did not start: ") +
                    files->shown().problem().value_or(QString());
            return false;
        }
        return true;
    }

    RemoteFile row() const
    {
        RemoteFile file;
        file.name = QStringLiteral("big.txt");
        file.kind = RemoteFile::Kind::File;
        file.size = FileSize;
        file.mode = QStringLiteral("-rw-r--r--");
        return file;
    }
};

std::unique_ptr<Server> made;

Server *server()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        made = std::make_unique<Server>();
        if (!made->prepare()) {
            std::fprintf(stderr, "No server: %s\n", qPrintable(made->error));
            made.reset();
        }
    }
    return made.get();
}

// Opens the editor and waits until it shows the text; none when it failed.
FileEditor *openEditor(Server &at, double *ms = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    FileEditor *editor = FileEditor::open(at.row(), at.folder(), at.files->edited()).editor;
    if (!editor || !waitUntil([editor] { return editor->state() != FileEditor::State::Loading; }))
        return nullptr;
    // The text goes into the view over a few turns of the event loop: open once it is in whole.
    const CodeTextView *view = editor->window()->findChild<CodeTextView *>();
    if (!view || !waitUntil([view] { return !view->isLoading(); }))
        return nullptr;
    QCoreApplication::processEvents();
    if (ms)
        *ms = double(timer.nsecsElapsed()) / 1e6;
    return editor->state() == FileEditor::State::Ready ? editor : nullptr;
}

void closeEditors()
{
    FileEditor::closeAll();
    waitUntil([] { return FileEditor::editors().isEmpty(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first editor window of the process, opened before the timed ones: its fonts, font
// fallbacks and style are loaded then, as the application's own windows have loaded them before
// any editor opens. Its main thread's busiest stretch, for the summary; negative until then.
double firstOpenBusiest = -1;

void opening(benchmark::State &state)
{
    Server *at = server();
    if (!at) {
        state.SkipWithError("no server");
        return;
    }
    if (firstOpenBusiest < 0) {
        const MainThreadTicks ticks;
        if (!openEditor(*at)) {
            state.SkipWithError("the editor did not open the file");
            return;
        }
        firstOpenBusiest = ticks.busiest();
        closeEditors();
    }
    for (auto _ : state) {
        double ms = 0;
        auto ticks = std::make_unique<MainThreadTicks>();
        FileEditor *editor = openEditor(*at, &ms);
        const MainThreadTicks::Gap gap = ticks->longestGap();
        const double busiest = ticks->busiest();
        const double held = ticks->held();
        ticks.reset();
        if (!editor) {
            state.SkipWithError("the editor did not open the file");
            return;
        }
        state.SetIterationTime(ms / 1000);
        state.counters["open_ms"] = ms;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = busiest;
        state.counters["held_ms"] = held;
        closeEditors();
    }
}

void typing(benchmark::State &state)
{
    Server *at = server();
    if (!at) {
        state.SkipWithError("no server");
        return;
    }
    FileEditor *editor = openEditor(*at);
    if (!editor) {
        state.SkipWithError("the editor did not open the file");
        return;
    }
    auto *view = editor->window()->findChild<CodeTextView *>();
    {
        // No cursor on the document outlives the editor.
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(int(FileSize / 2));
        view->setTextCursor(cursor);
    }
    view->ensureCursorVisible();
    view->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        double total = 0;
        double longest = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(view, char('a' + i % 26));
            // The queued check runs in the next turn of the event loop.
            QCoreApplication::processEvents();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            total += ms;
            longest = std::max(longest, ms);
        }
        if (!editor->edited() || editor->text().size() != FileSize + Keystrokes) {
            state.SkipWithError("the typed text did not arrive");
            return;
        }
        state.SetIterationTime(total / 1000);
        state.counters["keystroke_ms"] = total / Keystrokes;
        state.counters["longest_ms"] = longest;
        // Back to the file as read, for the next repetition.
        for (int i = 0; i < Keystrokes; ++i)
            QTest::keyClick(view, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    closeEditors();
}

void closing(benchmark::State &state)
{
    const bool edited = state.range(0) != 0;
    Server *at = server();
    if (!at) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        FileEditor *editor = openEditor(*at);
        if (!editor) {
            state.SkipWithError("the editor did not open the file");
            return;
        }
        if (edited) {
            auto *view = editor->window()->findChild<CodeTextView *>();
            {
                QTextCursor cursor = view->textCursor();
                cursor.setPosition(int(FileSize / 2));
                view->setTextCursor(cursor);
            }
            view->setFocus();
            QTest::keyClick(view, 'a');
            if (!waitUntil([editor] { return editor->edited(); })) {
                state.SkipWithError("the typed text did not arrive");
                return;
            }
        }
        // What the opening left on the reading pool is done before the close begins.
        readingPool().waitForDone();
        QCoreApplication::processEvents();
        const QPointer<FileEditor> alive(editor);
        QElapsedTimer timer;
        timer.start();
        auto ticks = std::make_unique<MainThreadTicks>();
        if (edited)
            FileEditor::closeAll();
        else
            editor->window()->close();
        const bool gone = waitUntil([&alive] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        });
        // What the close queued for the next turn, counted with it.
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const MainThreadTicks::Gap gap = ticks->longestGap();
        const double busiest = ticks->busiest();
        const double held = ticks->held();
        ticks.reset();
        if (!gone) {
            state.SkipWithError("the editor did not close");
            return;
        }
        // Whatever the close left to the reading pool ends before the next opening.
        readingPool().waitForDone();
        state.SetIterationTime(ms / 1000);
        state.counters["close_ms"] = ms;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = busiest;
        state.counters["held_ms"] = held;
    }
}

} // namespace

BENCHMARK(opening)->Name("Open")->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(typing)->Name("Type")->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(closing)
    ->Name("Close")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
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

    std::printf("\nEach figure: median of the runs, and the worst.\n");
    if (!summary.values("Open/", "open_ms").empty()) {
        std::printf("Opening a %lld-byte file: %.1f ms, worst %.1f ms (goal: under 1000 ms)\n",
                    FileSize, median(summary.values("Open/", "open_ms")),
                    summary.best("Open/", "open_ms"));
        const double busiest = summary.best("Open/", "busy_ms");
        const double held = summary.best("Open/", "held_ms");
        std::printf("The main thread while it opened: longest gap between 1 ms ticks %.1f ms "
                    "(%s); its own work between two ticks at most %.1f ms, a gap less its wait "
                    "for a core at most %.1f ms (goal: each at most %.0f ms)%s\n",
                    summary.best("Open/", "gap_ms"), summary.gapParts("Open/").c_str(), busiest,
                    held, MainThreadTicks::LateMs,
                    std::max(busiest, held) <= MainThreadTicks::LateMs ? "" : "  above target");
        std::printf("  (the process's first editor window, opened before these to load the "
                    "fonts and the style as the application's windows have: its own work between "
                    "two ticks at most %.1f ms)\n",
                    firstOpenBusiest);
    }
    if (!summary.values("Type/", "keystroke_ms").empty()) {
        std::printf("Typing %d characters into it: %.2f ms a keystroke with the check, longest "
                    "%.2f ms, worst %.2f ms (goal: under 16 ms)\n",
                    Keystrokes, median(summary.values("Type/", "keystroke_ms")),
                    median(summary.values("Type/", "longest_ms")),
                    summary.best("Type/", "longest_ms"));
    }
    for (const auto &[name, what] : {std::pair{"Close/0", "unedited, as the user closes it"},
                                     std::pair{"Close/1", "edited, at quit"}}) {
        if (summary.values(name, "close_ms").empty())
            continue;
        const double busiest = median(summary.values(name, "busy_ms"));
        const double held = median(summary.values(name, "held_ms"));
        std::printf("Closing it (%s): %.1f ms to the editor gone, worst %.1f ms; the main "
                    "thread: longest gap between 1 ms ticks %.1f ms, worst %.1f ms (%s); its own "
                    "work between two ticks %.1f ms, worst %.1f ms; a gap less its wait for a core "
                    "%.1f ms, worst %.1f ms (goal: each at most %.0f ms)%s\n",
                    what, median(summary.values(name, "close_ms")), summary.best(name, "close_ms"),
                    median(summary.values(name, "gap_ms")), summary.best(name, "gap_ms"),
                    summary.gapParts(name).c_str(), busiest, summary.best(name, "busy_ms"), held,
                    summary.best(name, "held_ms"), MainThreadTicks::LateMs,
                    std::max(summary.best(name, "busy_ms"), summary.best(name, "held_ms")) <=
                            MainThreadTicks::LateMs
                        ? ""
                        : "  above target");
    }
    closeEditors();
    if (made) {
        awaitTask(made->files->close());
        made.reset();
    }
    benchmark::Shutdown();
    return 0;
}
