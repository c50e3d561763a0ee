#pragma once
// The sizes of a benchmark from its command line.

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// A database benchmark's: positive whole numbers, sorted; the defaults when none is given.
// Anything else prints the usage and exits with 2.
inline std::vector<int> sizesFromArguments(int argc, char **argv, std::vector<int> defaults)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n <= 0) {
            std::fprintf(stderr, "usage: %s [orders ...]\n", argv[0]);
            std::exit(2);
        }
        sizes.push_back(n);
    }
    if (sizes.empty()) sizes = std::move(defaults);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// "[--runs N] [MB...]": the runs and the sizes in MB (up to `largest`), sorted; the defaults for
// what is not given. Anything else prints the usage and exits with 2.
struct RunsAndSizes {
    int runs;
    std::vector<int> sizes;
};
inline RunsAndSizes runsAndSizesFromArguments(
    int argc, char **argv, int runs, std::vector<int> sizes, int largest)
{
    std::vector<int> given;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        bool ok = false;
        if (a == QStringLiteral("--runs") && i + 1 < argc)
            runs = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
        else
            given.push_back(a.toInt(&ok));
        if (!ok || runs < 1 || (!given.empty() && (given.back() < 1 || given.back() > largest))) {
            std::fprintf(stderr, "usage: %s [--runs N] [MB (1 to %d)...]\n", argv[0], largest);
            std::exit(2);
        }
    }
    if (!given.empty()) sizes = std::move(given);
    std::sort(sizes.begin(), sizes.end());
    return { runs, std::move(sizes) };
}

} // namespace bench
