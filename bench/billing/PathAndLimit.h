#pragma once
// What the billing benchmarks share: a path and its limit timed one after the other in each run
// (wall and CPU time of the process), the median and the worst of the runs as counters, a run
// more than five times its median as an error, and the return benchmarks' registration.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace billingbench {

struct Time {
    double wall = 0, cpu = 0; // ns
};

inline double cpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

template<typename F> Time timed(F &&f)
{
    const double cpu = cpuNs();
    QElapsedTimer clock;
    clock.start();
    f();
    return { double(clock.nsecsElapsed()), cpuNs() - cpu };
}

struct Run {
    Time path, limit;
};

// The path, then its limit, in one run.
template<typename P, typename L> Run timeBoth(P &&path, L &&limit)
{
    Run r;
    r.path = timed(path);
    r.limit = timed(limit);
    return r;
}

class Runs {
public:
    void add(const Run &r) { m_runs.push_back(r); }

    // Counters in `unit` (nanoseconds times `scale`): the path's and the limit's median and worst
    // run, and the ratio of each run's path to its limit (wall and CPU), median and worst.
    void report(benchmark::State &state, double scale, const std::string &unit) const
    {
        std::vector<double> path, limit, ratio, cpuRatio;
        for (const Run &r : m_runs) {
            path.push_back(r.path.wall * scale);
            limit.push_back(r.limit.wall * scale);
            ratio.push_back(r.path.wall / r.limit.wall);
            cpuRatio.push_back(r.path.cpu / r.limit.cpu);
        }
        if (path.empty()) return;
        for (const auto *v : { &path, &limit })
            if (worst(*v) > 5 * median(*v))
                state.SkipWithError("a run took more than five times the median");
        state.counters[unit + "_median"] = median(path);
        state.counters[unit + "_worst"] = worst(path);
        state.counters["limit_" + unit + "_median"] = median(limit);
        state.counters["limit_" + unit + "_worst"] = worst(limit);
        state.counters["x_limit_median"] = median(ratio);
        state.counters["x_limit_worst"] = worst(ratio);
        state.counters["x_limit_cpu_median"] = median(cpuRatio);
        state.counters["x_limit_cpu_worst"] = worst(cpuRatio);
    }

private:
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static double worst(const std::vector<double> &v)
    {
        return *std::max_element(v.begin(), v.end());
    }

    std::vector<Run> m_runs;
};

// Notes a benchmark that failed, so that the program exits with 1.
class FailureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.error_occurred) failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

} // namespace billingbench

// The CNAB return benchmarks (ReturnBench.cpp), at each number of entries.
void registerReturnBenchmarks(const std::vector<int64_t> &entries);
