#include "BenchSummary.h"
#include "model/HostStore.h"
#include "model/Json.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

// Importing an export file of 100,000 servers, into an empty store and into one that holds
// every one of them already (each record then replaces a stored one by id). Also reports the
// longest time the main thread went without running its event loop during the import, and
// the time QSettings then takes to write the settings file (on the main thread).
namespace {

constexpr int ServerCount = 100000;

const QList<Host> &servers()
{
    static const QList<Host> hosts = [] {
        QList<Host> list;
        list.reserve(ServerCount);
        for (int i = 0; i < ServerCount; ++i) {
            Host host;
            host.name = QStringLiteral("Server %1").arg(i);
            host.address = QStringLiteral("host%1.example.net").arg(i);
            host.user = QStringLiteral("deploy");
            host.group = QStringLiteral("group %1").arg(i % 50);
            host.startupCommand = QStringLiteral("cd /srv/app%1").arg(i);
            list.append(host);
        }
        return list;
    }();
    return hosts;
}

const QByteArray &exportFile()
{
    static const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("hosts"),
                                   Json::encodeList(
                                       servers(), [](const Host &host) { return toJson(host); })}})
            .toJson();
    return data;
}

void importServers(benchmark::State &state)
{
    const bool replacing = state.range(0) != 0;
    const QByteArray &data = exportFile();
    qint64 longestStall = 0;
    qint64 longestWrite = 0;
    for (auto _ : state) {
        QTemporaryDir directory;
        Defaults settings(directory.filePath(QStringLiteral("settings.ini")));
        HostStore store(settings);
        if (replacing)
            store.setHosts(servers());
        settings.sync();
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        QElapsedTimer importing;
        importing.start();
        sinceTick.start();
        ticks.start();
        const int imported = QCoro::waitFor(store.importBackup(data)).count;
        longestStall = std::max(longestStall, sinceTick.elapsed());
        ticks.stop();
        state.SetIterationTime(double(importing.nsecsElapsed()) / 1e9);
        if (imported != ServerCount || store.hosts().size() != ServerCount)
            state.SkipWithError("the import lost servers");
        // QSettings writes the whole file on the main thread, once the event loop runs.
        QElapsedTimer writing;
        writing.start();
        settings.sync();
        longestWrite = std::max(longestWrite, writing.elapsed());
    }
    state.counters["main_stall_ms"] = double(longestStall);
    state.counters["settings_write_ms"] = double(longestWrite);
    state.SetItemsProcessed(state.iterations() * ServerCount);
}

} // namespace

BENCHMARK(importServers)
    ->ArgName("replacing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    initializeBenchmarks(argc, argv);
    exportFile();
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    return 0;
}
