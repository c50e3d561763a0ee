#pragma once
// What the XML benchmarks share: the sizes from the command line, the independent reader they
// are measured against (`xmllint --stream`, timed as the library is: in CPU seconds, its own
// start-up taken off), and the closing lines (each case's runs beside the limit's, the growth).

#include "bench/support/GoogleRuns.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

// --sizes=1000,10000,50000 (taken out of argv); the defaults when it is not given.
inline std::vector<int> sizesFromCommandLine(int &argc, char **argv, std::vector<int> defaults)
{
    std::vector<int> sizes;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--sizes=", 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        for (const QByteArray &n : QByteArray::fromStdString(a.substr(8)).split(',')) {
            bool ok = false;
            const int v = n.trimmed().toInt(&ok);
            if (!ok || v <= 0) {
                std::fprintf(stderr, "--sizes: \"%s\" is not a positive number\n", n.constData());
                std::exit(2);
            }
            sizes.push_back(v);
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    if (sizes.empty()) sizes = std::move(defaults);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// CPU seconds (user and system) that one run of the command took, from the child's own
// accounting (wait4); negative when it did not start or did not end with status 0.
inline double childCpuSeconds(const std::vector<std::string> &command)
{
    std::vector<char *> args;
    for (const std::string &a : command)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline std::vector<std::string> xmllintStreamCommand(const QString &file)
{
    return { "xmllint", "--stream", "--noout", file.toStdString() };
}

// What xmllint spends before it reads anything (loading, start-up): the least of seven runs
// over a one-element document; taken off each timed run.
inline double xmllintStartup(const QString &dir)
{
    const std::string tiny = (dir + QStringLiteral("/tiny.xml")).toStdString();
    std::ofstream(tiny) << "<a/>";
    double least = -1;
    for (int i = 0; i < 7; ++i) {
        const double s = childCpuSeconds(xmllintStreamCommand(QString::fromStdString(tiny)));
        if (s < 0) return -1;
        if (least < 0 || s < least) least = s;
    }
    return least;
}

// `xmllint --stream` over the file, its CPU seconds less its start-up as the iteration's time.
inline void xmllintStream(
    benchmark::State &state, const QString &file, const QByteArray &bytes, double startup)
{
    if (startup < 0) {
        state.SkipWithError("xmllint does not run");
        return;
    }
    for (auto _ : state) {
        const double cpu = childCpuSeconds(xmllintStreamCommand(file));
        if (cpu < 0) {
            state.SkipWithError("xmllint --stream failed");
            return;
        }
        state.SetIterationTime(std::max(cpu - startup, 1e-6));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

struct Measured {
    const char *label; // "read", "write and read back"
    std::string benchmark;
};

// The library's CPU time per repetition, the limit's (xmllint, the manual time) likewise.
inline double libraryCpu(const RepetitionsReporter::Repetition &r)
{
    return r.cpuMs;
}
inline double xmllintCpu(const RepetitionsReporter::Repetition &r)
{
    return r.realMs;
}

// Each measured path at each size beside the limit, as every benchmark reports a case; then the
// growth of the medians from the smallest size to the largest. Returns the exit status: 1 when
// the limit or a measured run did not finish, or a case failed.
inline int report(const RepetitionsReporter &r, const std::vector<int> &sizes,
    const std::function<qint64(int)> &bytesOf, const std::vector<Measured> &measured,
    double startup, const char *unit)
{
    std::printf("\nlimit: xmllint --stream, CPU seconds of the child less its start-up "
                "(%.1f ms, measured on a one-element document); the library in CPU seconds\n",
        startup * 1e3);
    int status = r.printFailed() ? 0 : 1;
    std::map<std::string, double> medians; // "read/1000", "xmllint/1000"
    for (const int n : sizes) {
        const std::string suffix = sizeSuffix(n);
        std::printf("%d %s: %lld bytes\n", n, unit, static_cast<long long>(bytesOf(n)));
        for (const Measured &m : measured) {
            const Runs runs = r.pair(std::string(m.label) + " " + grouped(n) + " " + unit,
                Clock::Cpu, m.benchmark + suffix, libraryCpu, "xmllint" + suffix, xmllintCpu);
            if (!runs.print()) status = 1;
            medians[m.benchmark + suffix] = runs.median();
            medians["xmllint" + suffix] = runs.limitMedian();
        }
    }
    if (sizes.size() > 1) {
        const std::string small = sizeSuffix(sizes.front()), large = sizeSuffix(sizes.back());
        const auto growth = [&](const std::string &name) {
            const double a = medians[name + small], b = medians[name + large];
            return a > 0 ? b / a : 0.0;
        };
        std::printf("growth %d -> %d %s (medians): bytes x%.1f, limit x%.1f", sizes.front(),
            sizes.back(), unit, static_cast<double>(bytesOf(sizes.back())) / bytesOf(sizes.front()),
            growth("xmllint"));
        for (const Measured &m : measured)
            std::printf(", %s x%.1f", m.label, growth(m.benchmark));
        std::printf("\n");
    }
    return status;
}

} // namespace bench
