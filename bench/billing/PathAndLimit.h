#pragma once
// What the billing benchmarks share: a path and its limit timed one after the other in each run,
// on the wall clock and on the process's CPU clock, each run going to the cases that every
// benchmark reports (bench/support/Runs.h), printed after Google Benchmark's own table.

#include "bench/support/Runs.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace billingbench {

struct Time {
    double wallMs = 0, cpuMs = 0;
};

inline double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template<typename F> Time timed(F &&f)
{
    const double cpu = cpuMs();
    QElapsedTimer clock;
    clock.start();
    f();
    return { double(clock.nsecsElapsed()) / 1e6, cpuMs() - cpu };
}

// Every case of the program, by its label on each clock.
inline bench::Report &report()
{
    static bench::Report r;
    return r;
}

// One run: the path, then its limit; both go to the case `label`, on both clocks. Returns the
// path's time.
template<typename P, typename L> Time run(const std::string &label, P &&path, L &&limit)
{
    const Time p = timed(path);
    const Time l = timed(limit);
    report()(label, bench::Clock::Wall).add(p.wallMs, l.wallMs);
    report()(label, bench::Clock::Cpu).add(p.cpuMs, l.cpuMs);
    return p;
}

// The same with two limits that give the same result: the faster of the two in this run, on
// each clock, is the run's limit. Each limit's wall time goes to `limitsMs`.
template<typename P, typename L, typename M>
Time run(
    const std::string &label, P &&path, L &&limit, M &&other, std::vector<double> (&limitsMs)[2])
{
    const Time p = timed(path);
    const Time l = timed(limit);
    const Time m = timed(other);
    report()(label, bench::Clock::Wall).add(p.wallMs, std::min(l.wallMs, m.wallMs));
    report()(label, bench::Clock::Cpu).add(p.cpuMs, std::min(l.cpuMs, m.cpuMs));
    limitsMs[0].push_back(l.wallMs);
    limitsMs[1].push_back(m.wallMs);
    return p;
}

} // namespace billingbench

// The CNAB return benchmarks (ReturnBench.cpp), at each number of entries.
void registerReturnBenchmarks(const std::vector<int64_t> &entries);
// How their time grew from the fewest entries to the most, beside their limit's.
void printReturnGrowth(const std::vector<int64_t> &entries);
