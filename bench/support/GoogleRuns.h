#pragma once
// Google Benchmark's runs as bench::Runs: each repetition of a benchmark is one run (five unless
// --benchmark_repetitions says otherwise, after a warm-up). The reporter keeps every repetition's
// real time, CPU time and counters under the benchmark's name and argument ("read/1000"), so that a
// benchmark can pair its library's runs with its limit's and report them as every benchmark does.

#include "bench/support/Runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// "/N", the part of a benchmark's name that gives its size. Built by appending: GCC 12 at -O3
// inlines `"/" + std::to_string(n)` and reports a -Wrestrict overlap of 2^63 bytes that cannot
// happen (a known false positive of its std::string code).
inline std::string sizeSuffix(long long n)
{
    std::string s = "/";
    s += std::to_string(n);
    return s;
}

// argv with --benchmark_repetitions=<n> and, when `warmUp`, a warm-up
// (--benchmark_min_warmup_time=0.2: the first run of a process faults in its memory) added
// unless they are given; argv[argc] stays null. Google Benchmark warms up a benchmark of a fixed
// number of iterations by running it once more whatever that benchmark asks.
inline std::vector<char *> withRepetitions(int argc, char **argv, int n = 5, bool warmUp = true)
{
    std::vector<char *> args(argv, argv + argc);
    static std::string repetitions, warmUpFlag = "--benchmark_min_warmup_time=0.2";
    const auto given = [&](const char *flag) {
        return std::any_of(args.begin(), args.end(),
            [flag](const char *a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions=")) {
        repetitions = "--benchmark_repetitions=" + std::to_string(n);
        args.push_back(repetitions.data());
    }
    if (warmUp && !given("--benchmark_min_warmup_time=")) args.push_back(warmUpFlag.data());
    args.push_back(nullptr);
    return args;
}

class RepetitionsReporter : public benchmark::ConsoleReporter {
public:
    struct Repetition {
        double realMs = 0; // the manual time for a benchmark that sets it
        double cpuMs = 0;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const std::string name = nameOf(r);
            if (r.error_occurred) {
                m_failed.push_back(name);
                continue;
            }
            if (r.run_type != Run::RT_Iteration) continue;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            Repetition rep { r.GetAdjustedRealTime() * toMs, r.GetAdjustedCPUTime() * toMs, {} };
            for (const auto &[key, counter] : r.counters)
                rep.counters[key] = counter.value;
            m_runs[name].push_back(rep);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The repetitions of "name/argument" (or of "name" alone), in the order they ran.
    const std::vector<Repetition> &repetitions(const std::string &name) const
    {
        static const std::vector<Repetition> none;
        const auto it = m_runs.find(name);
        return it == m_runs.end() ? none : it->second;
    }
    const std::vector<std::string> &failed() const { return m_failed; }

    // The library's runs beside the limit's, repetition by repetition: `of` takes the library's
    // figure from a repetition, `limitOf` the limit's.
    template<class Of, class LimitOf>
    Runs pair(const std::string &label, Clock clock, const std::string &library, Of of,
        const std::string &limit, LimitOf limitOf) const
    {
        Runs runs(label, clock);
        const std::vector<Repetition> &a = repetitions(library), &b = repetitions(limit);
        for (std::size_t i = 0; i < a.size(); ++i)
            runs.add(of(a[i]), i < b.size() ? limitOf(b[i]) : 0);
        return runs;
    }

    // Prints the benchmarks that failed; false when one did.
    bool printFailed() const
    {
        for (const std::string &f : m_failed)
            std::printf("ERROR: %s did not finish\n", f.c_str());
        return m_failed.empty();
    }

private:
    static std::string nameOf(const Run &r)
    {
        const std::string &args = r.run_name.args;
        return r.run_name.function_name + (args.empty() ? std::string() : "/" + args);
    }

    std::map<std::string, std::vector<Repetition>> m_runs;
    std::vector<std::string> m_failed;
};

} // namespace bench
