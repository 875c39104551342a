#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and prints, for each (measured, baseline) pair, how many times slower the measured
// one was than its baseline in this same run, so a result does not depend on the machine it ran on.
class BenchRatio final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the median stands for the benchmark; single runs count as they are.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    static int runAndPrint(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        benchmark::Initialize(&argc, argv);
        BenchRatio reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const auto& [measured, baseline] : pairs) {
            const auto m = reporter.m_times.find(measured);
            const auto b = reporter.m_times.find(baseline);
            if (m == reporter.m_times.end() || b == reporter.m_times.end() || b->second <= 0)
                continue;
            std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(), m->second / b->second);
        }
        benchmark::Shutdown();
        return 0;
    }

    // The time a benchmark reported in this run, in its unit; 0 when it did not run.
    double time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
};
