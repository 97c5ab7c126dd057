/*
 * Keeps every counter of every successful repetition while the console report is printed, and
 * answers questions about them by benchmark name once the runs are over. Values are stored in the
 * order the repetitions are reported, so the same index in two counters of one benchmark means the
 * same repetition as long as both were set each time. whereHighest and gapParts rest on that.
 */
#include "BenchSummary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

void BenchSummary::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        // Aggregates such as the mean arrive as runs of their own and would otherwise be mixed in
        // with the repetitions.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // Built from the function and its arguments only, as in "RelayOneKey/8", since the
        // library's full name also carries settings such as the iteration count.
        const std::string name = run.run_name.function_name + "/" + run.run_name.args;
        for (const auto &[key, value] : run.counters)
            m_counters[name][key].push_back(value);
    }
}

double BenchSummary::bestRate(const std::string &name) const
{
    return best(name, "bytes_per_second");
}

std::vector<double> BenchSummary::values(const std::string &name, const std::string &counter) const
{
    const auto found = m_counters.find(name);
    if (found == m_counters.end())
        return {};
    const auto value = found->second.find(counter);
    return value == found->second.end() ? std::vector<double>() : value->second;
}

double BenchSummary::counter(const std::string &name, const std::string &counter) const
{
    const std::vector<double> all = values(name, counter);
    return all.empty() ? 0 : all.back();
}

double BenchSummary::best(const std::string &name, const std::string &counter) const
{
    const std::vector<double> all = values(name, counter);
    return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
}

double BenchSummary::whereHighest(const std::string &name, const std::string &counter,
                                  const std::string &highest) const
{
    const std::vector<double> highs = values(name, highest);
    const std::vector<double> parts = values(name, counter);
    const auto top = std::max_element(highs.begin(), highs.end());
    // With highs of 4, 9, 7 and parts of 1, 2, 3 the top is at index 1 and the result is 2. Lists
    // of different lengths can't be matched by index, so they give 0.
    return top == highs.end() || parts.size() != highs.size() ? 0
                                                              : parts[size_t(top - highs.begin())];
}

std::string BenchSummary::gapParts(const std::string &name, const std::string &gap) const
{
    const double work = whereHighest(name, gap + "_work_ms", gap + "_ms");
    const double waiting = whereHighest(name, gap + "_wait_ms", gap + "_ms");
    // The three times come from different clocks, so work and waiting can add up to slightly more
    // than the gap; the rest is then 0, not negative.
    const double asleep = std::max(0.0, best(name, gap + "_ms") - work - waiting);
    char text[160];
    std::snprintf(text, sizeof text,
                  "its own work %.1f ms, waiting for a core %.1f ms, asleep (blocked or idle) "
                  "%.1f ms",
                  work, waiting, asleep);
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3. The list
    // is a copy, so the caller's order survives the partial sort.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void initializeBenchmarks(int argc, char **argv)
{
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program's name, ahead of the user's own flags, so that the same flag
    // given on the command line is read later and wins.
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
}
