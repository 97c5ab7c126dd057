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

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> m_counters;
};

// The middle value (0 for none).
double median(std::vector<double> values);

// Google Benchmark's set-up with the run settings every program here uses: repetitions of
// the benchmarks that are compared run interleaved, so that a busy machine slows both alike.
void initializeBenchmarks(int argc, char **argv);
