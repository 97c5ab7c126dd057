#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// Prints the usual console report and remembers, for every benchmark, its best rate over the
// repetitions, so that a run can end with a comparison.
class BenchSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override;

    // Best bytes per second of the benchmark with this name and arguments ("BM_X/24/80"; 0
    // when it did not run).
    double bestRate(const std::string &name) const;
    // A counter's value in the last repetition, its highest, and all of them in order.
    double counter(const std::string &name, const std::string &counter) const;
    double best(const std::string &name, const std::string &counter) const;
    std::vector<double> values(const std::string &name, const std::string &counter) const;
    // A counter's value in the repetition where another was highest (a part of the longest
    // gap: its work, its waiting); 0 when either is missing.
    double whereHighest(const std::string &name, const std::string &counter,
                        const std::string &highest) const;
    // Of the longest gap of all repetitions, as MainThreadTicks::count set it: "its own work
    // 2.1 ms, waiting for a core 30.5 ms, asleep (blocked or idle) 1.0 ms". Asleep is the rest:
    // the wait for the next tick, or a wait the thread blocked in.
    std::string gapParts(const std::string &name, const std::string &gap = "gap") const;

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> m_counters;
};

// The middle value (0 for none).
double median(std::vector<double> values);

// Google Benchmark's set-up with the run settings every program here uses: repetitions of
// the benchmarks that are compared run interleaved, so that a busy machine slows both alike.
void initializeBenchmarks(int argc, char **argv);
