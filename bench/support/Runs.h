#pragma once
// How every benchmark reports a case: the library's time beside its limit's, run by run, both
// measured in the same run on the same clock (wall, or CPU where the benchmark takes it). It
// prints the median and the worst run of each side, the ratio (the median of the runs' ratios)
// and its spread, and a second line with every run, which scripts/bench-table.py reads:
//
//   1,000 orders [wall]: time 499.6 ms median, 530.1 ms worst; limit 256.2 ms median,
//       270.0 ms worst; ratio 1.96 (1.54-2.09), 3 runs
//   runs | 1,000 orders | wall | 499.6/256.2 510.0/250.1 530.1/270.0
//
// A case timed against a reference floor instead of its limit (the driver's own part of a
// path) heads that line with "ratio" instead of "runs".
//
// A case fails (the benchmark then exits with 1) when a run of either side took more than five
// times that side's median, or when a limit is not above zero (it failed or did not finish): a
// figure that rests on luck, or on a limit that did not run, is no figure. A case run on
// misleading statistics also fails when its median passes three times its plain case's
// (nearPlain).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

enum class Clock { Wall, Cpu };

// A run more than this many times its side's median fails the case.
constexpr double kWorstOverMedian = 5.0;

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// "1,000" for 1000: the cases' labels.
inline std::string grouped(long long n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

class Runs {
public:
    // `word` heads the line of runs: "runs" for a case against its limit, "ratio" for one
    // against a reference floor that the library's path must pass through (the table prints it
    // as a row of its own kind).
    explicit Runs(std::string label, Clock clock = Clock::Wall, std::string word = "runs")
        : m_label(std::move(label))
        , m_clock(clock)
        , m_word(std::move(word))
    {
    }

    // One run: the library's milliseconds and the limit's, measured in that run.
    void add(double ms, double limitMs)
    {
        m_times.push_back(ms);
        m_limits.push_back(limitMs);
    }

    const std::string &label() const { return m_label; }
    Clock clock() const { return m_clock; }
    std::size_t count() const { return m_times.size(); }
    double median() const { return bench::median(m_times); }
    double worst() const { return bench::worst(m_times); }
    double limitMedian() const { return bench::median(m_limits); }
    double limitWorst() const { return bench::worst(m_limits); }
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < m_times.size(); ++i)
            r.push_back(m_limits[i] > 0 ? m_times[i] / m_limits[i] : 0);
        return r;
    }
    double ratio() const { return bench::median(ratios()); }

    // Two decimals and a point, in any locale.
    static std::string plain(double v)
    {
        char buffer[64];
        const auto [end, ec]
            = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
        return ec == std::errc() ? std::string(buffer, end) : std::string("0");
    }

    // Prints the case's two lines (and what failed); false when it failed.
    bool print() const
    {
        const char *clock = m_clock == Clock::Wall ? "wall" : "cpu";
        const std::vector<double> r = ratios();
        std::printf("%s [%s]: time %.1f ms median, %.1f ms worst; limit %.1f ms median, %.1f ms "
                    "worst; ratio %.2f (%.2f-%.2f), %zu runs\n",
            m_label.c_str(), clock, median(), worst(), limitMedian(), limitWorst(), ratio(),
            r.empty() ? 0.0 : *std::min_element(r.begin(), r.end()), bench::worst(r), count());
        // The line scripts/bench-table.py reads: a decimal point whatever the locale (Qt sets
        // the desktop's, whose comma printf would follow).
        std::printf("%s | %s | %s |", m_word.c_str(), m_label.c_str(), clock);
        for (std::size_t i = 0; i < m_times.size(); ++i)
            std::printf(" %s/%s", plain(m_times[i]).c_str(), plain(m_limits[i]).c_str());
        std::printf("\n");
        bool ok = !m_times.empty();
        if (!ok) std::printf("ERROR: %s: no run\n", m_label.c_str());
        if (std::any_of(m_limits.begin(), m_limits.end(), [](double l) { return l <= 0; })) {
            std::printf("ERROR: %s: the limit failed or did not finish\n", m_label.c_str());
            ok = false;
        }
        for (const auto &[side, v] : { std::pair { "time", &m_times }, { "limit", &m_limits } })
            if (bench::worst(*v) > kWorstOverMedian * bench::median(*v)) {
                std::printf("ERROR: %s: a run of the %s took %.1f ms, more than %.0f times its "
                            "median (%.1f ms)\n",
                    m_label.c_str(), side, bench::worst(*v), kWorstOverMedian, bench::median(*v));
                ok = false;
            }
        std::fflush(stdout);
        return ok;
    }

private:
    std::string m_label;
    Clock m_clock;
    std::string m_word;
    std::vector<double> m_times, m_limits;
};

// A case run where the statistics mislead the planner (its tables emptied and analysed, rows
// deleted under another connection's older snapshot) beside the plain case of the same size:
// one plan resting on the statistics slows both of its sides alike, which its ratio does not
// show, so it also fails when its median passes this many times the plain case's.
constexpr double kMisledOverPlain = 3.0;

// Prints `misled`'s median and worst run beside `plain`'s median, and what failed; false when
// `misled`'s median passes kMisledOverPlain times `plain`'s.
inline bool nearPlain(const Runs &misled, const Runs &plain)
{
    std::printf("%s: median %.1f ms, worst %.1f ms, %.2f times the median of %s (%.1f ms)\n",
        misled.label().c_str(), misled.median(), misled.worst(), misled.median() / plain.median(),
        plain.label().c_str(), plain.median());
    if (misled.median() <= kMisledOverPlain * plain.median()) return true;
    std::printf("ERROR: %s: its median (%.1f ms) passes %.0f times the median of %s (%.1f ms)\n",
        misled.label().c_str(), misled.median(), kMisledOverPlain, plain.label().c_str(),
        plain.median());
    std::fflush(stdout);
    return false;
}

// The cases of a benchmark (a label on a clock: a case timed on both has two) in the order they
// were first given, printed together; the exit status is 1 when any of them failed.
class Report {
public:
    Runs &operator()(const std::string &label, Clock clock = Clock::Wall)
    {
        for (Runs &r : m_cases)
            if (r.label() == label && r.clock() == clock) return r;
        return m_cases.emplace_back(label, clock);
    }
    const std::vector<Runs> &cases() const { return m_cases; }
    // The case of that label on that clock; null when there is none.
    const Runs *find(const std::string &label, Clock clock = Clock::Wall) const
    {
        for (const Runs &r : m_cases)
            if (r.label() == label && r.clock() == clock) return &r;
        return nullptr;
    }

    // Prints every case; 1 when one failed, else 0.
    int print() const
    {
        int status = 0;
        for (const Runs &r : m_cases)
            if (!r.print()) status = 1;
        return status;
    }

private:
    std::vector<Runs> m_cases;
};

} // namespace bench
