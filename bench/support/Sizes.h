#pragma once
// The sizes of a database benchmark from its command line: positive whole numbers, sorted; the
// defaults when none is given. Anything else prints the usage and exits with 2.

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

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

} // namespace bench
